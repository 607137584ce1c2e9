// The library sync, opened from the stored section with a stored host: "Prepare" lists the
// companion's files (a fake companion on 127.0.0.3), "Sync" downloads them into the documents
// folder, and the scan that ends the sync brings them into the catalogue; a local PNG in the
// sync target stays.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/library_locations_table.h"
#include "tests/app/features/library_sync/fake_companion.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

// The buttons of the page in a window of 1024 x 768, as the screenshots show them.
const QPoint kPrepare(221, 299);
const QPoint kSync(298, 299);

TEST_F(DesktopTest, LibrarySyncPreparesSyncsAndScans) {
  QFile fixture(test::fixturePath("audio/tagged.flac"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QByteArray audio = fixture.readAll();
  const qint64 modified = 1'700'000'000'000;
  test::FakeCompanion companion("127.0.0.3");
  companion.answer = [&](const QByteArray& target) -> test::FakeCompanion::Answer {
    if (target == "/files?recursive=true")
      return {200,
              test::FakeCompanion::listOf({{"Artist/Album/01 tagged.flac", audio.size(), modified},
                                           {"Artist/Album/cover.png", 4, modified}})};
    if (target == "/file/Artist/Album/01%20tagged.flac") return {200, audio};
    return {404, "no"};
  };

  const QString docs = session().home() + "/Documents/Sorvella";
  QDir().mkpath(docs + "/photos");
  QFile png(docs + "/photos/mine.png");
  ASSERT_TRUE(png.open(QIODevice::WriteOnly));
  png.write("png");
  png.close();
  session().writeCatalogue([&](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.lastActiveRootSection = QStringLiteral("sync");
    row.syncHost = QStringLiteral("127.0.0.3");
    db::AppStatePersistence::insert(c, row);
    LibraryLocationsCompanion location;
    location.path = docs;
    db::LibraryLocations::insert(c, location);
  });
  session().start();
  session().waitForWindow();
  session().settledScreenImage();
  session().screenshot("sync");

  session().click(kPrepare.x(), kPrepare.y());
  ASSERT_TRUE(DesktopSession::poll([&] {
    return companion.targets().contains("/files?recursive=true");
  })) << session().programErrors().toStdString();
  session().settledScreenImage();
  session().screenshot("prepared");

  session().click(kSync.x(), kSync.y());
  const QString downloaded = docs + "/Artist/Album/01 tagged.flac";
  EXPECT_TRUE(DesktopSession::poll([&] { return QFileInfo(downloaded).size() == audio.size(); }))
      << session().programErrors().toStdString();
  EXPECT_EQ(QFileInfo(downloaded).lastModified().toMSecsSinceEpoch(), modified);
  // The scan at the end of the sync brings the download into the catalogue.
  EXPECT_TRUE(DesktopSession::poll([&] {
    return !session()
                .queryCatalogue("SELECT id FROM tracks WHERE path = ?", {downloaded})
                .isEmpty();
  }));
  EXPECT_TRUE(QFileInfo::exists(docs + "/photos/mine.png"));
  EXPECT_FALSE(companion.targets().contains("/file/Artist/Album/cover.png"));
  session().settledScreenImage();
  session().screenshot("synced");
  EXPECT_EQ(session().quit(), 0);
}

// A Documents folder that cannot hold Sorvella's folder (a file of that name is in its place)
// costs nothing at start-up; the sync, which needs the folder, says why it cannot run.
TEST_F(DesktopTest, ASyncFolderThatCannotBeMadeStopsOnlyTheSyncAndIsShown) {
  // An address of its own: the end-to-end shards run side by side, and the other sync case
  // listens on 127.0.0.3 (127.0.0.4 stays unanswered for the unit tests).
  test::FakeCompanion companion("127.0.0.5");
  companion.answer = [&](const QByteArray& target) -> test::FakeCompanion::Answer {
    if (target == "/files?recursive=true")
      return {200, test::FakeCompanion::listOf({{"Artist/01 one.flac", 10, 1'700'000'000'000}})};
    return {200, QByteArray(10, 'a')};
  };
  const QString docs = session().home() + "/Documents/Sorvella";
  QDir().mkpath(session().home() + "/Documents");
  QFile blocker(docs);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  session().writeCatalogue([&](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.lastActiveRootSection = QStringLiteral("sync");
    row.syncHost = QStringLiteral("127.0.0.5");
    db::AppStatePersistence::insert(c, row);
  });
  session().start();  // the root view comes up
  session().waitForWindow();
  session().settledScreenImage();

  session().click(kPrepare.x(), kPrepare.y());
  ASSERT_TRUE(DesktopSession::poll([&] {
    return companion.targets().contains("/files?recursive=true");
  })) << session().programErrors().toStdString();
  session().settledScreenImage();
  session().click(kSync.x(), kSync.y());
  EXPECT_FALSE(
      session().waitForControlContaining("Cannot create the sync folder " + docs).isEmpty());
  session().screenshot("refused");
  EXPECT_TRUE(QFileInfo(docs).isFile());
  EXPECT_FALSE(companion.targets().contains("/file/Artist/01%20one.flac"));
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
