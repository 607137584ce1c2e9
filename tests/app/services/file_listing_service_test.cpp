/*
 * Runs the folder walks of the listing service over small trees built in a temporary folder and
 * checks which files come out, with what status, in what order and with which failures. The tests
 * that only care about the set of files go through the fixture, which collects a whole listing and
 * sorts its paths; those about order or flow read batch by batch. Some tests set a hook that the
 * service calls before it opens a folder, to delete, delay or count. That hook belongs to no
 * single listing, so each test that sets it clears it again after its listing has ended and before
 * its own locals go.
 */
#include "services/file_listing_service.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/db.h"
#include "db/db_provider.h"
#include "db/tables/library_locations_table.h"
#include "platform/reactive/reactive.h"
#include "providers/library_locations.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

// Sits in the global namespace because googletest finds PrintTo by argument-dependent lookup, and
// QString lives there. With it a failed comparison shows the path as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace sorvella::test {
namespace {

struct NameCase {
  const char* name;
  bool audio;       // accepted without images
  bool withImages;  // accepted with images
};

TEST(FileListingNamesTest, OnlyTheScannedExtensionsCountLetterCaseIncluded) {
  // The last extension alone decides: "archive.mp3.flac" is taken and "a.flac.txt" is not. A bare
  // "flac" has no dot and so no extension. The image rows differ between the two columns, so they
  // show that the second argument matters.
  const NameCase cases[] = {
      {"a.flac", true, true},       {"a.m4a", true, true},
      {"a.mp3", true, true},        {"A.MP3", false, false},
      {"b.Flac", false, false},     {"c.ogg", false, false},
      {"d.opus", false, false},     {"cover.jpg", false, true},
      {"x.jpeg", false, true},      {"y.png", false, true},
      {"Y.PNG", false, false},      {"noext", false, false},
      {"a.flac.txt", false, false}, {"archive.mp3.flac", true, true},
      {"flac", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileListingService::acceptsName(c.name, false), c.audio) << c.name;
    EXPECT_EQ(FileListingService::acceptsName(c.name, true), c.withImages) << c.name;
  }
}

class FileListingTest : public ::testing::Test {
 protected:
  // Sorting makes the comparison independent of the order in which the file system lists a folder.
  // Expected lists must therefore be written in sorted order too, with upper case before lower
  // case.
  static QStringList pathsOf(const ListingBatch& batch) {
    QStringList out;
    for (const ListedFile& f : batch.files) out << f.media.path;
    out.sort();
    return out;
  }
  // Waits for the listing to finish and returns everything in one batch, failures included.
  ListingBatch list(QList<ListingRoot> roots, bool images = false) {
    FileListing listing = FileListingService::listFiles(std::move(roots), images);
    return await(listing.collect());
  }
  // Returns the full path, ready to compare with a listed one. Tests name folders they never made,
  // so they count on writeFile to create the missing parents.
  QString file(const QString& relative) { return dir.writeFile(relative, "x"); }

