/*
 * Exercises FileCache on a real folder of files and an index database, both inside a temporary
 * directory. A key leads through the index to a file holding its bytes, and keys with equal bytes
 * lead to the same file, so much of what is checked is when a file may go. The tests on
 * persistence and limits store through one cache, let its scope end, and open a second one on the
 * same paths, because they expect the dropping at the later opening.
 */
#include "platform/cache/file_cache.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "platform/persistence/database.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::platform {
namespace {

using sorvella::test::await;
using sorvella::test::waitUntil;

// A file that is missing or cannot be opened reads as empty bytes, so whether a file is gone is
// checked with QFileInfo::exists instead.
QByteArray contentOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

class FileCacheTest : public ::testing::Test {
 protected:
  // Each call builds a new Database and FileCache on the same two paths, so a second call in a
  // test finds what the first one stored. The defaults, 24 hours and 100 entries, are wide enough
  // that nothing is dropped unless a test passes a tighter limit.
  std::unique_ptr<FileCache> openCache(std::chrono::seconds stale = std::chrono::hours(24),
                                       qint64 max = 100) {
    const QString index = dir.filePath("index.db");
    // The path is captured by copy, so the function stays valid whenever Database calls it, even
    // after this helper has returned.
    auto db = std::make_shared<Database>([index] { return OpenOptions{index, {}}; });
    return std::make_unique<FileCache>(FileCacheConfig{"covers", stale, max, dir.filePath("files")},
                                       db);
  }

