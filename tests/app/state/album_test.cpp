/*
 * Tests how an Album is built from tracks, along with the value behaviour of AlbumsFilter and
 * ClassicalWork. Each album test makes small tracks, changes the few fields it is about and passes
 * them through Album::fromTracks. That call sorts the tracks first, and the sorted order then
 * decides which track supplies the title, key and dates. Other values are gathered over all
 * tracks, such as play counts, rating and the latest times.
 */
#include <gtest/gtest.h>

#include "providers/app_state_persistence.h"
#include "state/album.h"
#include "state/albums_filter.h"
#include "state/classical_work.h"

using namespace sorvella;

namespace {
// Both dates follow from the id, so a test can tell which track an album took them from: id 3
// gives 1003 and 2003 seconds.
Track track(qint64 id, std::optional<qint64> disc, std::optional<qint64> number) {
  Track t;
  t.id = id;
  t.album = "Album";
  t.artist = "Artist";
  t.discNumber = disc;
  t.trackNumber = number;
  t.createdAt = QDateTime::fromSecsSinceEpoch(1000 + id, Qt::LocalTime);
  t.lastModified = QDateTime::fromSecsSinceEpoch(2000 + id, Qt::LocalTime);
  return t;
}
Album albumOf(const std::vector<Track>& tracks, bool group = true) {
  return Album::fromTracks(tracks, group, kDefaultSplitCharacters);
}
QDateTime at(qint64 secs) {
  return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}
}  // namespace

// A missing disc or track number sorts before any number. So c (no disc) leads, then d (disc 1, no
// number), b (disc 1, track 3) and a (disc 2), which gives 3, 4, 2, 1. The title keeps c's
// spelling, while the key is in lower case.
TEST(Album, TracksAreInDiscThenTrackOrderAndTheFirstGivesKeyTitleAndDates) {
  Track a = track(1, 2, 1), b = track(2, 1, 3), c = track(3, {}, 7), d = track(4, 1, {});
  a.album = "Other Spelling";
  c.album = "ALBUM";
  const Album album = albumOf({a, b, c, d});
  EXPECT_EQ(album.trackIds(), (QList<qint64>{3, 4, 2, 1}));
  EXPECT_EQ(album.title, "ALBUM");
  EXPECT_EQ(album.key, (AlbumKey{"album", "artist"}));
  EXPECT_EQ(album.createdAt, c.createdAt);
  EXPECT_EQ(album.lastModified, c.lastModified);
  EXPECT_EQ(album.tracks.size(), 4);
}

// Unrated tracks count as 0 in the mean: (255 + 0 + 102) / 3 = 119, and one 255 among five tracks
// gives 51. If no track has a rating above 0, the album has none, rather than 0.
TEST(Album, PlayCountsAddUpAndRatingIsTheMeanOverAllTracks) {
  Track a = track(1, 1, 1), b = track(2, 1, 2), c = track(3, 1, 3);
  a.playCount = 2;
  c.playCount = 5;
  a.rating = 255;
  c.rating = 102;
  Album album = albumOf({a, b, c});
  EXPECT_EQ(album.playCount, 7);
  ASSERT_TRUE(album.rating);
  EXPECT_DOUBLE_EQ(*album.rating, 119.0);

  std::vector<Track> four = {track(1, 1, 1), track(2, 1, 2), track(3, 1, 3), track(4, 1, 4),
                             track(5, 1, 5)};
  four[2].rating = 255;
  EXPECT_DOUBLE_EQ(*albumOf(four).rating, 51.0);
  four[2].rating = 0;
  EXPECT_FALSE(albumOf(four).rating);
}

TEST(Album, LatestTimesAndYearPickTheFirstOfEqualValues) {
  Track a = track(1, 1, 1), b = track(2, 1, 2), c = track(3, 1, 3);
  EXPECT_FALSE(albumOf({a, b, c}).lastPlayed);
  a.lastPlayed = at(50);
  b.lastPlayed = at(90);
  c.lastPlayed = at(90);
  b.favoriteAt = at(7);
  a.year = 1999;
  c.year = 2004;
  const Album album = albumOf({a, b, c});
  EXPECT_EQ(album.lastPlayed, at(90));
  EXPECT_EQ(album.favoriteAt, at(7));
  EXPECT_EQ(album.year, 2004);
  EXPECT_EQ(album.years.values(), (QStringList{"1999", "2004"}));

  // With no year above 0, the first track whose year is 0 or missing is picked.
  Track d = track(4, 1, 1), e = track(5, 1, 2);
  // The missing year of d comes first and is picked, so the album has no year, although e holds 0.
  e.year = 0;
  EXPECT_FALSE(albumOf({d, e}).year);
  d.year = 0;
  EXPECT_EQ(albumOf({d, e}).year, 0);
}

// With grouping on, the album artist replaces the artist in the key. A compilation leaves the
// artist part empty, so that tracks by different artists can share one album.
TEST(Album, CompilationsAndAlbumArtistsShapeTheKey) {
  Track a = track(1, 1, 1);
  a.albumArtist = "Various";
  EXPECT_EQ(albumOf({a}, true).key.artist, "various");
  EXPECT_EQ(albumOf({a}, false).key.artist, "artist");
  a.flagCompilation = 1;
  EXPECT_EQ(albumOf({a}, true).key.artist, "");
}