  TempDir dir;
};

TEST_F(FileListingTest, ListsPlainAudioFilesWithTheirStatus) {
  const QString root = dir.mkdir("music");
  const QString a = file("music/a.flac");
  const QString b = file("music/Artist/Album/b.mp3");
  const QString c = dir.writeFile("music/Artist/c.m4a", "12345");
  QFile f(c);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // The extra 750 ms show that the listed time drops the fraction: rounding would give
  // 1,700,000,001 seconds, while 1,700,000,000 is expected below.
  ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'750),
                            QFileDevice::FileModificationTime));
  f.close();
  file("music/Artist/notes.txt");

  // The slash at the end of the root must not show up as a double slash in the listed paths.
  const ListingBatch batch = list({ListingRoot{root + "/", MediaLocation::external}});

  // Sorted by code unit, "Artist/Album/b.mp3" comes before "Artist/c.m4a", and both before
  // "a.flac".
  EXPECT_EQ(pathsOf(batch), (QStringList{b, c, a}));
  EXPECT_TRUE(batch.failures.isEmpty());
  for (const ListedFile& listed : batch.files) {
    // Builds the same entry from the media alone, so the walk and the single-file way must agree
    // on every compared field.
    const ListedFile expected = await(ListedFile::fromMedia(listed.media));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.media.location, MediaLocation::external);
  }
  const auto it = std::find_if(batch.files.begin(), batch.files.end(),
                               [&](const auto& l) { return l.file == c; });
  // Must stop the test here, since the iterator is dereferenced next.
  ASSERT_NE(it, batch.files.end());
  EXPECT_EQ(it->modified, QDateTime::fromSecsSinceEpoch(1'700'000'000));
  EXPECT_EQ(it->size, 5);
}

TEST_F(FileListingTest, TrashUpperCaseExtensionsAndLinksAreLeftOut) {
  const QString root = dir.mkdir("music");
  const QString kept = file("music/kept.flac");
  file("music/LOUD.MP3");
  file("music/Mixed.Flac");
  // The three trash cases hold ".Trash" at the start of a folder name, inside a folder name and
  // inside a file name. Each must keep the file out, so a check for names that begin with it would
  // not do.
  file("music/.Trash-1000/files/a.flac");
  file("music/my.Trashcan/b.mp3");
  file("music/Album/c.Trash.mp3");
  const QString outside = file("elsewhere/linked.flac");
  // Asserted, because a link that could not be made would let the test pass without having tried
  // anything.
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(root + "/link.flac").constData()),
            0);
  ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("elsewhere")).constData(),
                      QFile::encodeName(root + "/linked-folder").constData()),
            0);
  // A loop back to the root, and a link to nothing.
  ASSERT_EQ(::symlink(QFile::encodeName(root).constData(),
                      QFile::encodeName(root + "/Album/loop").constData()),
            0);
  ASSERT_EQ(::symlink("/nowhere/at/all.mp3", QFile::encodeName(root + "/dangling.mp3").constData()),
            0);

  const ListingBatch batch = list({ListingRoot{root, MediaLocation::external}});

  EXPECT_EQ(pathsOf(batch), QStringList{kept});
  // Links are passed over silently: neither the loop nor the dangling one counts as a failure.
  EXPECT_TRUE(batch.failures.isEmpty());
}

// Links found below a root are skipped, but a root that is itself a link is followed. Its files
// keep the path through the link, not the one of the real folder.
TEST_F(FileListingTest, ALinkedRootIsListedUnderItsOwnPath) {
  const QString real = dir.mkdir("real");
  file("real/a.flac");
  const QString link = dir.filePath("link");
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_EQ(pathsOf(list({ListingRoot{link, MediaLocation::external}})),
            QStringList{link + "/a.flac"});
}

TEST_F(FileListingTest, ImagesAreListedWhenAskedFor) {
  const QString root = dir.mkdir("music");
  const QString audio = file("music/a.mp3");
  const QString jpg = file("music/cover.jpg");
  const QString png = file("music/folder.png");
  EXPECT_EQ(pathsOf(list({ListingRoot{root, MediaLocation::external}}, true)),
            (QStringList{audio, jpg, png}));
}

TEST_F(FileListingTest, AMissingRootIsAFailureAndTheOthersAreListed) {
  const QString one = dir.mkdir("one");
  const QString two = dir.mkdir("two");
  const QString a = file("one/a.flac");
  const QString b = file("two/b.flac");
  const QString missing = dir.filePath("missing");
  // An accepted file name does not help here: a root has to be a folder.
  const QString notAFolder = file("plain.mp3");

  const ListingBatch batch = list({ListingRoot{one, MediaLocation::external},
                                   ListingRoot{missing, MediaLocation::external},
                                   ListingRoot{two, MediaLocation::internal},
                                   ListingRoot{notAFolder, MediaLocation::external}});

  EXPECT_EQ(pathsOf(batch), (QStringList{a, b}));
  ASSERT_EQ(batch.failures.size(), 2);
  // Failures come in the order the roots were given, with the good roots between them leaving no
  // gap.
  EXPECT_EQ(batch.failures[0].path, missing);
  EXPECT_EQ(batch.failures[1].path, notAFolder);
  // Each file takes the location of the root it was found under, and only the second good root is
  // internal.
  for (const ListedFile& f : batch.files)
    EXPECT_EQ(f.media.location, f.file == b ? MediaLocation::internal : MediaLocation::external);
}

