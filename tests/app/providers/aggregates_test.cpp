/*
 * Checks how albums are counted per genre, artist, label or year, how those counts are narrowed by
 * a search text, and how one chosen value becomes an album filter. Several tests share one small
 * read-only catalogue and compare results as short strings, which keeps order and counts visible
 * in one expectation. The last tests cover the names of the extractors and the list of distinct
 * works, which is made from tracks and not from albums.
 */
#include "providers/aggregates.h"

#include <gtest/gtest.h>

#include "providers/albums_query.h"
#include "tests/app/providers/albums_sample.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// "value:count" per entry, "~:count" for the entry of none.
QStringList entries(const AggregateCounts& counts) {
  QStringList out;
  for (const AggregateCount& c : counts) out << c.value.value_or("~") + ":" + QString::number(c.count);
  return out;
}

// Built on first use and then shared. "Three" has no year, genre or label, and "Two" names Alice
// only through its track artist.
const TracksState& aggregatesSample() {
  static const TracksState s = catalogueOf({
      {"One", "Alice", 1999, [](Track& t) { t.genre = "Jazz"; t.label = "Blue Note"; }},
      {"Two", "Bob", 2001, [](Track& t) { t.genre = "jazz"; t.artist = "Alice & Bob"; }},
      {"Three", "Natalie", std::nullopt},
      {"Four", "Émile", 1999, [](Track& t) { t.genre = "Electronic"; }},
  });
  return s;
}

}  // namespace

