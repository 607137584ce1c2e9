// The first scan of a library, cut short by a kill (a crash, a power cut): the catalogue it
// leaves holds whole rows, and the next start opens it, gives back the indexes of `tracks` that
// the scan builds only at its end, and its own quick scan stores the rest, which the tracks
// table then shows.
#include <gtest/gtest.h>

#include <chrono>

#include <QDir>
#include <QFile>
#include <QThread>

#include "db/tables/app_state_persistence_table.h"
#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

constexpr int kFiles = 3000;

qint64 single(platform::Connection& c, const QString& sql) {
  qint64 value = 0;
  c.query(sql, {}, [&](const platform::Statement& s) { value = s.intAt(0); });
  return value;
}

const QString kTracks = QStringLiteral("SELECT count(*) FROM tracks");
const QString kIndexes = QStringLiteral(
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_tracks_%'");

class ScanKilledTest : public DesktopTest {
 protected:
  // kFiles audio files that no catalogue knows yet, written without a flush each (QFile::copy
  // flushes every file to disk).
  void writeLibrary() {
    QDir().mkpath(session().libraryDir());
    const QStringList fixtures{"tagged.flac", "tagged_v24.mp3"};
    QList<QByteArray> bytes;
    for (const QString& fixture : fixtures) {
      QFile source(test::fixturePath("audio/" + fixture));
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      bytes << source.readAll();
    }
    for (int i = 0; i < kFiles; ++i) {
      const QString name = fixtures[i % 2];
      QFile target(QStringLiteral("%1/%2/%3 %4")
                       .arg(session().libraryDir())
                       .arg(i / 500)
                       .arg(i, 4, 10, QChar('0'))
                       .arg(name));
      QDir().mkpath(QFileInfo(target).absolutePath());
      ASSERT_TRUE(target.open(QIODevice::WriteOnly));
      ASSERT_EQ(target.write(bytes[i % 2]), bytes[i % 2].size());
    }
  }
};

TEST_F(ScanKilledTest, AFirstScanKilledMidwayIsCompletedByTheNextStart) {
  writeLibrary();
  session().seedLibraryLocation();
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);

  session().start();
  // Once the start-up scan's first rows are in, the program is stopped where it is (its next
  // batch may be half written) and killed there. Taking the catalogue's write lock between two
  // batches instead loses the race on a fast machine: the batches follow each other within
  // microseconds.
  qint64 indexesWhileStopped = -1;
  {
    platform::Connection reader(session().cataloguePath());
    bool wrote = false;
    for (const auto until = std::chrono::steady_clock::now() + kLongWait;
         !wrote && std::chrono::steady_clock::now() < until;)
      wrote = single(reader, kTracks) > 0;
    ASSERT_TRUE(wrote) << "the start-up scan wrote nothing";
    session().pause();
    indexesWhileStopped = single(reader, kIndexes);
  }
  session().kill();
  const qint64 left = session().queryCatalogue(kTracks).value(0).value(0).toLongLong();
  EXPECT_GT(left, 0);
  EXPECT_LT(left, kFiles) << "the scan ended before it was killed";
  EXPECT_EQ(indexesWhileStopped, 0) << "a first scan keeps the indexes up to date row by row";
  EXPECT_EQ(session().queryCatalogue(QStringLiteral("PRAGMA integrity_check")),
            QList<QVariantList>{{QStringLiteral("ok")}});

  session().start();
  // Its own scan writes more than the catalogue held: it too builds the indexes at its end.
  EXPECT_TRUE(DesktopSession::poll([&] {
    return session().queryCatalogue(kTracks).value(0).value(0).toLongLong() == kFiles &&
           session().queryCatalogue(kIndexes).value(0).value(0).toLongLong() == 15;
  })) << "the next start's scan did not store the rest with every index";
  EXPECT_EQ(session().queryCatalogue(QStringLiteral("PRAGMA integrity_check")),
            QList<QVariantList>{{QStringLiteral("ok")}});
  session().waitForControlContaining(QStringLiteral("Tagged Album"));
  session().screenshot("completed");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
