#include "providers/track_art.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <memory>

#include "core/paths.h"
#include "db/track_io.h"
#include "features/library/cover_image_provider.h"
#include "platform/reactive/reactive.h"
#include "src/bridge/api/pictures.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/harness/app_folders.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

using test::await;
using test::drainEvents;

QByteArray contentOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void setModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

const QDateTime audioTime = QDateTime::fromSecsSinceEpoch(1600000000);

class TrackArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }

  void SetUp() override {
    CoverImageCacheManger::resetForTesting();
    test::useFoldersUnder(dir.path());
    test::useCoverCacheUnder(dir.path());
    await(Paths::setupPaths());
    log.emplace();
    container = std::make_unique<platform::ProviderContainer>();
  }

  void TearDown() override {
    container.reset();
    drainEvents();
    CoverImageCacheManger::resetForTesting();
    log.reset();
    Paths::resetForTesting();
  }

  std::optional<QString> lookUp(const LocatedMedia& media) {
    return await(lookUpTrackArt(*container, media));
  }

  test::TempDir dir;
  std::unique_ptr<platform::ProviderContainer> container;
  std::optional<test::LogCapture> log;
};

enum class Audio { tagged, bare, missing };
enum class Cached { none, newer, same, older };

struct LookupCase {
  const char* name;
  Audio audio;
  bool cover;   // "cover.jpg" beside the file
  bool folder;  // "folder.jpg" beside the file
  Cached cached;
  // "cover", "folder", "cached", "embedded", or "" for none.
  const char* expected;
  // "cover.jpg" is a folder: no picture, and no reason to stop looking.
  bool coverIsFolder = false;
};

class TrackArtLookupTest : public TrackArtTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TrackArtLookupTest, TakesTheFirstCoverInOrder) {
  const LookupCase& c = GetParam();
  const QString album = dir.mkdir("music/album");
  const QString audio = album + "/track.flac";
  if (c.audio != Audio::missing) {
    ASSERT_TRUE(QFile::copy(
        test::fixturePath(c.audio == Audio::tagged ? "audio/tagged.flac" : "audio/bare.flac"),
        audio));
    QFile::setPermissions(audio, QFile::ReadOwner | QFile::WriteOwner);
    setModified(audio, audioTime);
  }
  if (c.cover) dir.writeFile("music/album/cover.jpg", "COVER");
  if (c.coverIsFolder) QDir(album).mkpath("cover.jpg");
  if (c.folder) dir.writeFile("music/album/folder.jpg", "FOLDER");
  if (c.cached != Cached::none) {
    await(CoverImageCacheManger::instance().putFile(audio, "CACHED"));
    // The entry's age against the audio file's: the audio file written before, at or after the
    // store.
    const auto entry = await(CoverImageCacheManger::instance().getEntryFromCache(audio));
    ASSERT_TRUE(entry);
    const int offset = c.cached == Cached::newer ? -10 : c.cached == Cached::same ? 0 : 10;
    if (c.audio != Audio::missing)
      setModified(audio, QDateTime::fromMSecsSinceEpoch(entry->storedAtMs).addSecs(offset));
  }
  const QByteArray embedded =
      c.audio == Audio::tagged
          ? await(getPictureFromPath(test::fixturePath("audio/tagged.flac"))).value_or("")
          : QByteArray();
  if (c.audio == Audio::tagged) {
    ASSERT_FALSE(embedded.isEmpty());
  }

  const auto art = lookUp(LocatedMedia{MediaLocation::external, audio});

