// Scans never delete tracks they cannot see, in the running program: the quick scan it runs at
// every start meets a library folder that is there but empty (the mount point of an unplugged
// disk), or a folder whose files it may list but not examine, and the tracks stay with their
// play counts and ratings while the library screen names the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::e2e {
namespace {

class ScanRepairsTest : public LateDesktopTest {
 protected:
  // Two seeded tracks, played and rated, and the program opening on the library screen.
  std::vector<qint64> seedPlayedTracks() {
    const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "tagged_v24.mp3"});
    session().writeCatalogue([](platform::Connection& c) {
      c.execute(QStringLiteral("UPDATE tracks SET play_count = 7, rating = 204"));
    });
    AppStatePersistenceCompanion settings;
    settings.lastActiveRootSection = QStringLiteral("library");
    session().seedSettings(settings);
    return ids;
  }

  // Every seeded row with the play count and rating it was given.
  void expectTracksKept(const std::vector<qint64>& ids) {
    const auto rows = session().queryCatalogue(
        QStringLiteral("SELECT id, play_count, rating FROM tracks ORDER BY id"));
    ASSERT_EQ(rows.size(), qsizetype(ids.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].value(0).toLongLong(), ids[size_t(i)]);
      EXPECT_EQ(rows[i].value(1).toLongLong(), 7);
      EXPECT_EQ(rows[i].value(2).toLongLong(), 204);
    }
  }
};

TEST_F(ScanRepairsTest, AnEmptyMountPointKeepsItsTracksAndTheLibraryScreenListsIt) {
  const std::vector<qint64> ids = seedPlayedTracks();
  // The disk is unplugged: its mount point is there, empty.
  const QDir library(session().libraryDir());
  for (const QString& name : library.entryList(QDir::Files))
    ASSERT_TRUE(QFile::remove(library.filePath(name)));

  session().start();
  session().waitForWindow();
  // The quick scan of the start counts the folder as a failure, then ends (its end message
  // comes after the deletions it would have made).
  session().waitForControl(QStringLiteral("1 scan error(s):"));
  session().waitForControl(session().libraryDir() + QStringLiteral(" and others"));
  session().waitForControl(QStringLiteral("No music files found in your library."));
  session().screenshot(QStringLiteral("empty-mount-point"));
  expectTracksKept(ids);

  EXPECT_EQ(session().quit(), 0);
}

TEST_F(ScanRepairsTest, AFolderWhoseFilesCannotBeExaminedKeepsItsTracks) {
  // As root every file can be examined.
  if (test::rerunUnprivileged()) return;
  const std::vector<qint64> ids = seedPlayedTracks();
  // Its entries can be listed, but reading a file's status is refused.
  const QByteArray library = QFile::encodeName(session().libraryDir());
  ASSERT_EQ(::chmod(library.constData(), 0644), 0);
  const std::shared_ptr<void> restore(nullptr, [&](void*) { ::chmod(library.constData(), 0755); });

  session().start();
  session().waitForWindow();
  session().waitForControl(QStringLiteral("1 scan error(s):"));
  session().waitForControl(session().libraryDir() + QStringLiteral(" and others"));
  session().waitForControl(QStringLiteral("No music files found in your library."));
  expectTracksKept(ids);
  EXPECT_EQ(session().quit(), 0);
}

// The library folder replaced by a link, to another folder or to the file system's root: the
// start-up scan keeps every track with its plays, rating and collection, the library screen names
// the folder, and once the real folder is back the tracks are there as they were.
TEST_F(ScanRepairsTest, ALibraryFolderReplacedByALinkKeepsItsTracksForItsReturn) {
  const std::vector<qint64> ids = seedPlayedTracks();
  session().writeCatalogue([&](platform::Connection& c) {
    c.execute(QStringLiteral("INSERT INTO playlists (title) VALUES ('Mix')"));
    c.execute(
        QStringLiteral("INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) "
                       "SELECT 1, id, id FROM tracks"));
  });
  const QString library = session().libraryDir();
  const QString moved = session().home() + "/Music-real";
  const QString elsewhere = session().home() + "/Elsewhere";
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::copy(test::fixturePath("audio/bare.flac"), elsewhere + "/other.flac"));
  ASSERT_TRUE(QDir().rename(library, moved));
  const auto memberships = [&] {
    return session().queryCatalogue(QStringLiteral("SELECT track_id FROM playlists_tracks")).size();
  };

  for (const QString& target : {elsewhere, QStringLiteral("/")}) {
    SCOPED_TRACE(target.toStdString());
    QFile::remove(library);
    ASSERT_TRUE(QFile::link(target, library));
    session().start();
    session().waitForWindow();
    session().waitForControl(QStringLiteral("1 scan error(s):"));
    session().waitForControl(library + QStringLiteral(" and others"));
    session().screenshot(target == QStringLiteral("/") ? QStringLiteral("link-to-root")
                                                       : QStringLiteral("link-elsewhere"));
    EXPECT_EQ(session().quit(), 0);
    // The seeded tracks as they were (the other folder's file came in beside them).
    for (const qint64 id : ids) {
      const auto rows = session().queryCatalogue(
          QStringLiteral("SELECT play_count, rating FROM tracks WHERE id = ?"), {id});
      ASSERT_EQ(rows.size(), 1);
      EXPECT_EQ(rows[0].value(0).toLongLong(), 7);
      EXPECT_EQ(rows[0].value(1).toLongLong(), 204);
    }
    EXPECT_EQ(memberships(), 2);
  }

  ASSERT_TRUE(QFile::remove(library));
  ASSERT_TRUE(QDir().rename(moved, library));
  session().start();
  session().waitForWindow();
  session().waitForControlContaining(QStringLiteral("files scanned."));
  EXPECT_FALSE(session().controlContainingShows(QStringLiteral("scan error(s)")));
  EXPECT_EQ(session().quit(), 0);
  expectTracksKept(ids);
  EXPECT_EQ(memberships(), 2);
}

}  // namespace
}  // namespace sorvella::e2e
