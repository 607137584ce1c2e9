// Library folders as a scan finds them: nested, missing, unreadable, empty, replaced by a link
// or linked to the root: the tracks of a folder that cannot be examined stay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "services/file_listing_service.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::test {
namespace {

// A folder inside another library folder: listed and counted twice, one row per path.
TEST_F(ScanTest, NestedLibraryFoldersListTheirFilesTwiceAndStoreThemOnce) {
  copy("tagged.flac", "music/a.flac");
  copy("tagged.m4a", "music/inner/b.m4a");
  addLocation(music);
  addLocation(music + "/inner");
  scanAll(true);
  EXPECT_EQ(state().scanMessage, "3 files scanned.");
  EXPECT_EQ(rows().size(), 2u);
}

// A library folder that is missing at scan time (an unplugged drive): its tracks stay, with
// their statistics, and the folder is named as a failure; the other folders scan as usual.
TEST_F(ScanTest, TheTracksOfAMissingFolderStayAndTheFolderIsAFailure) {
  const QString drive = dir.mkdir("drive");
  const QString onDrive = copy("tagged.flac", "drive/a.flac");
  const QString local = copy("tagged.m4a", "music/b.m4a");
  const QString gone = copy("tagged_v24.mp3", "music/c.mp3");
  addLocation(drive);
  addLocation(music);
  scanAll();
  execute("UPDATE tracks SET play_count = 3 WHERE path = ?", {platform::SqlValue(onDrive)});
  ASSERT_TRUE(QDir().rename(drive, dir.filePath("unplugged")));
  QFile::remove(gone);

  scanAll();

  EXPECT_EQ(storedPaths(), (QStringList{onDrive, local}));
  EXPECT_EQ(row(onDrive)->playCount, 3);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{drive}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}

TEST_F(ScanTest, OnlyMissingFoldersKeepTheirTracks) {
  const QString drive = dir.mkdir("drive");
  const QString onDrive = copy("tagged.flac", "drive/a.flac");
  addLocation(drive);
  scanAll();
  ASSERT_TRUE(QDir(drive).removeRecursively());
  scanAll();
  EXPECT_EQ(storedPaths(), QStringList{onDrive});
  EXPECT_EQ(state().scanMessage, "No music files found in your library.");
  EXPECT_EQ(state().scanTotal, 0);
}

// A subfolder that cannot be opened (here: gone the moment the walk reaches it) is skipped and
// named as a failure; its tracks stay, the rest of the library is scanned.
TEST_F(ScanTest, AnUnreadableSubfolderIsSkippedAndItsTracksStay) {
  const QString a = copy("tagged.flac", "music/A/a.flac");
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString bSibling = copy("tagged.m4a", "music/B (Deluxe)/b.m4a");
  addLocation(music);
  scanAll();
  ASSERT_EQ(rows().size(), 3u);
  const QString c = copy("bare.mp3", "music/A/c.mp3");
  QFile::remove(bSibling);
  const QString folderB = music + "/B";
  listing_testing::setBeforeOpenFolder([&](const QString& folder) {
    if (folder == folderB) QDir().rename(folderB, dir.filePath("moved-away"));
  });

  scanAll();
  listing_testing::setBeforeOpenFolder({});

  EXPECT_EQ(storedPaths(), (QStringList{a, c, b}));
  ASSERT_EQ(state().errors.size(), 1);
  EXPECT_EQ(state().errors[0].path, folderB);
  EXPECT_EQ(state().scanMessage, "2 files scanned.");
}

// A folder that cannot be opened at all (mode 0000), or one whose names can be read but whose
// files cannot be examined (mode 0644: every status read is refused): its files are unknown,
// so its tracks stay with their play counts and the folder is named as a failure.
struct PermissionCase {
  const char* name;
  QFileDevice::Permissions folderMode;
};
class ScanPermissionTest : public ScanTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(ScanPermissionTest, AFolderThatCannotBeExaminedKeepsItsTracks) {
  if (rerunUnprivileged()) return;
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString b2 = copy("tagged.flac", "music/B/b2.flac");
  const QString a = copy("tagged.flac", "music/A/a.flac");
  addLocation(music);
  scanAll();
  ASSERT_EQ(rows().size(), 3u);
  execute("UPDATE tracks SET play_count = 5 WHERE path = ?", {platform::SqlValue(b)});
  const QString folderB = music + "/B";
  ASSERT_TRUE(QFile::setPermissions(folderB, GetParam().folderMode));