TEST(Album, FromNoTracksIsAnError) {
  EXPECT_THROW(Album::fromTracks({}, true, QString()), std::invalid_argument);
}

TEST(Album, NullAlbumIsEmptyAndDatedNow) {
  const Album a = Album::nullAlbum();
  EXPECT_EQ(a.key, AlbumKey{});
  EXPECT_TRUE(a.title.isEmpty());
  EXPECT_TRUE(a.tracks.isEmpty());
  EXPECT_TRUE(a.allArtists.isEmpty());
  EXPECT_FALSE(a.year || a.rating || a.lastPlayed || a.favoriteAt);
  // Two seconds of leeway, since the clock moves on between the two readings.
  EXPECT_LE(qAbs(a.createdAt.secsTo(QDateTime::currentDateTime())), 2);
  Album later = Album::nullAlbum();
  // Shifted by hand, because two null albums made in a row may carry the same time. The creation
  // date takes part in equality.
  later.createdAt = a.createdAt.addMSecs(5);
  EXPECT_NE(a, later);
}

// Letter case is ignored and an empty term matches. Genre and label are not searched, although the
// track has both.
TEST(Album, MatchesTermInKeyAndArtistsComposersPerformersOnly) {
  Track t = track(1, 1, 1);
  t.album = "Goldberg Variations";
  t.composer = "Bach";
  t.genre = "Baroque";
  t.label = "Deutsche Grammophon";
  t.performer = "Glenn Gould";
  const Album album = albumOf({t});
  for (const QString& term :
       {QString(""), QString("GOLDBERG"), QString("bach"), QString("gould"), QString("artist")}) {
    EXPECT_TRUE(album.matchesTerm(term)) << term.toStdString();
  }
  for (const QString& term : {QString("baroque"), QString("grammophon"), QString("xyz")}) {
    EXPECT_FALSE(album.matchesTerm(term)) << term.toStdString();
  }
}

// "Artist" and "artist" are two different artist texts here, but "Bach" and "BACH" are one
// composer. A single track can hold several composers, as the text is split at the semicolon.
TEST(Album, MultiArtistComparesArtistTextsExactlyMultiComposerTheSet) {
  Track a = track(1, 1, 1), b = track(2, 1, 2);
  EXPECT_FALSE(albumOf({a, b}).isMultiArtist());
  b.artist = "artist";
  EXPECT_TRUE(albumOf({a, b}).isMultiArtist());
  a.composer = "Bach; Handel";
  EXPECT_TRUE(albumOf({a}).isMultiComposer());
  a.composer = "Bach";
  b.composer = "BACH";
  EXPECT_FALSE(albumOf({a, b}).isMultiComposer());
}

// The text is split first, then the leading article, the accent and the capitals go: "The Édith
// Band; Other" becomes "edith band".
TEST(Album, ArtistSortKeyComesFromTheFirstArtist) {
  Track t = track(1, 1, 1);
  t.artist = QString::fromUtf8("The Édith Band; Other");
  EXPECT_EQ(albumOf({t}).artistSortKey(), "edith band");
  EXPECT_EQ(Album::nullAlbum().artistSortKey(), "");
}

TEST(Album, EqualityIsDeepAndTextFormListsTheFieldsInOrder) {
  const std::vector<Track> tracks = {track(1, 1, 1), track(2, 1, 2)};
  const Album a = albumOf(tracks), b = albumOf(tracks);
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  std::vector<Track> changed = tracks;
  // A change in one contained track is enough to make the albums unequal, even though key and
  // title of the album stay the same.
  changed[1].title = "changed";
  EXPECT_NE(a, albumOf(changed));
  const QString text = a.toString();
  EXPECT_TRUE(
      text.startsWith("Album(key: AlbumKey(album: album, artist: artist), albumArtists: {}"));
  EXPECT_TRUE(text.endsWith("rating: null, year: null)"));
}

// Order of insertion does not count in a text set, so both filters are equal and must hash alike.
TEST(AlbumsFilter, DefaultsAndValueEquality) {
  AlbumsFilter a, b;
  a.artists = TextSet::of({"X", "Y"});
  b.artists = TextSet::of({"Y", "X"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_EQ(std::hash<AlbumsFilter>{}(a), std::hash<AlbumsFilter>{}(b));
  EXPECT_EQ(a.sortField, MusicSortField::year);
  EXPECT_EQ(a.sortOrder, SortMode::desc);
  b.limit = 30;
  EXPECT_NE(a, b);
  EXPECT_TRUE(AlbumsFilter{}.toString().startsWith("AlbumsFilter(artists: null, composer: null"));
  EXPECT_EQ(musicSortFieldFromName("mostPlayed"), MusicSortField::mostPlayed);
  EXPECT_EQ(toString(MusicSortField::lastAdded), "MusicSortField.lastAdded");
}

// Unlike an album key, which is put into lower case, a work keeps and compares its text as given.
TEST(ClassicalWork, LetterCaseCounts) {
  EXPECT_NE((ClassicalWork{"Bach", "Mass"}), (ClassicalWork{"bach", "Mass"}));
  EXPECT_EQ((ClassicalWork{"Bach", "Mass"}).toString(),
            "ClassicalWork(composer: Bach, work: Mass)");
}