  const QString expected = QString::fromLatin1(c.expected);
  if (expected.isEmpty()) {
    EXPECT_EQ(art, std::nullopt);
    // An older entry stays in the cache, unused.
    if (c.cached != Cached::none) {
      const auto kept = await(CoverImageCacheManger::instance().getFileFromCache(audio));
      ASSERT_TRUE(kept);
      EXPECT_EQ(contentOf(*kept), "CACHED");
    }
    return;
  }
  ASSERT_TRUE(art);
  // The result is always a file of the cache, never the picture beside the audio file.
  EXPECT_TRUE(art->startsWith(QDir(Paths::supportDir()).filePath("coverImages")))
      << art->toStdString();
  const QByteArray bytes = contentOf(*art);
  if (expected == "cover") {
    EXPECT_EQ(bytes, "COVER");
  }
  if (expected == "folder") {
    EXPECT_EQ(bytes, "FOLDER");
  }
  if (expected == "cached") {
    EXPECT_EQ(bytes, "CACHED");
  }
  if (expected == "embedded") {
    EXPECT_EQ(bytes, embedded);
  }
  if (c.coverIsFolder) {
    EXPECT_TRUE(log->errors().isEmpty()) << log->errors().join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackArtLookupTest,
    ::testing::Values(
        LookupCase{"embeddedWhenNothingBeside", Audio::tagged, false, false, Cached::none,
                   "embedded"},
        LookupCase{"coverBeforeFolderBeforeEmbedded", Audio::tagged, true, true, Cached::none,
                   "cover"},
        LookupCase{"folderWithoutCover", Audio::tagged, false, true, Cached::none, "folder"},
        LookupCase{"besideBeatsEmbedded", Audio::tagged, true, false, Cached::none, "cover"},
        LookupCase{"nothingAnywhere", Audio::bare, false, false, Cached::none, ""},
        LookupCase{"newerCacheBeatsCover", Audio::tagged, true, false, Cached::newer, "cached"},
        LookupCase{"sameTimeCacheIsNotUsed", Audio::tagged, true, false, Cached::same, "cover"},
        LookupCase{"olderCacheGivesEmbedded", Audio::tagged, false, false, Cached::older,
                   "embedded"},
        LookupCase{"olderCacheAndNothingElseKeepsEntry", Audio::bare, false, false, Cached::older,
                   ""},
        LookupCase{"missingAudioTakesCache", Audio::missing, true, false, Cached::older, "cached"},
        LookupCase{"missingAudioWithoutCacheTakesCover", Audio::missing, true, true, Cached::none,
                   "cover"},
        LookupCase{"folderNamedCoverGoesOnToFolderJpg", Audio::tagged, false, true, Cached::none,
                   "folder", true},
        LookupCase{"folderNamedCoverGoesOnToEmbedded", Audio::tagged, false, false, Cached::none,
                   "embedded", true},
        LookupCase{"folderNamedCoverAndNothingElse", Audio::bare, false, false, Cached::none, "",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackArtTest, EveryTrackGetsItsOwnEntryAndTheNextLookupEndsInTheCache) {
  const QString album = dir.mkdir("music/album");
  dir.writeFile("music/album/cover.jpg", "SHARED");
  const QString one = dir.writeFile("music/album/1.flac", "x");
  const QString two = dir.writeFile("music/album/2.flac", "x");
  setModified(one, audioTime);
  setModified(two, audioTime);
  const auto a = lookUp({MediaLocation::external, one});
  const auto b = lookUp({MediaLocation::external, two});
  ASSERT_TRUE(a && b);
  // One entry per track, one file per distinct picture.
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(await(CoverImageCacheManger::instance().getFileFromCache(one)), a);
  EXPECT_EQ(await(CoverImageCacheManger::instance().getFileFromCache(two)), b);
  EXPECT_EQ(QFileInfo(*a).dir().entryList(QDir::Files).size(), 1);
  EXPECT_EQ(contentOf(*b), "SHARED");

  // The cover beside the file changes; the cached copy is newer than the audio file and stays.
  dir.writeFile("music/album/cover.jpg", "REPLACED");
  drainEvents();  // the first lookup's member is gone
  const auto again = lookUp({MediaLocation::external, one});
  EXPECT_EQ(again, a);
  EXPECT_EQ(contentOf(*again), "SHARED");

  // Writing the audio file makes the next lookup take the new picture.
  setModified(one, QDateTime::currentDateTime().addSecs(60));
  container->invalidate(trackArtProvider);
  drainEvents();
  const auto fresh = lookUp({MediaLocation::external, one});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(contentOf(*fresh), "REPLACED");
}

// Albums whose covers hold the same bytes share one cache file; another album storing those
// bytes again must not make an older entry of this one look fresh.
TEST_F(TrackArtTest, AnEntrysFreshnessIsItsOwnNotItsSharedFiles) {
  dir.mkdir("music/a");
  dir.mkdir("music/b");
  dir.writeFile("music/a/cover.jpg", "OLD");
  dir.writeFile("music/b/cover.jpg", "OLD");
  const QString a = dir.writeFile("music/a/1.flac", "x");
  const QString b = dir.writeFile("music/b/1.flac", "x");
  setModified(a, audioTime);
  setModified(b, audioTime);
  const auto first = lookUp({MediaLocation::external, a});
  ASSERT_TRUE(first);
  const auto entry = await(CoverImageCacheManger::instance().getEntryFromCache(a));
  ASSERT_TRUE(entry);

  // The album's cover is replaced and its audio file written after the entry was stored.
  dir.writeFile("music/a/cover.jpg", "NEW");
  const qint64 written = entry->storedAtMs + 100;
  setModified(a, QDateTime::fromMSecsSinceEpoch(written));
  test::waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > written + 1; });
  // The other album stores the old bytes again, later than that write.
  const auto other = lookUp({MediaLocation::external, b});
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, *first);

  container->invalidate(trackArtProvider);
  drainEvents();
  const auto fresh = lookUp({MediaLocation::external, a});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(contentOf(*fresh), "NEW");
}