TEST_F(FileListingTest, AFolderGoneWhenTheWalkReachesItIsAFailure) {
  const QString root = dir.mkdir("music");
  const QString a = file("music/A/a.flac");
  file("music/B/b.flac");
  const QString b = root + "/B";
  // The hook fires for B only after the walk has found it in the root, so the folder disappears
  // exactly between being found and being opened.
  listing_testing::setBeforeOpenFolder([&](const QString& folder) {
    if (folder == b) QDir(b).removeRecursively();
  });
  const ListingBatch batch = list({ListingRoot{root, MediaLocation::external}});
  listing_testing::setBeforeOpenFolder({});
  // The failure costs only the folder that is gone; its neighbour is still listed.
  EXPECT_EQ(pathsOf(batch), QStringList{a});
  ASSERT_EQ(batch.failures.size(), 1);
  EXPECT_EQ(batch.failures[0].path, b);
  EXPECT_FALSE(batch.failures[0].reason.isEmpty());
}

// The order one thread walking depth first finds the audio files in: a folder's files as the
// folder lists them, then each subfolder as the folder lists it, with everything below it.
QStringList depthFirst(const QString& folder) {
  QStringList files;
  QStringList subfolders;
  // Unsorted, to get the raw order of the file system. A sorted listing here would expect an order
  // that the walk does not promise.
  for (const QFileInfo& entry : QDir(folder).entryInfoList(
           QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
    if (entry.isDir()) {
      subfolders << entry.filePath();
    } else if (FileListingService::acceptsName(entry.fileName(), false)) {
      files << entry.filePath();
    }
  }
  // Subfolders wait until all files of the folder are in, whatever the mix in which the entries
  // came.
  for (const QString& sub : subfolders) files << depthFirst(sub);
  return files;
}

TEST_F(FileListingTest, FilesComeDepthFirstWhateverOrderTheFoldersAreListedIn) {
  const QString root = dir.mkdir("music");
  // The empty name is the root itself, so there are ten folders with three files each, the 30
  // checked below.
  for (const char* folder :
       {"", "A/", "A/X/", "A/Y/", "B/", "B/X/", "B/Y/", "C/", "C/X/", "C/Y/"}) {
    for (const char* name : {"1.flac", "2.mp3", "3.m4a"})
      file(QStringLiteral("music/%1%2").arg(QLatin1String(folder), QLatin1String(name)));
  }
  const QStringList expected = depthFirst(root);
  ASSERT_EQ(expected.size(), 30);

  // The first folder below the root in that order, and then its own first subfolder, are held
  // back until every folder outside them has been opened (or, for a walk that opens one folder
  // at a time, until a while has passed): their files must still come first.
  const auto firstSubfolder = [](const QString& folder) {
    // Taking the front needs at least one subfolder. That holds for both uses: the root has A, B
    // and C, and each of these has X and Y.
    return QDir(folder)
        .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)
        .front()
        .filePath();
  };
  const QString top = firstSubfolder(root);
  const QString below = firstSubfolder(top);
  constexpr int kFolders = 10;
  std::mutex mutex;
  std::condition_variable opened;
  QStringList seen;
  listing_testing::setBeforeOpenFolder([&](const QString& folder) {
    // Walks may call the hook from several threads at once, so the lock guards the list of seen
    // folders. Waiting releases it, which lets the other walks report theirs.
    std::unique_lock lock(mutex);
    seen << folder;
    opened.notify_all();
    if (folder != top && folder != below) return;
    // `top` and its two subfolders, or `below` alone, are what cannot be open yet.
    const qsizetype inside = folder == top ? 3 : 1;
    // For `top` this waits for 10 - 3 = 7 folders: the root and the two other branches of three.
    // For `below` it waits for 10 - 1 = 9, which includes its parent and its sibling. The limit of
    // two seconds keeps a one-at-a-time walk from hanging.
    opened.wait_for(lock, std::chrono::seconds(2), [&] {
      return std::count_if(seen.begin(), seen.end(), [&](const QString& f) {
               return f != folder && !f.startsWith(folder + '/');
             }) >= kFolders - inside;
    });
  });
  FileListing listing = FileListingService::listFiles({ListingRoot{root, MediaLocation::external}});
  QStringList delivered;
  // Read batch by batch and left unsorted, since the order of delivery is what is being tested.
  while (auto batch = await(listing.next())) {
    for (const ListedFile& f : batch->files) delivered << f.media.path;
  }
  listing_testing::setBeforeOpenFolder({});
  EXPECT_EQ(delivered, expected);
}

