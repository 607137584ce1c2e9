/*
 * Checks which tracks an index lists, and in what order, for a search text and a list of sort
 * keys. Each test builds its index from tracks made in memory, with no database or table behind
 * it. The index answers with catalogue places, which a helper turns into track ids for comparison.
 * Ids rise from 1 in catalogue order, so tied rows show up as ascending ids.
 */
#include <gtest/gtest.h>

#include "features/tracks_table/tracks_table_index.h"
#include "tests/app/features/tracks_table/track_samples.h"

using namespace sorvella;
using sorvella::test::makeTrack;
using C = TrackTableColumn;

namespace {

QList<qint64> rowIds(const TracksTableIndex& index, const QString& search,
                     const QList<TrackTableColumnSort>& sort) {
  QList<qint64> ids;
  for (int i : index.rows(search, sort)) ids << index.track(i).id;
  return ids;
}

// Tracks 1 and 2 have an album artist besides their artist and the others have none, which is what
// the "john" and "nico" searches tell apart. No text of track 4 holds a blank, so a search for one
// must not find it through texts joined by blanks.
const QList<Track> kSearchable = {
    makeTrack({.id = 1,
               .artist = "John",
               .albumArtist = "The Beatles",
               .album = "Help!",
               .title = "Yesterday"}),
    makeTrack(
        {.id = 2, .artist = "Nico", .albumArtist = "Various", .album = "Mix", .title = "Femme"}),
    makeTrack({.id = 3, .artist = "Nico", .album = "Chelsea Girl", .title = "Fairest"}),
    makeTrack({.id = 4, .artist = "Solo", .album = "NoSpace", .title = "Blank"}),
    makeTrack({.id = 5, .artist = "Two Words", .album = "X", .title = "Y"}),
};

}  // namespace