  scanAll(true);
  QFile::setPermissions(folderB,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  EXPECT_EQ(storedPaths(), (QStringList{a, b, b2}));
  EXPECT_EQ(row(b)->playCount, 5);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{folderB}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanPermissionTest,
    ::testing::Values(PermissionCase{"noAccess", QFileDevice::Permissions()},
                      PermissionCase{"listableOnly",
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther}),
    [](const auto& info) { return std::string(info.param.name); });

// The mount point of an unplugged disk: the library folder is there but lists no audio file.
// Its tracks stay and it is named as a failure; a library folder that never had tracks is
// simply empty.
TEST_F(ScanTest, AnEmptyLibraryFolderKeepsItsTracksAndIsAFailure) {
  const QString mount = dir.mkdir("mnt/disk");
  const QString onDisk = copy("tagged.flac", "mnt/disk/Album/a.flac");
  const QString local = copy("tagged.m4a", "music/b.m4a");
  const QString neverUsed = dir.mkdir("spare");
  addLocation(mount);
  addLocation(music);
  addLocation(neverUsed);
  scanAll();
  execute("UPDATE tracks SET play_count = 4, rating = 2 WHERE path = ?",
          {platform::SqlValue(onDisk)});
  ASSERT_TRUE(QDir(mount + "/Album").removeRecursively());
  dir.writeFile("mnt/disk/.hidden-notes.txt", "not music");

  scanAll();

  EXPECT_EQ(storedPaths(), (QStringList{onDisk, local}));
  EXPECT_EQ(row(onDisk)->playCount, 4);
  EXPECT_EQ(row(onDisk)->rating, 2);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{mount}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}
// A library folder replaced by a link to another folder (the music moved, a link left in its
// place, pointing at the wrong disk): none of its tracks is found there, so they stay with their
// plays, ratings and collections, and the folder is named; when the real folder comes back the
// tracks are found again as they were.
TEST_F(ScanTest, AFolderReplacedByALinkElsewhereKeepsItsTracksUntilItComesBack) {
  const QString a = copy("tagged.flac", "music/A/a.flac");
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString other = copy("tagged_v24.mp3", "elsewhere/x.mp3");
  addLocation(music);
  scanAll();
  execute("UPDATE tracks SET play_count = 7, rating = 200");
  execute("INSERT INTO playlists (title) VALUES ('Mix')");
  execute(
      "INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) "
      "SELECT 1, id, id FROM tracks");
  const QString moved = dir.filePath("music-moved");
  ASSERT_TRUE(QDir().rename(music, moved));
  ASSERT_TRUE(QFile::link(QFileInfo(other).absolutePath(), music));

  scanAll();
  EXPECT_EQ(row(a)->playCount, 7);
  EXPECT_EQ(row(b)->rating, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 2);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{music}}));

  // The real folder is back in its place.
  ASSERT_TRUE(QFile::remove(music));
  ASSERT_TRUE(QDir().rename(moved, music));
  scanAll();
  EXPECT_EQ(storedPaths(), (QStringList{a, b}));
  EXPECT_EQ(row(a)->playCount, 7);
  EXPECT_EQ(row(b)->rating, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 2);
  EXPECT_TRUE(state().errors.isEmpty());
}

// A library folder whose own link leads to the file system's root, or to a folder that holds the
// link, is not walked (it would list the whole machine, or the library's surroundings): it is
// named as a failure and its tracks stay. A link to a folder elsewhere is followed.
TEST_F(ScanTest, ALibraryFolderLinkedToTheRootOrAnAncestorIsNotWalked) {
  copy("tagged.flac", "lib/real/a.flac");
  const QString linked = dir.filePath("lib/linked");
  addLocation(linked);
  ASSERT_TRUE(QFile::link(dir.filePath("lib/real"), linked));
  scanAll();
  ASSERT_EQ(storedPaths(), QStringList{linked + "/a.flac"});
  execute("UPDATE tracks SET play_count = 5");
  for (const QString& target : {QStringLiteral("/"), dir.filePath("lib"), dir.path()}) {
    SCOPED_TRACE(target.toStdString());
    ASSERT_TRUE(QFile::remove(linked));
    ASSERT_TRUE(QFile::link(target, linked));
    scanAll();
    EXPECT_EQ(storedPaths(), QStringList{linked + "/a.flac"});
    EXPECT_EQ(row(linked + "/a.flac")->playCount, 5);
    EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{linked}}));
    EXPECT_EQ(state().scanTotal, 0);
  }
}

}  // namespace
}  // namespace sorvella::test