TEST(Aggregates, CountsPerKindInListOrder) {
  // The track artist "Alice & Bob" is split, so album "Two" adds one to Alice, giving 2, and one
  // to Bob, who is not counted again as its album artist. Émile sorts as if spelled with a plain
  // E. Years run from newest to oldest with the entry of none last, while genres and labels put it
  // first.
  const struct {
    AggregateExtractor extractor;
    QStringList expected;
  } cases[] = {
      // Spellings that differ in case are counted apart but sort together.
      {AggregateExtractor::genres, {"~:1", "Electronic:1", "Jazz:1", "jazz:1"}},
      {AggregateExtractor::allArtists, {"Alice:2", "Bob:1", "Émile:1", "Natalie:1"}},
      {AggregateExtractor::labels, {"~:3", "Blue Note:1"}},
      {AggregateExtractor::years, {"2001:1", "1999:2", "~:1"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(entries(aggregatesOf(aggregatesSample().albums, c.extractor)), c.expected)
        << toString(c.extractor).toStdString();
}

TEST(Aggregates, AlbumsWithoutAValueComeFirstAndCountOnce) {
  const TracksState s = catalogueOf({{"A", "X", 1, [](Track& t) { t.genre = "Jazz"; }},
                                     {"B", "Y", 2, [](Track& t) { t.genre = "Jazz"; }},
                                     {"C", "Z", 3}});
  EXPECT_EQ(entries(aggregatesOf(s.albums, AggregateExtractor::genres)), (QStringList{"~:1", "Jazz:2"}));
}

TEST(Aggregates, FilteredByQueryText) {
  const AggregateCounts artists =
      aggregatesOf(aggregatesSample().albums, AggregateExtractor::allArtists);
  // The text may match anywhere in a name, so "ali" also finds Natalie. A blank text filters
  // nothing, but the space in " ali" is searched for literally and no name contains it.
  const struct {
    QString query;
    QStringList expected;
  } cases[] = {
      {"ali", {"Alice:2", "Natalie:1"}},
      {"ALI", {"Alice:2", "Natalie:1"}},
      {"   ", {"Alice:2", "Bob:1", "Émile:1", "Natalie:1"}},
      {"", {"Alice:2", "Bob:1", "Émile:1", "Natalie:1"}},
      {" ali", {}},  // not trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(entries(filterAggregates(artists, c.query)), c.expected) << c.query.toStdString();

  const AggregateCounts labels =
      aggregatesOf(aggregatesSample().albums, AggregateExtractor::labels);
  // A blank query keeps the entry of none, while a real one drops it, as it has no text to match.
  EXPECT_EQ(entries(filterAggregates(labels, " ")), (QStringList{"~:3", "Blue Note:1"}));
  EXPECT_EQ(entries(filterAggregates(labels, "note")), QStringList{"Blue Note:1"});
}

TEST(Aggregates, AlbumFilterOfAValueFindsItsAlbums) {
  const auto titlesOf = [](const AlbumsFilter& f) {
    QStringList out;
    for (const Album& a : filterAndSortAlbums(aggregatesSample().albums, f)) out << a.title;
    return out;
  };
  // Letter case is ignored, and the filter's default sort puts "Two" of 2001 ahead of "One" of
  // 1999.
  EXPECT_EQ(titlesOf(albumFilter(AggregateExtractor::allArtists, "alice")), (QStringList{"Two", "One"}));
  EXPECT_EQ(titlesOf(albumFilter(AggregateExtractor::years, "1999")), (QStringList{"One", "Four"}));
  EXPECT_EQ(titlesOf(albumFilter(AggregateExtractor::labels, "BLUE NOTE")), QStringList{"One"});
  // An empty genre is looked up as a value that no album has. It does not select the albums
  // without a genre.
  EXPECT_EQ(titlesOf(albumFilter(AggregateExtractor::genres, "")), QStringList{});
  // Text that is not purely a whole number, even one with a leading space, leaves the year unset,
  // so the four albums of the sample pass.
  for (const QString& notAYear : {QString(), QString("19x9"), QString("1999.5"), QString(" 1999")}) {
    const AlbumsFilter f = albumFilter(AggregateExtractor::years, notAYear);
    EXPECT_FALSE(f.year) << notAYear.toStdString();
    EXPECT_EQ(titlesOf(f).size(), 4);
  }
  const AlbumsFilter f = albumFilter(AggregateExtractor::composers, "Bach");
  EXPECT_EQ(f.composer, QString("Bach"));
  EXPECT_EQ(f.sortField, MusicSortField::year);
  EXPECT_EQ(f.sortOrder, SortMode::desc);
  EXPECT_FALSE(f.artists || f.genres || f.label || f.performer || f.year || f.work || f.match);
}

TEST(Aggregates, ExtractorNames) {
  EXPECT_EQ(toString(AggregateExtractor::allArtists), "AggregateExtractor.allArtists");
  // Lookup takes the bare name, not the prefixed form that toString returns, and its letter case
  // must match.
  EXPECT_EQ(aggregateExtractorFromName("years"), AggregateExtractor::years);
  EXPECT_FALSE(aggregateExtractorFromName("Years"));
}

TEST(Works, DistinctPairsWithBothTextsSortedByWork) {
  const TracksState s = catalogueOf({
      {"M", "A", 1, [](Track& t) { t.composer = "Mozart"; t.work = "Requiem"; }},
      {"M", "A", 1, [](Track& t) { t.composer = "Mozart"; t.work = "Requiem"; }},
      {"V", "B", 1, [](Track& t) { t.composer = "Verdi"; t.work = "Requiem"; }},
      {"N", "C", 1, [](Track& t) { t.work = "Lonely Work"; }},
      {"E", "D", 1, [](Track& t) { t.composer = ""; t.work = "Empty Composer"; }},
      {"G", "E", 1, [](Track& t) { t.composer = "Bach"; t.work = "Goldberg"; }},
  });
  QStringList out;
  for (const ClassicalWork& w : worksOf(s.tracksById)) out << w.work + "/" + w.composer;
  // Six tracks give four works: the repeated Mozart pair collapses and the track with no composer
  // is left out. An empty composer counts as present, so "Empty Composer/" stays.
  EXPECT_EQ(out, (QStringList{"Empty Composer/", "Goldberg/Bach", "Requiem/Mozart", "Requiem/Verdi"}));
}