TEST(TracksTableIndex, Search) {
  TracksTableIndex index(kSearchable);
  struct Case {
    const char* search;
    QList<qint64> expected;
  };
  // "beat" finds track 1 by its album artist, "help!" by its album, and "FAIR" finds track 3 by
  // its title.
  const std::vector<Case> cases = {
      {"", {1, 2, 3, 4, 5}}, {"beat", {1}}, {"BEAT", {1}}, {"nico", {3}},  // the artist of a track
                                                                           // that has an album
                                                                           // artist is not searched
      {" ", {1, 3, 5}},  // not trimmed: a blank must match a blank
      {"help!", {1}},        {"FAIR", {3}}, {"john", {}},  {"nospace", {4}}, {"zzz", {}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(rowIds(index, QString::fromUtf8(tc.search), {}), tc.expected) << tc.search;
  }
}

TEST(TracksTableIndex, Sort) {
  const QList<Track> tracks = {
      makeTrack({.id = 1, .artist = "edith", .album = "B", .discNumber = 2, .year = 1990}),
      makeTrack({.id = 2, .artist = "The Who", .album = "a", .discNumber = 1, .year = 1970}),
      makeTrack({.id = 3, .artist = "Édith", .album = "C", .year = 1995}),
      makeTrack({.id = 4, .artist = "ABBA", .album = "b", .discNumber = 1, .year = 1975}),
      makeTrack({.id = 5, .artist = "x", .albumArtist = "Tina", .album = "A", .year = 2000}),
      makeTrack({.id = 6, .artist = "edith", .album = "D", .year = 1980}),
  };
  TracksTableIndex index(tracks);
  struct Case {
    const char* name;
    QList<TrackTableColumnSort> sort;
    QList<qint64> expected;
  };
  // Later keys only break ties of earlier ones. With three keys, disc 2 puts track 1 first, disc 1
  // follows with ABBA before The Who (4, 2), and the tracks without a disc come last: edith 1980,
  // Édith 1995, Tina (6, 3, 5). Descending order does not reverse ties: "artist desc" still lists
  // 1, 3, 6.
  const std::vector<Case> cases = {
      {"no keys keep catalogue order", {}, {1, 2, 3, 4, 5, 6}},
      // "the who" among the t's, before "tina"; Édith next to edith (ties in catalogue order)
      {"artist asc", {{C::artist, SortMode::asc}}, {4, 1, 3, 6, 2, 5}},
      {"artist desc", {{C::artist, SortMode::desc}}, {5, 2, 1, 3, 6, 4}},
      {"artist asc, year desc",
       {{C::artist, SortMode::asc}, {C::year, SortMode::desc}},
       {4, 3, 1, 6, 2, 5}},
      {"disc asc: absent first", {{C::discNumber, SortMode::asc}}, {3, 5, 6, 2, 4, 1}},
      {"album asc is case-insensitive", {{C::album, SortMode::asc}}, {2, 5, 1, 4, 3, 6}},
      {"three keys",
       {{C::discNumber, SortMode::desc}, {C::artist, SortMode::asc}, {C::year, SortMode::asc}},
       {1, 4, 2, 6, 3, 5}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(rowIds(index, "", tc.sort), tc.expected) << tc.name;
  }
  // a filter and a sort together
  EXPECT_EQ(rowIds(index, "DIT", {{C::year, SortMode::desc}}), (QList<qint64>{3, 1, 6}));
}

TEST(TracksTableIndex, TextSortValuesCompareByCodeUnitsCaseKept) {
  QList<Track> tracks;
  const QStringList formats = {"mp3", "MP3", "flac", "Flac", "m4a"};
  for (int i = 0; i < formats.size(); ++i) {
    Track t = makeTrack({.id = i + 1, .artist = "a"});
    t.format = formats[i];
    // All files share one directory, so the names decide, and they order just as the formats do;
    // one expected list serves both columns.
    t.path = "dir/sub/" + formats[i] + ".x";
    tracks << t;
  }
  TracksTableIndex index(tracks);
  // Capitals have lower code units than small letters, so F and M precede f and m; m4a precedes
  // mp3 because 4 comes before p.
  const QList<qint64> expected = {4, 2, 3, 5, 1};  // Flac MP3 flac m4a mp3
  EXPECT_EQ(rowIds(index, "", {{C::format, SortMode::asc}}), expected);
  EXPECT_EQ(rowIds(index, "", {{C::filename, SortMode::asc}}), expected);
  EXPECT_EQ(TracksTableIndex::fileNameOf("a/b/c.flac"), "c.flac");
  EXPECT_EQ(TracksTableIndex::fileNameOf("c.flac"), "c.flac");
}

TEST(TracksTableIndex, NumericColumnsWithAbsentValuesAndOddDurations) {
  QList<Track> tracks;
  // NaN compares false with every number, itself included, so a plain less-than would not give the
  // consistent order a sort needs.
  const std::vector<std::optional<double>> durations = {3.5, std::nullopt, -1.0, NAN, 1.25};
  for (size_t i = 0; i < durations.size(); ++i) {
    Track t = makeTrack({.id = qint64(i) + 1, .artist = "a"});
    t.duration = durations[i];
    t.rating = i % 2 ? std::optional<qint64>(255) : std::nullopt;
    tracks << t;
  }
  TracksTableIndex index(tracks);
  // Ascending gives NaN, -1, absent, 1.25, 3.5: an absent duration ranks above a negative one, not
  // first.
  EXPECT_EQ(rowIds(index, "", {{C::duration, SortMode::asc}}), (QList<qint64>{4, 3, 2, 5, 1}));
  // Only ids 2 and 4 have a rating, so they lead; within each group the duration decides,
  // descending: absent before NaN, then 3.5, 1.25, -1.
  EXPECT_EQ(rowIds(index, "", {{C::rating, SortMode::desc}, {C::duration, SortMode::desc}}),
            (QList<qint64>{2, 4, 1, 5, 3}));
}
