// One batch of watched changes applied to the real catalogue, the events made by hand (the
// file-watch shell's tests take them from the kernel).
#include <gtest/gtest.h>

#include <QDir>

#include "tests/app/providers/scanning/scan_fixture.h"

namespace sorvella::test {
namespace {

using Event = platform::FileSystemEvent;

class FileSystemEventsTest : public ScanTest {
 protected:
  void apply(QList<Event> events) { await(scanning().processFileSystemEvents(std::move(events))); }
};

TEST_F(FileSystemEventsTest, ACreatedFolderAndItsFilesGiveOneRowPerFile) {
  QList<Event> events{Event::create(music + "/Album", true)};
  for (int i = 0; i < 10; ++i) {
    const QString path = copy("tagged.flac", QStringLiteral("music/Album/%1.flac").arg(i));
    events << Event::create(path, false);
  }
  const QString single = copy("tagged.m4a", "music/single.m4a");
  events << Event::create(single, false);
  const auto loads = countCatalogueLoads();

  apply(events);

  EXPECT_EQ(rows().size(), 11u);
  EXPECT_TRUE(row(single).has_value());
  waitUntil([&] { return *loads >= 1; });
  EXPECT_FALSE(state().isScanning);
}

struct DeleteCase {
  const char* name;
  QString deleted;  // below the library folder
  QStringList stay;
  QStringList go;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class DeletePrefixTest : public FileSystemEventsTest,
                         public ::testing::WithParamInterface<DeleteCase> {};

// A deleted path takes its own row and the rows below it, compared exactly: no wildcards, letter
// case counting, and a sibling whose name merely begins the same way stays.
TEST_P(DeletePrefixTest, RemovesThePathAndWhatLiesBelowItOnly) {
  const DeleteCase& c = GetParam();
  for (const QString& p : c.stay + c.go) insertStored(music + p);
  apply({Event::remove(music + c.deleted, true)});
  QStringList expected;
  for (const QString& p : c.stay) expected << music + p;
  expected.sort();
  EXPECT_EQ(storedPaths(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeletePrefixTest,
    ::testing::Values(
        DeleteCase{"siblingWithLongerName",
                   "/Album",
                   {"/Album (Deluxe)/1.flac", "/Albums.flac"},
                   {"/Album/1.flac", "/Album/CD2/2.flac"}},
        DeleteCase{"underscoreIsNoWildcard",
                   "/Al_um",
                   {"/Album/1.flac", "/AlXum/2.flac"},
                   {"/Al_um/3.flac"}},
        DeleteCase{"percentIsNoWildcard",
                   "/50%",
                   {"/50 percent/1.flac", "/50%off/2.flac"},
                   {"/50%/3.flac"}},
        DeleteCase{
            "letterCaseCounts", "/album", {"/Album/1.flac", "/ALBUM/2.flac"}, {"/album/3.flac"}},
        DeleteCase{"aFileItself", "/a.flac", {"/a.flac.bak", "/a.flac0"}, {"/a.flac"}},
        DeleteCase{"nonAscii",
                   QString::fromUtf8("/Ωμέγα"),
                   {QString::fromUtf8("/Ωμέγαs/1.flac")},
                   {QString::fromUtf8("/Ωμέγα/東京.flac")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemEventsTest, ARenamedFileIsANewRow) {
  const QString old = copy("tagged.flac", "music/old.flac");
  addLocation(music);
  scanAll();
  execute("UPDATE tracks SET play_count = 9, rating = 102");
  const QString renamed = music + "/new.flac";
  ASSERT_TRUE(QFile::rename(old, renamed));

  apply({Event::move(old, renamed, false)});

  EXPECT_EQ(storedPaths(), QStringList{renamed});
  EXPECT_EQ(row(renamed)->playCount, 0);
  EXPECT_EQ(row(renamed)->rating, std::nullopt);
}

TEST_F(FileSystemEventsTest, AMoveToNowhereIsADelete) {
  insertStored(music + "/gone/a.flac");
  insertStored(music + "/stays.flac");
  apply({{Event::Type::Move, music + "/gone", true, false, std::nullopt}});
  EXPECT_EQ(storedPaths(), QStringList{music + "/stays.flac"});
}

TEST_F(FileSystemEventsTest, AttributeChangesReadNothingButReloadTheCatalogue) {
  const QString path = copy("tagged.flac", "music/a.flac");
  const auto loads = countCatalogueLoads();
  const auto states = recordStates();
  apply({Event::modify(path, false, false), Event::modify(path, false, false)});
  EXPECT_TRUE(rows().empty());
  waitUntil([&] { return *loads == 1; });
  // The empty scan still marks itself as running and done.
  EXPECT_EQ(states->size(), 2);
}

TEST_F(FileSystemEventsTest, ContentChangesAreReadTogether) {
  const QString a = copy("tagged.flac", "music/a.flac");
  const QString b = copy("tagged.m4a", "music/b.m4a");
  const auto writes = countTrackWrites();
  apply({Event::modify(a, false, true), Event::modify(b, false, true),
         Event::modify(a, false, true)});
  EXPECT_EQ(storedPaths(), (QStringList{a, b}));
  EXPECT_EQ(*writes, 1);
}

// The delete of a folder runs before the create of a file in a new folder of the same name.
TEST_F(FileSystemEventsTest, EventsApplyInBatchOrder) {
  insertStored(music + "/X/old.flac");
  const QString created = copy("tagged.flac", "music/X/new.flac");
  apply({Event::remove(music + "/X", true), Event::create(created, false)});
  EXPECT_EQ(storedPaths(), QStringList{created});
}

TEST_F(FileSystemEventsTest, ACreatedFileThatIsNoAudioCostsOneFailedReadAndNothingElse) {
  const QString text = dir.writeFile("music/notes.txt", "hello");
  const QString trash = copy("tagged.flac", "music/.Trash-1000/files/a.flac");
  apply({Event::create(text, false)});
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(state().errors.isEmpty());
  EXPECT_EQ(state().scanMessage, QString());
  // A created folder is listed with the listing's filters.
  apply({Event::create(music + "/.Trash-1000", true)});
  EXPECT_TRUE(rows().empty());
  (void)trash;
}

// The watcher takes the files a scan takes: a row it made for `TRACK.MP3` would go again at the
// next quick scan, while the file stays on disk.
TEST_F(FileSystemEventsTest, WatchedFilesFollowTheScannersExtensionRule) {
  addLocation(music);
  const QString upper = copy("tagged_v24.mp3", "music/TRACK.MP3");
  const QString mixed = copy("tagged.flac", "music/Mixed.Flac");
  const QString lower = copy("tagged.m4a", "music/kept.m4a");
  const QString moved = copy("tagged.flac", "music/moved.flac");
  const QString movedUpper = music + "/MOVED.FLAC";
  ASSERT_TRUE(QFile::rename(moved, movedUpper));

  apply({Event::create(upper, false), Event::modify(mixed, false, true),
         Event::create(lower, false), Event::move(moved, movedUpper, false)});
  EXPECT_EQ(storedPaths(), QStringList{lower});

  scanAll();
  EXPECT_EQ(storedPaths(), QStringList{lower});
}

}  // namespace
}  // namespace sorvella::test
