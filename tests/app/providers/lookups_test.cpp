/*
 * Checks the providers that look up albums and tracks in the loaded catalogue: by key, by track
 * id, by a list of ids, and whether there are tracks at all. Tests insert rows, watch a lookup
 * through watched() and then change something beneath it: the rows followed by reload(), the
 * grouping setting or a play count. Changes arrive asynchronously, so the tests wait until the
 * expected value shows up instead of reading once.
 */
#include "tests/app/providers/catalogue_fixture.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

class LookupsTest : public CatalogueProvidersTest {
 protected:
  // Keeps a provider watched for the test's length and gives its data once it has some.
  template <typename P>
  auto watched(const P& provider) {
    subscriptions.push_back(container->listen(provider, [](const auto&, const auto&) {}));
    return await(container->readFuture(provider));
  }
  void reload() {
    // Held so that the new map can be told from the old one by identity, even if both had equal
    // contents.
    const TrackMap before = catalogue().tracksById;
    container->invalidate(tracksProvider);
    waitUntil([&] {
      const auto& v = container->read(tracksProvider);
      // Having data is not enough: the old map may still be there just after the invalidation.
      return v.hasData() && !v.value()->tracksById.isSameAs(before);
    });
    drainEvents();
  }
  std::vector<platform::Subscription> subscriptions;
};

}  // namespace

TEST_F(LookupsTest, AlbumByKeyIsNoneUntilAReloadMakesTheAlbum) {
  // Keys hold lower-cased names, so "New Album" by "Someone" is found under this one.
  const AlbumKey key{"new album", "someone"};
  EXPECT_FALSE(watched(albumsByKeyProvider(key)));
  insertTrack("New Album", "Someone", "One");
  reload();
  const auto album = await(container->readFuture(albumsByKeyProvider(key)));
  ASSERT_TRUE(album);
  EXPECT_EQ(album->title, "New Album");
}

TEST_F(LookupsTest, AlbumOfATrackFollowsTheGroupingSetting) {
  const qint64 a = insertTrack("Tribute", "Solo Artist", "One", {}, MediaLocation::external,
                               [](auto& c) { c.albumArtist = QString("Band"); });
  insertTrack("Tribute", "Band", "Two");
  // No track has this id, and the lookup answers with an empty album under an empty key, not with
  // an error.
  const Album placeholder = watched(albumProvider(a + 100));
  EXPECT_TRUE(placeholder.tracks.isEmpty());
  EXPECT_EQ(placeholder.key, AlbumKey{});

  const Album grouped = watched(albumProvider(a));
  // The first track counts under its album artist, the second under its track artist. Both are
  // "Band", so they share one album.
  EXPECT_EQ(grouped.key, (AlbumKey{"tribute", "band"}));
  EXPECT_EQ(grouped.tracks.size(), 2);

  // With grouping by album artist off, the first track falls under "Solo Artist" and is alone in
  // its album.
  changeSettings([](auto& d) { d.groupByAlbumArtist = 0; });
  waitUntil([&] {
    const auto& v = container->read(albumProvider(a));
    return v.hasData() && v.value()->key == AlbumKey{"tribute", "solo artist"};
  });
  EXPECT_EQ(container->read(albumProvider(a)).value()->tracks.size(), 1);
}

TEST_F(LookupsTest, TracksByIdKeepTheListOrderAndDropUnknownIds) {
  QList<qint64> ids;
  for (int i = 0; i < 5; ++i) ids << insertTrack("Album", "Artist", QString("T%1").arg(i));
  const std::vector<Track> tracks =
      watched(tracksByIdProvider(TrackIdList{{ids[4], ids[2], ids[4], 99}}));
  // Four ids go in and three tracks come out: 99 matches no row and is dropped, while the repeated
  // id gives its track twice.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].id, ids[4]);
  EXPECT_EQ(tracks[1].id, ids[2]);
  EXPECT_EQ(tracks[2].id, ids[4]);
}

TEST_F(LookupsTest, AnyTracksTurnsTrueAfterAReload) {
  EXPECT_FALSE(watched(anyTracksProvider));
  insertTrack("Album", "Artist", "One");
  reload();
  EXPECT_TRUE(await(container->readFuture(anyTracksProvider)));
}

TEST_F(LookupsTest, ACountedPlayReachesTheLookupsWithoutAReload) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const AlbumKey key{"album", "artist"};
  const AlbumMap albumsBefore = watched(albumsProvider);
  EXPECT_EQ(watched(albumsByKeyProvider(key))->playCount, 0);
  EXPECT_EQ(watched(singleTrackProvider(a))->playCount, 0);
  const TrackMap loaded = catalogue().tracksById;

  await(tracks().incrementPlayCount(a));
  drainEvents();
  waitUntil([&] {
    const auto& v = container->read(albumsByKeyProvider(key));
    return v.hasData() && (*v.value())->playCount == 1;
  });
  // The album map is replaced by a new one, so whoever compares maps by identity sees the change.
  EXPECT_FALSE(await(container->readFuture(albumsProvider)).isSameAs(albumsBefore));
  waitUntil([&] {
    const auto& v = container->read(singleTrackProvider(a));
    return v.hasData() && (*v.value())->playCount == 1;
  });
  // The loaded track map is still the same block, which shows that the count came through without
  // a reload.
  EXPECT_EQ(catalogue().tracksById.block(), loaded.block());
}

TEST_F(LookupsTest, ACatalogueThatFailsToLoadFailsTheLookups) {
  // The query has no table to read from now on. This comes before the test's first read, so the
  // initial load is the one that fails.
  execute("ALTER TABLE tracks RENAME TO tracks_away");
  EXPECT_ANY_THROW(await(container->readFuture(albumsProvider)));
  EXPECT_ANY_THROW(await(container->readFuture(anyTracksProvider)));
}