TEST_F(FileListingTest, ACancelledListingEnds) {
  const QString root = dir.mkdir("music");
  // Enough folders that the walk cannot finish before the cancel reaches it, even when the
  // pool thread starts at once on an idle core.
  constexpr int kFiles = 3000;
  // Spreads the files over 60 folders with 50 subfolders each, one file per subfolder.
  for (int i = 0; i < kFiles; ++i) file(QStringLiteral("music/%1/%2/a.flac").arg(i % 60).arg(i));
  FileListing listing = FileListingService::listFiles({ListingRoot{root, MediaLocation::external}});
  listing.cancel();
  // Collecting after a cancel must still complete; what was listed before the cancel may be in it,
  // hence only an upper bound.
  const ListingBatch rest = await(listing.collect());
  EXPECT_LT(rest.files.size(), kFiles);
  // A listing that was never started has nothing.
  FileListing none;
  EXPECT_FALSE(await(none.next()).has_value());
}

// The walks list far faster than a scan takes what they list: they wait while the reader is
// behind rather than queue the whole library for it, go on as it takes, and end on a cancel
// while they wait.
TEST_F(FileListingTest, TheWalksWaitForTheReaderAndEndOnACancel) {
  const QString root = dir.mkdir("music");
  constexpr int kFolders = 400;
  constexpr int kPerFolder = 100;
  for (int f = 0; f < kFolders; ++f) {
    for (int i = 0; i < kPerFolder; ++i) file(QStringLiteral("music/%1/%2.flac").arg(f).arg(i));
  }
  std::mutex mutex;
  int opened = 0;
  // Counts the root too, so a walk that never waits reaches 401.
  listing_testing::setBeforeOpenFolder([&](const QString&) {
    std::lock_guard lock(mutex);
    ++opened;
  });
  const auto openedNow = [&] {
    std::lock_guard lock(mutex);
    return opened;
  };
  // Once the walk has begun, until no further folder is opened for half a second (or all are).
  const auto stalled = [&] {
    int last = -1;
    // With counts of 0, 120 and 120 at successive looks, it sleeps twice and returns 120 at the
    // third. Sixty rounds of half a second cap the wait at about 30 seconds.
    for (int i = 0; i < 60 && (openedNow() == 0 || openedNow() != last) && openedNow() <= kFolders;
         ++i) {
      last = openedNow();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return openedNow();
  };

  {
    FileListing listing =
        FileListingService::listFiles({ListingRoot{root, MediaLocation::external}});
    // Nothing has been read yet, so the walks must have paused by themselves before half of the
    // folders.
    EXPECT_LT(stalled(), kFolders / 2);
    QStringList delivered;
    while (auto batch = await(listing.next())) {
      for (const ListedFile& f : batch->files) delivered << f.media.path;
    }
    // Pausing and going on must neither lose nor repeat a file, nor disturb the depth-first order.
    EXPECT_EQ(delivered, depthFirst(root));
  }

  // The first listing was read to its end, so the count starts over for the second alone.
  opened = 0;
  FileListing listing = FileListingService::listFiles({ListingRoot{root, MediaLocation::external}});
  // Waits for the standstill first, so that the cancel meets walks that are already waiting for a
  // reader.
  EXPECT_LT(stalled(), kFolders / 2);
  listing.cancel();
  const ListingBatch rest = await(listing.collect());
  listing_testing::setBeforeOpenFolder({});
  // The walks stopped where they waited.
  EXPECT_LT(rest.files.size(), kFolders * kPerFolder / 2);
  EXPECT_LT(openedNow(), kFolders / 2);
}

TEST_F(FileListingTest, TheLibraryFoldersAreListedInRowOrder) {
  const QString one = dir.mkdir("one");
  const QString two = dir.mkdir("two");
  const QString a = file("one/a.flac");
  const QString b = file("two/b.m4a");
  auto db = std::make_shared<Db>(dir.filePath("catalogue.sqlite"));
  await(db->run([&](platform::Connection& c) {
    // Inserted against the alphabet, so that row order and path order differ and the check of the
    // locations can tell them apart.
    db::LibraryLocations::insert(c, {.path = two});
    db::LibraryLocations::insert(c, {.path = one});
  }));
  // Puts the test's database in place of the provider's own, so that the locations are read from
  // the rows inserted above.
  platform::ProviderContainer container({platform::overrideWithValue(dbProvider, db)});
  const QStringList locations = await(libraryLocationPaths(container));
  EXPECT_EQ(locations, (QStringList{two, one}));
  FileListing listing = FileListingService::listFilesForLibraryLocations(locations);
  EXPECT_EQ(pathsOf(await(listing.collect())), (QStringList{a, b}));
}

}  // namespace
}  // namespace sorvella::test