  // Belongs to the fixture and so outlives the caches, which are locals of the test bodies.
  sorvella::test::TempDir dir;
};

TEST_F(FileCacheTest, StoresReplacesAndRemovesUnderKeys) {
  auto cache = openCache();
  EXPECT_EQ(await(cache->getFileFromCache("a/b.flac")), std::nullopt);

  const QString first = await(cache->putFile("a/b.flac", "one"));
  EXPECT_EQ(contentOf(first), "one");
  EXPECT_EQ(await(cache->getFileFromCache("a/b.flac")), first);

  // New bytes give the key another file, and the old one, named by no key, goes.
  const QString again = await(cache->putFile("a/b.flac", "two"));
  EXPECT_EQ(contentOf(again), "two");
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_EQ(await(cache->getFileFromCache("a/b.flac")), again);
  const QString other = await(cache->putFile("a/c.flac", "three"));
  EXPECT_NE(other, again);

  EXPECT_TRUE(await(cache->removeFile("a/b.flac")));
  EXPECT_FALSE(QFileInfo::exists(again));
  EXPECT_EQ(await(cache->getFileFromCache("a/b.flac")), std::nullopt);
  // The result tells whether there was an entry to remove, so a second removal gives false instead
  // of failing.
  EXPECT_FALSE(await(cache->removeFile("a/b.flac")));
  EXPECT_EQ(await(cache->getFileFromCache("a/c.flac")), other);
}

TEST_F(FileCacheTest, KeysHoldingEqualBytesShareOneFileUntilTheLastLetsGo) {
  auto cache = openCache();
  const QString a = await(cache->putFile("album/1.flac", "cover"));
  const auto first = await(cache->getEntryFromCache("album/1.flac"));
  ASSERT_TRUE(first);
  // Times are in milliseconds, and two stores within the same one could carry equal times. If the
  // first was stored at 1000, this waits for 1001 or later, which the strict comparison below
  // needs.
  waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > first->storedAtMs; });
  const QString b = await(cache->putFile("album/2.flac", "cover"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(QDir(dir.filePath("files")).entryList(QDir::Files).size(), 1);
  // Each entry keeps the time it was stored, whoever shares its file.
  EXPECT_EQ(await(cache->getEntryFromCache("album/1.flac")), first);
  const auto second = await(cache->getEntryFromCache("album/2.flac"));
  ASSERT_TRUE(second);
  EXPECT_GT(second->storedAtMs, first->storedAtMs);
  EXPECT_EQ(second->path, b);

  // Another picture for one key leaves the shared file to the other.
  const QString c = await(cache->putFile("album/1.flac", "new cover"));
  EXPECT_NE(c, a);
  EXPECT_EQ(contentOf(b), "cover");
  // After the replacement above this key is the last one on the shared file, so removing it
  // deletes the file as well.
  EXPECT_TRUE(await(cache->removeFile("album/2.flac")));
  EXPECT_FALSE(QFileInfo::exists(b));
  EXPECT_EQ(contentOf(c), "new cover");
}

TEST_F(FileCacheTest, DroppedEntriesKeepFilesOtherKeysShare) {
  QString shared;
  {
    auto cache = openCache();
    shared = await(cache->putFile("old", "same"));
    ASSERT_EQ(await(cache->putFile("newer", "same")), shared);
    // This read makes "newer" the more recently used of the two, and so the one that a maximum of
    // 1 keeps at the next opening.
    ASSERT_TRUE(await(cache->getFileFromCache("newer")));
  }
  auto cache = openCache(std::chrono::hours(24), 1);
  EXPECT_EQ(await(cache->getFileFromCache("old")), std::nullopt);
  EXPECT_EQ(await(cache->getFileFromCache("newer")), shared);
  EXPECT_EQ(contentOf(shared), "same");
}

TEST_F(FileCacheTest, KeysNeverNameFilesOutsideTheFolder) {
  auto cache = openCache();
  const QString files = QDir(dir.filePath("files")).absolutePath();
  for (const QString key : {"../../escape.jpg", "/etc/passwd", "a\\b", "", "日本/曲.mp3"}) {
    const QString file = await(cache->putFile(key, "x"));
    // Compares the parent folder exactly, so a file in a subfolder made from the slashes of a key
    // would fail as well as one outside.
    EXPECT_EQ(QFileInfo(file).absolutePath(), files) << key.toStdString();
    EXPECT_EQ(await(cache->getFileFromCache(key)), file);
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.jpg")));
}

TEST_F(FileCacheTest, EntriesPersistAcrossOpenings) {
  QString file;
  {
    auto cache = openCache();
    file = await(cache->putFile("k", "kept"));
  }
  auto reopened = openCache();
  EXPECT_EQ(await(reopened->getFileFromCache("k")), file);
  EXPECT_EQ(contentOf(file), "kept");
}

TEST_F(FileCacheTest, AnEntryWhoseFileIsGoneIsNone) {
  auto cache = openCache();
  const QString file = await(cache->putFile("k", "bytes"));
  // Deleted behind the cache's back: the index still has the entry, and the lookup has to notice
  // that the file is missing.
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_EQ(await(cache->getFileFromCache("k")), std::nullopt);
  // Storing again brings it back.
  EXPECT_EQ(contentOf(await(cache->putFile("k", "again"))), "again");
}

TEST_F(FileCacheTest, StaleEntriesAreDropped) {
  QString file;
  {
    auto cache = openCache();
    file = await(cache->putFile("old", "bytes"));
  }
  // A stale period of zero: everything stored before this opening is stale.
  auto cache = openCache(std::chrono::seconds(0));
  EXPECT_EQ(await(cache->getFileFromCache("old")), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(FileCacheTest, EntriesBeyondTheMaximumGoLeastRecentlyUsedFirst) {
  QString a, b, c;
  {
    auto cache = openCache();
    a = await(cache->putFile("a", "1"));
    b = await(cache->putFile("b", "2"));
    c = await(cache->putFile("c", "3"));
    // Using "a" makes "b" the least recently used one.
    ASSERT_TRUE(await(cache->getFileFromCache("a")));
  }
  // The order of last use is now b, c, a, so a maximum of 2 drops "b" together with its file and
  // keeps the other two.
  auto cache = openCache(std::chrono::hours(24), 2);
  EXPECT_EQ(await(cache->getFileFromCache("b")), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(b));
  EXPECT_EQ(await(cache->getFileFromCache("a")), a);
  EXPECT_EQ(await(cache->getFileFromCache("c")), c);
}

TEST_F(FileCacheTest, AFolderThatCannotBeWrittenFailsTheStore) {
  // A plain file where the folder of files should be.
  const QString blocked = dir.writeFile("blocked", "not a folder");
  // The index gets a path of its own that can be written, so only the folder of files can make the
  // store fail.
  auto db = std::make_shared<Database>([i = dir.filePath("i.db")] { return OpenOptions{i, {}}; });
  FileCache cache(FileCacheConfig{"covers", std::chrono::hours(1), 10, blocked}, db);
  EXPECT_THROW(await(cache.putFile("k", "bytes")), FileCacheError);
  // The failed store must not leave an entry behind that names a file never written.
  EXPECT_EQ(await(cache.getFileFromCache("k")), std::nullopt);
}

}  // namespace
}  // namespace sorvella::platform
