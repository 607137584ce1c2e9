// The global search over a small catalogue file: what each type finds and in which order,
// the limits per number of searched types, case- and accent-insensitive matching, and the
// results following the query and the catalogue.
#include <gtest/gtest.h>

#include <functional>

#include "providers/global_search.h"
#include "tests/app/providers/catalogue_fixture.h"

namespace sorvella {
namespace {

using test::await;
using test::drainEvents;
using test::waitUntil;
using T = GlobalSearchResultType;

// Gives each test the same eight rows, inserted before the listener starts so that the first load
// already holds them. A test then goes through search(), which sets the query, lets the change
// settle and waits for the results.
class GlobalSearchTest : public test::CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    // album, artist, title, composer, label, album artist
    add("Blue Train", "John Coltrane", "Moment's Notice", "John Coltrane", "Blue Note");
    add("Blue Train", "John Coltrane", "Locomotion", "", "Blue Note");
    add("Homogenic", "Björk", "Jóga", "Björk", "One Little Indian");
    add("Vespertine", "Björk", "Pagan Poetry", "", "One Little Indian");
    add("Kind of Blue", "Miles Davis", "So What", "Miles Davis", "Columbia");
    add("Études", "Claude Debussy", "Pour les cinq doigts", "Claude Debussy", "");
    // Album and title are both "Trains", so "train" finds one track here, while the "Blue Train"
    // tracks stay out because their own titles lack the word.
    add("Trains", "Porcupine Tree", "Trains", "Steven Wilson", "Lava");
    // Matches none of the queries in WhatEachTypeFinds, so it would show up there only if
    // something matched too much.
    add("Untitled", "Nobody", "Intro", "", "");
    // The callback does nothing. The subscription is held so that the provider has a listener for
    // the whole test.
    sub = container->listen(globalSearchProvider, [](const auto&, const auto&) {});
  }
  void TearDown() override {
    // Closed before the base tears down, because the subscription came from the inherited
    // container.
    sub.close();
    CatalogueProvidersTest::TearDown();
  }

  void add(const QString& album, const QString& artist, const QString& title,
           const QString& composer, const QString& label) {
    insertTrack(album, artist, title, {}, MediaLocation::external, [&](TracksCompanion& c) {
      // An empty argument leaves the column unset instead of storing an empty string, so
      // "Locomotion" is a row without a composer.
      if (!composer.isEmpty()) c.composer = composer;
      if (!label.isEmpty()) c.label = label;
    });
  }

  // An empty set of types searches all of them. Events are drained between the update and the
  // read, so that the future is read after the query change has been taken in and not before it.
  GlobalSearchResults search(const QString& text, QSet<T> types = {}) {
    container->notifier(globalSearchQueryProvider).updateQuery(types, text);
    drainEvents();
    return await(container->readFuture(globalSearchProvider));
  }

  platform::Subscription sub;
};

// Keeps the order of the results, so comparing the titles also checks the sorting.
QStringList titlesOf(const QList<Album>& albums) {
  QStringList out;
  for (const Album& a : albums) out << a.title;
  return out;
}
QStringList titlesOf(const QList<Track>& tracks) {
  QStringList out;
  for (const Track& t : tracks) out << t.title;
  return out;
}

// One query and the complete lists it must give. An empty list means that the type must find
// nothing, not that it goes unchecked.
struct Case {
  const char* query;
  QStringList albums;
  QStringList artists;
  QStringList composers;
  QStringList labels;
  QStringList tracks;
};