TEST_F(TrackArtTest, AnOversizedPictureBesideTheFileIsSkippedUnread) {
  dir.mkdir("music/big");
  const QString audio = dir.writeFile("music/big/t.flac", "x");
  setModified(audio, audioTime);
  QFile huge(dir.filePath("music/big/cover.jpg"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(CoverImageCacheManger::maxBesideBytes + 1));  // sparse: nothing to read
  huge.close();
  dir.writeFile("music/big/folder.jpg", "FOLDER");

  const auto art = lookUp({MediaLocation::external, audio});
  ASSERT_TRUE(art);
  EXPECT_EQ(contentOf(*art), "FOLDER");
  ASSERT_EQ(log->errors().size(), 1);
  EXPECT_TRUE(log->errors()[0].contains("cover.jpg")) << log->errors()[0].toStdString();

  // At the limit it is still a cover.
  ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
  ASSERT_TRUE(huge.resize(CoverImageCacheManger::maxBesideBytes));
  huge.close();
  setModified(audio, QDateTime::currentDateTime().addSecs(60));
  drainEvents();
  const auto taken = lookUp({MediaLocation::external, audio});
  ASSERT_TRUE(taken);
  EXPECT_EQ(QFileInfo(*taken).size(), CoverImageCacheManger::maxBesideBytes);
}

TEST_F(TrackArtTest, InvalidatingTheFamilyRerunsLiveLookups) {
  dir.mkdir("music/a");
  const QString audio = dir.writeFile("music/a/t.flac", "x");
  setModified(audio, QDateTime::currentDateTime().addSecs(3600));  // newer than any cached copy
  const LocatedMedia media{MediaLocation::external, audio};
  auto member = trackArtProvider(media);
  auto keep = container->listen(member, [](const auto&, const auto&) {});
  EXPECT_EQ(await(container->readFuture(member)), std::nullopt);

  dir.writeFile("music/a/folder.jpg", "NEW");
  container->invalidate(trackArtProvider);
  drainEvents();
  const auto art = await(container->readFuture(member));
  ASSERT_TRUE(art);
  EXPECT_EQ(contentOf(*art), "NEW");
}

// A tile that scrolls past leaves before its cover is found: nothing is read or stored for it,
// and the next watch looks the cover up in full.
TEST_F(TrackArtTest, ALookupNobodyWatchesAnyMoreStoresNothing) {
  dir.mkdir("music/gone");
  const QString audio = dir.writeFile("music/gone/t.flac", "x");
  setModified(audio, audioTime);
  dir.writeFile("music/gone/cover.jpg", "COVER");
  const LocatedMedia media{MediaLocation::external, audio};
  const auto member = trackArtProvider(media);
  {
    auto watch = container->listen(member, [](const auto&, const auto&) {});
    container->read(member);  // the lookup starts
  }
  // The member is disposed at the end of this turn, before the cache answers the lookup.
  drainEvents();
  test::waitUntil([&] { return !container->exists(member); });
  // Let the lookup run as far as it would: the cache's answer (its worker answers in order),
  // the read beside the file (on the global pool), and a store.
  auto& cache = CoverImageCacheManger::instance();
  EXPECT_EQ(await(cache.getFileFromCache(QStringLiteral("elsewhere"))), std::nullopt);
  QThreadPool::globalInstance()->waitForDone();
  drainEvents();
  EXPECT_EQ(await(cache.getFileFromCache(audio)), std::nullopt);
  EXPECT_TRUE(log->errors().isEmpty());

  const auto art = lookUp(media);
  ASSERT_TRUE(art);
  EXPECT_EQ(contentOf(*art), "COVER");
}

TEST_F(TrackArtTest, InternalMediaBeforeThePathsAreSetIsAnError) {
  Paths::resetForTesting();
  auto member = trackArtProvider(LocatedMedia{MediaLocation::internal, "a/b.flac"});
  auto keep = container->listen(member, [](const auto&, const auto&) {});
  EXPECT_ANY_THROW(await(container->readFuture(member)));
  EXPECT_TRUE(container->read(member).hasError());
}

TEST_F(TrackArtTest, AlbumArtIsTheArtOfTheFirstTrack) {
  // No tracks: no file, without a lookup.
  const Album empty = Album::nullAlbum();
  const auto none = container->read(albumArtProvider(empty));
  EXPECT_TRUE(none.hasValue());
  EXPECT_FALSE(none.isLoading());
  EXPECT_EQ(*none.value(), std::nullopt);

  dir.mkdir("music/b");
  dir.writeFile("music/b/cover.jpg", "FIRST");
  Track first;
  first.id = 1;
  first.path = dir.writeFile("music/b/1.flac", "x");
  first.location = MediaLocation::external;
  Track second = first;
  second.id = 2;
  second.path = dir.writeFile("music/b/2.flac", "x");
  Album album = Album::nullAlbum();
  album.tracks = AlbumTracks::of({first, second});

  auto member = albumArtProvider(album);
  std::optional<QString> seen;
  auto keep = container->listen(member, [&](const auto&, const auto& next) {
    if (next.hasValue() && !next.isLoading()) seen = *next.value();
  });
  test::waitUntil([&] { return seen.has_value(); });
  EXPECT_EQ(contentOf(*seen), "FIRST");
  const auto trackArt = await(lookUpTrackArt(*container, TrackIO::media(first)));
  EXPECT_EQ(trackArt, seen);
}

}  // namespace
}  // namespace sorvella
