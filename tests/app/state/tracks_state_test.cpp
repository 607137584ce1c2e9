/*
 * Builds catalogues from hand-made rows and checks how rows are grouped, ordered and compared.
 * Rows go through catalogue::buildCatalogue, whose TracksState offers the same tracks by id and by
 * album key. The later tests derive new maps with withReplaced and compare them through ==,
 * isSameAs and changesSince. Such maps form chains, so what a test expects of a pair depends on
 * which map each was made from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "db/track_io.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "state/tracks_state.h"

using namespace sorvella;

namespace {
// Fields not named here keep the defaults of Track, so a test sets albumArtist, flagCompilation or
// playCount itself where they matter.
Track track(qint64 id, QString album, QString artist, std::optional<qint64> number = {}) {
  Track t;
  t.id = id;
  t.album = std::move(album);
  t.artist = std::move(artist);
  t.trackNumber = number;
  return t;
}
// The keys are not sorted here, so comparing this list also checks the order of the map.
QList<qint64> ids(const TrackMap& m) {
  return m.keys();
}
}  // namespace

TEST(Catalogue, EmptyRowsGiveEmptyMaps) {
  const TracksState s = catalogue::buildCatalogue({}, true, kDefaultSplitCharacters);
  EXPECT_TRUE(s.albums.isEmpty());
  EXPECT_TRUE(s.tracksById.isEmpty());
  EXPECT_EQ(s, TracksState{});
}

TEST(Catalogue, GroupsRowsByKeyInOrderOfFirstOccurrence) {
  // Red stands between the Blue rows, so the album order below shows first occurrence and not mere
  // adjacency.
  std::vector<Track> rows = {track(10, "Blue", "Joni", 2), track(11, "Red", "King", 1),
                             track(12, "BLUE", "JONI", 1), track(13, "Blue", "Other", 1)};
  rows[3].albumArtist = "Joni";
  const TracksState s = catalogue::buildCatalogue(rows, true, kDefaultSplitCharacters);
  EXPECT_EQ(ids(s.tracksById), (QList<qint64>{10, 11, 12, 13}));  // row order
  EXPECT_EQ(s.albums.keys(), (QList<AlbumKey>{{"blue", "joni"}, {"red", "king"}}));
  const Album& blue = *s.albums.find({"blue", "joni"});
  // Tracks 12 and 13 both have number 1 and stay in row order; track 10 has number 2 and comes
  // last.
  EXPECT_EQ(blue.trackIds(), (QList<qint64>{12, 13, 10}));  // album order, ties in row order
  // This is the spelling of track 12, the first in album order, although row 10 was read earlier.
  EXPECT_EQ(blue.title, "BLUE");
  // Joni and JONI count as one artist, listed in the spelling of track 12.
  EXPECT_EQ(blue.allArtists.values(), (QStringList{"JONI", "Other"}));
  EXPECT_EQ(blue.artists.values(), QStringList{"Other"});

  // Without grouping the album artist of row 13 is ignored, so it leaves the Blue album of Joni
  // for a key of its own.
  const TracksState flat = catalogue::buildCatalogue(rows, false, kDefaultSplitCharacters);
  EXPECT_EQ(flat.albums.keys(),
            (QList<AlbumKey>{{"blue", "joni"}, {"red", "king"}, {"blue", "other"}}));
}

TEST(Catalogue, CompilationsGroupByTitleWhateverTheirArtists) {
  std::vector<Track> rows = {track(1, "Hits", "A", 1), track(2, "hits", "B", 2),
                             track(3, "Hits", "C", 3)};
  rows[0].flagCompilation = 1;
  rows[1].flagCompilation = 1;
  rows[2].flagCompilation = 2;  // only 1 marks a compilation
  const TracksState s = catalogue::buildCatalogue(rows, true, QString());
  // The artist part of a compilation's key is empty, which is how the rows of A and B meet; the
  // third row keeps its artist in the key.
  EXPECT_EQ(s.albums.keys(), (QList<AlbumKey>{{"hits", ""}, {"hits", "c"}}));
  EXPECT_EQ(s.albums.find({"hits", ""})->trackIds(), (QList<qint64>{1, 2}));
}

TEST(Catalogue, KeysAgreeWithTrackIO) {
  std::vector<Track> rows;
  qint64 id = 1;
  // Three flags times three album artists give nine rows, with unset, empty and filled values each
  // in turn. The catalogue and TrackIO both produce album keys, and a key from one has to find the
  // album in the other.
  for (std::optional<qint64> flag :
       {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(1)}) {
    for (std::optional<QString> albumArtist :
         {std::optional<QString>(), std::optional<QString>(""),
          std::optional<QString>(QString::fromUtf8("ÉDITH"))}) {
      // Letters outside ASCII show whether both sides fold case alike.
      Track t = track(id++, QString::fromUtf8("Ça Ira"), "Artist");
      t.flagCompilation = flag;
      t.albumArtist = albumArtist;
      rows.push_back(t);
    }
  }
  for (bool group : {true, false}) {
    const TracksState s = catalogue::buildCatalogue(rows, group, QString());
    for (const Track& t : s.tracksById) {
      const AlbumKey key = TrackIO::toAlbumKey(t, group);
      // The result of find is dereferenced on the next line, so a missing key has to end the test
      // here.
      ASSERT_TRUE(s.albums.contains(key)) << key.toString().toStdString();
      EXPECT_TRUE(s.albums.find(key)->trackIds().contains(t.id));
    }
  }
}

TEST(CatalogueMap, ReplacingAnEntryKeepsTheOrderAndLeavesTheOriginalAlone) {
  const TracksState s = catalogue::buildCatalogue(
      {track(1, "A", "X", 1), track(2, "B", "Y", 1), track(3, "A", "X", 2)}, true, QString());
  Track changed = *s.tracksById.find(2);
  changed.playCount = 9;
  // The entry to replace is chosen by the id inside the value; the result is a new map.
  const TrackMap patched = s.tracksById.withReplaced(changed);
  EXPECT_EQ(patched.find(2)->playCount, 9);
  EXPECT_EQ(s.tracksById.find(2)->playCount, 0);
  EXPECT_EQ(ids(patched), (QList<qint64>{1, 2, 3}));
  EXPECT_NE(patched, s.tracksById);
  // isSameAs is stricter than ==: a copy passes, while a map with a replaced entry does not.
  EXPECT_FALSE(patched.isSameAs(s.tracksById));
  EXPECT_TRUE(patched.isSameAs(TrackMap(patched)));
  // An id that is not there changes nothing.
  Track stranger = changed;
  // No row has id 77, and the map that comes back still counts as the same one.
  stranger.id = 77;
  EXPECT_TRUE(s.tracksById.withReplaced(stranger).isSameAs(s.tracksById));

  // With the count back at 0 the contents match the load, though two replacements lie between.
  changed.playCount = 0;
  EXPECT_EQ(patched.withReplaced(changed), s.tracksById);  // equal by content again

  // Equality across loads compares contents.
  const TracksState again = catalogue::buildCatalogue(
      {track(1, "A", "X", 1), track(2, "B", "Y", 1), track(3, "A", "X", 2)}, true, QString());
  EXPECT_EQ(again, s);
  EXPECT_FALSE(again.albums.isSameAs(s.albums));
}

// What may differ between two maps of one load: the entries either of them replaced.
TEST(CatalogueMap, ChangesSinceAnOlderMapOfTheSameLoadAreItsReplacedEntries) {
  const TracksState s = catalogue::buildCatalogue(
      {track(1, "A", "X", 1), track(2, "B", "Y", 1), track(3, "C", "Z", 1)}, true, QString());
  // Reduces the changes to sorted pairs of id and newer play count, so their order does not
  // matter. An empty list means the maps hold the same entries; no value means they come from
  // different loads and cannot be compared this way.
  const auto changedIds = [](const TrackMap& newer, const TrackMap& older) {
    std::optional<QList<std::pair<qint64, qint64>>> out;
    if (const auto changes = newer.changesSince(older)) {
      out.emplace();
      for (const auto& [before, after] : *changes) {
        EXPECT_EQ(before->id, after->id);
        out->append({before->id, after->playCount});
      }
      std::sort(out->begin(), out->end());
    }
    return out;
  };
  Track played = *s.tracksById.find(2);
  played.playCount = 4;
  const TrackMap once = s.tracksById.withReplaced(played);
  // The id picks the entry, so the same object now replaces entry 3 while entry 2 stays replaced
  // in the map it is applied to.
  played.id = 3;
  played.title = "C";
  const TrackMap twice = once.withReplaced(played);

  EXPECT_EQ(changedIds(s.tracksById, s.tracksById), (QList<std::pair<qint64, qint64>>{}));
  EXPECT_EQ(changedIds(once, s.tracksById), (QList<std::pair<qint64, qint64>>{{2, 4}}));
  EXPECT_EQ(changedIds(twice, once), (QList<std::pair<qint64, qint64>>{{3, 4}}));
  EXPECT_EQ(changedIds(twice, s.tracksById), (QList<std::pair<qint64, qint64>>{{2, 4}, {3, 4}}));
  // Back to the load itself: the entries the older map had replaced.
  EXPECT_EQ(changedIds(s.tracksById, twice), (QList<std::pair<qint64, qint64>>{{2, 0}, {3, 0}}));
  // Another load: anything may differ.
  const TracksState again = catalogue::buildCatalogue(
      {track(1, "A", "X", 1), track(2, "B", "Y", 1), track(3, "C", "Z", 1)}, true, QString());
  EXPECT_FALSE(changedIds(again.tracksById, s.tracksById));
}

// A long run of replacements, as a day of plays and ratings makes: comparing a map with the
// one it was made from looks at what its own replacement changed, not at all replaced so far;
// any other pair lists what differs between the two, and never a value both hold.
TEST(CatalogueMap, ChangesSinceAfterManyReplacementsListOnlyWhatDiffers) {
  std::vector<Track> rows;
  // Integer division puts ids 10 to 19 in album "1", so the 200 rows spread over 21 albums, "0" to
  // "20".
  for (qint64 id = 1; id <= 200; ++id) rows.push_back(track(id, QString::number(id / 10), "X", id));
  const TracksState s = catalogue::buildCatalogue(rows, true, QString());
  // Each value is copied from the given map, so only its play count changes. One id takes the
  // single-value overload and several take the vector overload, which exercises both. Each id must
  // be in the map, because the result of find is dereferenced.
  const auto replaced = [](const TrackMap& map, const QList<qint64>& ids, qint64 playCount) {
    std::vector<Track> values;
    for (qint64 id : ids) {
      Track t = *map.find(id);
      t.playCount = playCount;
      values.push_back(t);
    }
    return values.size() == 1 ? map.withReplaced(values.front()) : map.withReplaced(values);
  };
  // Both ends are included: 100 to 139 gives 40 ids.
  const auto range = [](qint64 from, qint64 to) {
    QList<qint64> out;
    for (qint64 id = from; id <= to; ++id) out << id;
    return out;
  };
  TrackMap played = s.tracksById;
  // Every round starts from the map of the round before, which makes a chain of 150 replacements.
  for (qint64 id = 1; id <= 150; ++id) played = replaced(played, {id}, 1);
  const TrackMap rated = replaced(played, range(100, 139), 2);
  // This map and the sibling below are both made from rated, so each differs from the other in its
  // own entry and in that of its sibling: 7 and 190.
  const TrackMap next = replaced(rated, {7}, 3);
  const TrackMap sibling = replaced(rated, {190}, 4);
  // The same key twice in one replacement: listed once, with the last value.
  const TrackMap twice = rated.withReplaced(std::vector<Track>{*next.find(7), *next.find(7)});
  const TrackMap copy = next;

  // The cases hold references, so the maps above must outlive the array. Expected ids are in
  // ascending order, as the found ones are sorted before the comparison.
  const struct {
    const char* name;
    const TrackMap& newer;
    const TrackMap& older;
    QList<qint64> ids;
  } cases[] = {
      {"one play after many", next, rated, {7}},
      {"many at once", rated, played, range(100, 139)},
      {"two replacements apart", next, played, QList<qint64>{7} + range(100, 139)},
      {"made from the same map", sibling, next, {7, 190}},
      {"back to the earlier map", rated, next, {7}},
      {"a copy", next, copy, {}},
      {"since the load", rated, s.tracksById, range(1, 150)},
      {"a key replaced twice at once", twice, rated, {7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto changes = c.newer.changesSince(c.older);
    ASSERT_TRUE(changes);
    QList<qint64> ids;
    for (const auto& [before, after] : *changes) {
      // These compare addresses: each pair must point at the values the two maps themselves hold,
      // not at copies.
      EXPECT_EQ(before, c.older.find(after->id));
      EXPECT_EQ(after, c.newer.find(before->id));
      ids << after->id;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids);
  }
  EXPECT_EQ(next.find(7)->playCount, 3);
  EXPECT_EQ(twice.find(7)->playCount, 3);
  EXPECT_EQ(next, twice);
  EXPECT_FALSE(next == rated);

  // A value stays where `find` found it while its map lives, though every map it was made
  // from is gone.
  const Track* kept = nullptr;
  TrackMap survivor;
  {
    // This map dies at the end of the block, yet entry 5 of the survivor came from it and must
    // stay alive at the same address.
    const TrackMap first = replaced(s.tracksById, {5}, 8);
    survivor = replaced(first, {6}, 9);
    kept = survivor.find(5);
  }
  EXPECT_EQ(kept, survivor.find(5));
  EXPECT_EQ(kept->playCount, 8);
  EXPECT_EQ(survivor.find(6)->playCount, 9);
}