// The lists hold each name once however many tracks carry it: "coltrane" matches two rows, yet
// gives one album, one artist and one composer.
TEST_F(GlobalSearchTest, WhatEachTypeFinds) {
  const std::vector<Case> cases{
      // Albums by title or artist, in catalogue order; tracks by title only.
      {"blue", {"Blue Train", "Kind of Blue"}, {}, {}, {"Blue Note"}, {}},
      {"train", {"Blue Train", "Trains"}, {}, {}, {}, {"Trains"}},
      // A query matching only a track's artist finds its album and the artist, not the track.
      {"coltrane", {"Blue Train"}, {"John Coltrane"}, {"John Coltrane"}, {}, {}},
      // Album composers count for albums too.
      {"wilson", {"Trains"}, {}, {"Steven Wilson"}, {}, {}},
      // Letter case and accents do not matter, on either side.
      {"BJORK", {"Homogenic", "Vespertine"}, {"Björk"}, {"Björk"}, {}, {}},
      {"bjÖrk", {"Homogenic", "Vespertine"}, {"Björk"}, {"Björk"}, {}, {}},
      {"joga", {}, {}, {}, {}, {"Jóga"}},
      {"etudes", {"Études"}, {}, {}, {}, {}},
      // Not trimmed: a leading space needs a space in the text.
      {" what", {}, {}, {}, {}, {"So What"}},
      {" blue", {"Kind of Blue"}, {}, {}, {}, {}},
      {"zzz", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const auto r = search(c.query);
    EXPECT_EQ(titlesOf(r.albums), c.albums) << c.query;
    EXPECT_EQ(r.artists, c.artists) << c.query;
    EXPECT_EQ(r.composers, c.composers) << c.query;
    EXPECT_EQ(r.labels, c.labels) << c.query;
    EXPECT_EQ(titlesOf(r.tracks), c.tracks) << c.query;
  }
}

// The empty string is contained in every text, so without a rule for blank queries it would match
// the whole catalogue.
TEST_F(GlobalSearchTest, BlankQueriesFindNothingWhateverTheTypes) {
  for (const QString& q : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
    EXPECT_TRUE(search(q).isEmpty());
    EXPECT_TRUE(search(q, {T::tracks}).isEmpty());
  }
  EXPECT_EQ(search("  "), GlobalSearchResults::empty());
}

TEST_F(GlobalSearchTest, OnlyTheChosenTypesAreSearched) {
  // "blue" also matches two albums, which must stay out when only labels are asked for.
  const auto r = search("blue", {T::labels});
  EXPECT_TRUE(r.albums.isEmpty());
  EXPECT_EQ(r.labels, QStringList({"Blue Note"}));
}

// The share is 40 divided by the number of types, rounded up: 40 / 3 = 13.3 gives 14. Zero types
// counts as one, which also avoids a division by zero.
TEST(GlobalSearchLimit, FortySharedAmongTheSearchedTypes) {
  const std::vector<std::pair<int, int>> cases{{0, 40}, {1, 40}, {2, 20}, {3, 14}, {4, 10}, {5, 8}};
  for (auto [types, limit] : cases) EXPECT_EQ(globalSearchLimit(types), limit) << types;
}

class GlobalSearchLimitsTest : public test::CatalogueProvidersTest {};

// Every album, artist and title contains an "a", so the query has 50 hits in each of these lists,
// more than the highest limit of 40.
TEST_F(GlobalSearchLimitsTest, EachListIsCappedByTheNumberOfSearchedTypes) {
  for (int i = 0; i < 50; ++i) {
    // Padded to two digits, so that sorting by text and by number agree and "Album 00" comes first
    // either way.
    insertTrack(QStringLiteral("Album %1").arg(i, 2, 10, QChar('0')),
                QStringLiteral("Artist %1").arg(i), QStringLiteral("Track %1").arg(i));
  }
  auto sub = container->listen(globalSearchProvider, [](const auto&, const auto&) {});
  auto run = [&](QSet<T> types) {
    container->notifier(globalSearchQueryProvider).updateQuery(types, QStringLiteral("a"));
    drainEvents();
    return await(container->readFuture(globalSearchProvider));
  };
  // No chosen type means all five, so each list gets 40 / 5 = 8. Composers and labels take their
  // share although no row here has any.
  const auto all = run({});
  EXPECT_EQ(all.albums.size(), 8);
  EXPECT_EQ(all.artists.size(), 8);
  EXPECT_EQ(all.tracks.size(), 8);
  EXPECT_EQ(all.albums.front().title, "Album 00");
  EXPECT_EQ(all.artists.front(), "Artist 0");
  const auto artists = run({T::artists});
  EXPECT_EQ(artists.artists.size(), 40);
  EXPECT_TRUE(artists.albums.isEmpty() && artists.tracks.isEmpty());
  // Rounding up lets the three lists hold 42 results together, slightly more than 40.
  const auto three = run({T::albums, T::artists, T::tracks});
  EXPECT_EQ(three.albums.size(), 14);
  EXPECT_EQ(three.artists.size(), 14);
  EXPECT_EQ(three.tracks.size(), 14);
}

// The query is not set again after the insert: the reload alone must bring the new row into the
// results.
TEST_F(GlobalSearchTest, ResultsFollowACatalogueReload) {
  EXPECT_TRUE(search("new song").tracks.isEmpty());
  insertTrack("Fresh", "Someone", "New Song");
  container->invalidate(tracksProvider);
  waitUntil([&] {
    const auto v = container->read(globalSearchProvider);
    return v.hasData() && v.value()->tracks.size() == 1;
  });
}

// A play or a rating changes nothing the search reads, so the index stays; the results still
// hand out the values stored now (the album page, the queue and the track menu take them).
TEST_F(GlobalSearchTest, ResultsCarryTheCurrentPlayCountsAndRatingsWithoutSearchingAgain) {
  // "blue" finds the album "Kind of Blue" but no track, and "so what" finds its track. The two
  // queries together follow one play count through both the album and the track.
  const GlobalSearchResults first = search("blue");
  ASSERT_EQ(titlesOf(first.tracks), QStringList());
  ASSERT_EQ(titlesOf(first.albums), QStringList({"Blue Train", "Kind of Blue"}));
  const GlobalSearchResults byTitle = search("so what");
  ASSERT_EQ(titlesOf(byTitle.tracks), QStringList({"So What"}));
  const qint64 soWhat = byTitle.tracks.front().id;
  const auto index = container->read(globalSearchIndexProvider).value();
  ASSERT_TRUE(index);

  // Gives a default Album when the title is not among the results.
  const auto albumOf = [](const GlobalSearchResults& r, const QString& title) {
    for (const Album& a : r.albums)
      if (a.title == title) return a;
    return Album();
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    qint64 playCount;
    std::optional<qint64> rating;
  };
  // The steps build on each other on the same track: the count from the first is still expected
  // after the rating, and the rating is still expected after the second play.
  const std::vector<Step> steps = {
      {"a play", [&] { await(tracks().incrementPlayCount(soWhat)); }, 1, std::nullopt},
      {"a rating", [&] { await(tracks().setRating({soWhat}, 4)); }, 1, 204},
      {"another play", [&] { await(tracks().incrementPlayCount(soWhat)); }, 2, 204},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    for (const QString& text : {QStringLiteral("so what"), QStringLiteral("blue")}) {
      container->notifier(globalSearchQueryProvider).updateQuery(std::nullopt, text);
      waitUntil([&] {
        const auto v = container->read(globalSearchProvider);
        // While a new search is loading, the value at hand may still be that of the previous
        // query, so it does not count.
        if (!v.hasData() || v.isLoading()) return false;
        // "blue" gives no tracks, so the count is read from the album there. For the other query
        // the list is checked for being empty before its front is taken.
        return text == "blue" ? albumOf(*v.value(), "Kind of Blue").playCount == step.playCount
                              : !v.value()->tracks.isEmpty() &&
                                    v.value()->tracks.front().playCount == step.playCount;
      });
    }
    const GlobalSearchResults tracksFound = search("so what");
    ASSERT_EQ(tracksFound.tracks.size(), 1);
    // The found track is compared with the database row and then, as a whole, with the catalogue
    // in memory, so a stale copy in either place fails.
    EXPECT_EQ(tracksFound.tracks.front().playCount, storedTrack(soWhat)->playCount);
    EXPECT_EQ(tracksFound.tracks.front(), *catalogue().tracksById.find(soWhat));
    EXPECT_EQ(tracksFound.tracks.front().rating, step.rating);
    const Album album = albumOf(search("blue"), "Kind of Blue");
    EXPECT_EQ(album.playCount, step.playCount);
    // For the album only the presence of a rating is compared, not its value.
    EXPECT_EQ(album.rating.has_value(), step.rating.has_value());
    EXPECT_EQ(container->read(globalSearchIndexProvider).value(), index)
        << "the searched texts were folded again";
  }
}

// Both updates happen without draining events in between, so the second query arrives before the
// first has been given time to finish.
TEST_F(GlobalSearchTest, TheNewestQueryWins) {
  auto& query = container->notifier(globalSearchQueryProvider);
  query.updateQuery(std::nullopt, QStringLiteral("blue"));
  query.updateQuery(std::nullopt, QStringLiteral("bjork"));
  drainEvents();
  const auto r = await(container->readFuture(globalSearchProvider));
  EXPECT_EQ(titlesOf(r.albums), QStringList({"Homogenic", "Vespertine"}));
  // Gives a late answer to "blue" time to arrive. It must not replace the results of the newer
  // query.
  drainEvents(10);
  EXPECT_EQ(titlesOf(container->read(globalSearchProvider).value()->albums),
            QStringList({"Homogenic", "Vespertine"}));
}

}  // namespace
}  // namespace sorvella
