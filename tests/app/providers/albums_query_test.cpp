/*
 * Checks album filtering and sorting at three levels: the plain function filterAndSortAlbums, the
 * variant map that carries a filter to and from QML, and the provider that keeps a filtered list
 * up to date. The table of cases fixes what the function returns for a small catalogue. The
 * provider tests then change the catalogue and wait for the list to settle, because updates arrive
 * asynchronously. The last test uses filterAndSortAlbums as its reference, so its result means
 * little unless the table of cases passes.
 */
#include "providers/albums_query.h"

#include <gtest/gtest.h>

#include "tests/app/providers/albums_sample.h"
#include "tests/app/providers/catalogue_fixture.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

QStringList titles(const QList<Album>& albums) {
  QStringList out;
  for (const Album& a : albums) out << a.title;
  return out;
}

const TracksState& albumsSample() {
  // Seven rows give six albums: the two Requiem rows share title and artist, so they become one
  // album with tracks from 1999 and 2001. The plain "Requiem" in the expected lists is that album,
  // and a year filter of 1999 finds it through its older track.
  static const TracksState s = catalogueOf({
      {"Abbey Road", "The Beatles", 1969,
       [](Track& t) {
         t.genre = "Rock";
         t.rating = 4;
         t.playCount = 3;
       }},
      {"Kind of Blue", "Miles Davis", 1959,
       [](Track& t) {
         t.genre = "Jazz";
         t.label = "Columbia";
         t.rating = 4;
         t.playCount = 9;
       }},
      {"Requiem", "Vienna Phil", 1999,
       [](Track& t) {
         t.composer = "Mozart";
         t.work = "Requiem";
         t.performer = "Karajan";
       }},
      {"Requiem", "Vienna Phil", 2001,
       [](Track& t) {
         t.composer = "Mozart";
         t.work = "Requiem";
       }},
      {"Messa", "La Scala", 1980,
       [](Track& t) {
         t.composer = "Verdi";
         t.work = "Requiem";
       }},
      {"Zebra", "Élan", std::nullopt, [](Track& t) { t.rating = 2; }},
      {"abba", "Abba", 1976,
       [](Track& t) { t.lastPlayed = QDateTime::fromSecsSinceEpoch(1'700'000'000); }},
  });
  return s;
}

// One row of the table. The set function edits a default filter, so whatever it leaves alone keeps
// its default: latest year first and no limit.
struct FilterCase {
  const char* name;
  std::function<void(AlbumsFilter&)> set;
  QStringList expected;
};

}  // namespace

TEST(FilteredAlbums, CriteriaAndSortsGiveTheExpectedAlbums) {
  const std::vector<FilterCase> cases = {
      {"defaults: latest year first, no year last",
       [](AlbumsFilter&) {},
       {"Requiem", "Messa", "abba", "Abbey Road", "Kind of Blue", "Zebra"}},
      {"artist letter case ignored",
       [](AlbumsFilter& f) { f.artists = TextSet::of({"the beatles"}); },
       {"Abbey Road"}},
      {"article not ignored", [](AlbumsFilter& f) { f.artists = TextSet::of({"beatles"}); }, {}},
      {"empty artist set keeps none", [](AlbumsFilter& f) { f.artists = TextSet(); }, {}},
      {"empty genre set keeps none", [](AlbumsFilter& f) { f.genres = TextSet(); }, {}},
      {"genre any of set",
       [](AlbumsFilter& f) {
         // One matching genre is enough, and letter case is ignored. The set's own order has no
         // effect: Abbey Road of 1969 precedes Kind of Blue of 1959 through the default sort.
         f.genres = TextSet::of({"JAZZ", "rock"});
       },
       {"Abbey Road", "Kind of Blue"}},
      {"label", [](AlbumsFilter& f) { f.label = "columbia"; }, {"Kind of Blue"}},
      {"composer", [](AlbumsFilter& f) { f.composer = "MOZART"; }, {"Requiem"}},
      {"performer", [](AlbumsFilter& f) { f.performer = "karajan"; }, {"Requiem"}},
      {"year of any track", [](AlbumsFilter& f) { f.year = 1999; }, {"Requiem"}},
      {"match text", [](AlbumsFilter& f) { f.match = "BLUE"; }, {"Kind of Blue"}},
      {"work needs its composer",
       [](AlbumsFilter& f) {
         // Mozart's Requiem has the same work title but is not returned, because composer and work
         // must match together.
         f.work = ClassicalWork{"Verdi", "Requiem"};
       },
       {"Messa"}},
      {"work with another composer",
       [](AlbumsFilter& f) {
         f.work = ClassicalWork{"Bach", "Requiem"};
       },
       {}},
      {"title keeps catalogue order asc",
       [](AlbumsFilter& f) {
         // Albums are not sorted by this field. The list stays in the order the sample was
         // written, and the descending case below expects the same order, not its reverse.
         f.sortField = MusicSortField::title;
         f.sortOrder = SortMode::asc;
       },
       {"Abbey Road", "Kind of Blue", "Requiem", "Messa", "Zebra", "abba"}},
      {"title keeps catalogue order desc",
       [](AlbumsFilter& f) { f.sortField = MusicSortField::title; },
       {"Abbey Road", "Kind of Blue", "Requiem", "Messa", "Zebra", "abba"}},
      {"album asc: capitals first",
       [](AlbumsFilter& f) {
         // The comparison is case-sensitive, so "abba" in lower case comes after "Zebra".
         f.sortField = MusicSortField::album;
         f.sortOrder = SortMode::asc;
       },
       {"Abbey Road", "Kind of Blue", "Messa", "Requiem", "Zebra", "abba"}},
      {"rating asc: unrated first, later year first among equals",
       [](AlbumsFilter& f) {
         // Unrated albums come first, then Zebra with 2, then the two albums with 4. Ascending
         // order does not turn the tie-break round: 1969 still precedes 1959.
         f.sortField = MusicSortField::rating;
         f.sortOrder = SortMode::asc;
       },
       {"Requiem", "Messa", "abba", "Zebra", "Abbey Road", "Kind of Blue"}},
      {"most played desc",
       [](AlbumsFilter& f) { f.sortField = MusicSortField::mostPlayed; },
       {"Kind of Blue", "Abbey Road", "Requiem", "Messa", "abba", "Zebra"}},
      {"last played desc: never played after, later year first",
       [](AlbumsFilter& f) { f.sortField = MusicSortField::lastPlayed; },
       {"abba", "Requiem", "Messa", "Abbey Road", "Kind of Blue", "Zebra"}},
      {"artist asc: article dropped, accents folded",
       [](AlbumsFilter& f) {
         // "The Beatles" sorts under B and "Élan" under E. "La" is not dropped as an article, or
         // Messa by La Scala would come after Kind of Blue by Miles Davis.
         f.sortField = MusicSortField::artist;
         f.sortOrder = SortMode::asc;
       },
       {"abba", "Abbey Road", "Zebra", "Messa", "Kind of Blue", "Requiem"}},
      {"limit above the count",
       [](AlbumsFilter& f) {
         // A limit larger than the number of matches changes nothing. The cases below show that a
         // smaller one cuts after sorting and that 0 means no albums, not an unlimited list.
         f.limit = 30;
         f.composer = "mozart";
       },
       {"Requiem"}},
      {"limit cuts", [](AlbumsFilter& f) { f.limit = 2; }, {"Requiem", "Messa"}},
      {"limit 0", [](AlbumsFilter& f) { f.limit = 0; }, {}},
      // The "~ No … ~" rows of the aggregate lists.
      {"without a genre",
       [](AlbumsFilter& f) { f.without = AggregateExtractor::genres; },
       {"Requiem", "Messa", "abba", "Zebra"}},
      {"without a year", [](AlbumsFilter& f) { f.without = AggregateExtractor::years; }, {"Zebra"}},
      {"without a label, with a composer",
       [](AlbumsFilter& f) {
         // Both conditions must hold. Requiem has no label either, but its composer is Mozart, so
         // Messa alone is left.
         f.without = AggregateExtractor::labels;
         f.composer = "verdi";
       },
       {"Messa"}},
  };
  for (const FilterCase& c : cases) {
    AlbumsFilter f;
    c.set(f);
    EXPECT_EQ(titles(filterAndSortAlbums(albumsSample().albums, f)), c.expected) << c.name;
  }
}

TEST(FilteredAlbums, ArtistDescendingKeepsEqualKeysInAscendingTitleOrder) {
  const TracksState s =
      catalogueOf({{"B Side", "Same", 1}, {"A Side", "Same", 2}, {"C Side", "Other", 3}});
  AlbumsFilter f;
  f.sortField = MusicSortField::artist;
  f.sortOrder = SortMode::desc;
  // Descending order puts Same before Other but does not reverse the albums within Same: A Side
  // stays ahead of B Side, although B Side was added first.
  EXPECT_EQ(titles(filterAndSortAlbums(s.albums, f)), (QStringList{"A Side", "B Side", "C Side"}));
}

// The map form QML pages pass: every field survives the round trip, and JS-style values
// (numbers as doubles, lists of variants) read as the same filter.
TEST(AlbumsFilterVariant, RoundTripsAndReadsTheQmlForm) {
  // The empty genre set, the empty label and the year 0 are values that were set. They must come
  // back as set, since an empty set keeps no album while an unset one does not filter.
  const std::vector<AlbumsFilter> filters = {
      AlbumsFilter{},
      AlbumsFilter{.artists = TextSet::of({"A", "b"}),
                   .limit = 12,
                   .sortOrder = SortMode::asc,
                   .sortField = MusicSortField::lastPlayed},
      AlbumsFilter{.composer = QString("Verdi"),
                   .genres = TextSet(),
                   .label = QString(""),
                   .match = QString("x"),
                   .performer = QString("P")},
      AlbumsFilter{.work = ClassicalWork{"Mozart", "Requiem"}, .year = 0},
      AlbumsFilter{.without = AggregateExtractor::years},
  };
  for (const AlbumsFilter& f : filters)
    EXPECT_EQ(albumsFilterFromVariant(albumsFilterToVariant(f)), f) << f.toString().toStdString();

  // An unknown sort field is ignored and leaves the default in place, and the doubles become whole
  // numbers.
  const QVariantMap qml{
      {"artists", QVariantList{"A"}}, {"limit", 10.0},      {"year", 1999.0},
      {"sortField", "nonsense"},      {"sortOrder", "asc"}, {"without", "genres"}};
  EXPECT_EQ(albumsFilterFromVariant(qml), (AlbumsFilter{.artists = TextSet::of({"A"}),
                                                        .limit = 10,
                                                        .sortOrder = SortMode::asc,
                                                        .year = 1999,
                                                        .without = AggregateExtractor::genres}));
  // An invalid variant reads as the default filter instead of failing.
  EXPECT_EQ(albumsFilterFromVariant(QVariant()), AlbumsFilter{});
}

namespace {
class FilteredAlbumsProviderTest : public CatalogueProvidersTest {};
}  // namespace

TEST_F(FilteredAlbumsProviderTest, EqualFiltersShareAMemberThatFollowsTheCatalogue) {
  AlbumsFilter f;
  f.genres = TextSet::of({"jazz"});
  AlbumsFilter same = f;
  // Two filters that are equal by value must lead to the same member, or each page with its own
  // copy of a filter would get a separate list.
  EXPECT_EQ(filteredAlbumsProvider(f), filteredAlbumsProvider(same));

  insertTrack("Blue Train", "Coltrane", "One", {}, MediaLocation::external,
              [](auto& c) { c.genre = QString("Jazz"); });
  insertTrack("Nevermind", "Nirvana", "Two");
  // The subscription is kept to the end of the test, so the member has a listener while the
  // catalogue changes.
  auto sub = container->listen(filteredAlbumsProvider(f), [](const auto&, const auto&) {});
  EXPECT_EQ(titles(await(container->readFuture(filteredAlbumsProvider(f))).toList()),
            QStringList{"Blue Train"});

  insertTrack("Giant Steps", "Coltrane", "Three", {}, MediaLocation::external,
              [](auto& c) { c.genre = QString("jazz"); });
  container->invalidate(tracksProvider);
  waitUntil([&] {
    const auto& v = container->read(filteredAlbumsProvider(f));
    // The older list may still be readable as data here, so the size is what shows that the new
    // track has arrived. The genre in lower case matches the same filter.
    return v.hasData() && v.value()->size() == 2;
  });
}

// A counted play under a sort it does not move patches the list: the played album is the
// only one made anew, every other one is the very album of the list before (a grid then
// tells which tiles changed by pointer, not by comparing thousands of albums).
TEST_F(FilteredAlbumsProviderTest, ACountedPlayMakesAnewOnlyThePlayedAlbumOfTheList) {
  // Added first but expected at index 1, because the list is sorted by album title in the default
  // descending order.
  const qint64 played = insertTrack("Bravo", "Band", "Two");
  insertTrack("Alpha", "Band", "One");
  insertTrack("Charlie", "Band", "Three");
  AlbumsFilter f;
  f.sortField = MusicSortField::album;
  auto sub = container->listen(filteredAlbumsProvider(f), [](const auto&, const auto&) {});
  // This value is kept so that its albums can still be compared once the provider holds a newer
  // list.
  const AlbumList before = await(container->readFuture(filteredAlbumsProvider(f)));
  ASSERT_EQ(titles(before.toList()), (QStringList{"Charlie", "Bravo", "Alpha"}));

  await(container->notifier(tracksProvider).incrementPlayCount(played));
  waitUntil([&] {
    const auto& v = container->read(filteredAlbumsProvider(f));
    // Ready data alone could still be the list from before the play, so the wait also asks for the
    // new count on Bravo.
    return v.hasData() && !v.isLoading() && v.value()->at(1).playCount == 1;
  });
  const AlbumList after = *container->read(filteredAlbumsProvider(f)).value();
  ASSERT_EQ(titles(after.toList()), (QStringList{"Charlie", "Bravo", "Alpha"}));
  // Compares identity, not content: an equal but needlessly copied Charlie or Alpha would fail.
  EXPECT_TRUE(after.sameAlbum(0, before, 0));
  EXPECT_FALSE(after.sameAlbum(1, before, 1));
  EXPECT_TRUE(after.sameAlbum(2, before, 2));
}

namespace {

// A catalogue that a test hands over value by value, as loads and counted plays do.
class HandedTracks : public Tracks {
 public:
  // Static because the provider's factory creates the notifier without arguments. It must be set
  // before tracksProvider is first read, since build() returns it.
  static inline TracksState first;
  QCoro::Task<TracksState> build(platform::Ref&) override { co_return first; }
  // Publishes the next catalogue directly, without running build() again.
  void hand(TracksState next) { setData(std::move(next)); }
};

TracksState withAlbumChanged(const TracksState& s, qsizetype index,
                             const std::function<void(Album&)>& change) {
  // The change is made on a copy, so the state passed in stays as it was. The tracks are carried
  // over unchanged and no longer agree with the altered album, which suits changes that concern
  // albums alone.
  Album album = s.albums.at(index);
  change(album);
  return TracksState{s.albums.withReplaced(album), s.tracksById};
}

}  // namespace

// A list patched in place after a change must be the list a fresh sort gives, for small
// catalogues (made on the UI thread) and big ones (made on a worker).
TEST(FilteredAlbumsProvider, EveryChangeGivesTheListThatAFreshSortGives) {
  for (const int count : {40, 2400}) {
    SCOPED_TRACE(count);
    std::vector<AlbumSpec> specs;
    for (int i = 0; i < count; ++i) {
      // The short cycles create many ties, so the order among equals is tested too. Albums 1 and
      // 61, for example, share the year 1951, the play count 1 and the genre Jazz.
      specs.push_back({QStringLiteral("Album %1").arg(i), QStringLiteral("Artist %1").arg(i % 7),
                       1950 + i % 60, [i](Track& t) {
                         t.playCount = i % 5;
                         t.genre = i % 2 ? QStringLiteral("Jazz") : QStringLiteral("Rock");
                       }});
    }
    HandedTracks::first = catalogueOf(specs);
    platform::ProviderContainer container({platform::overrideWith(
        tracksProvider,
        std::make_shared<const platform::AsyncNotifierProvider<Tracks>>(
            "tracksProvider", false, [] { return std::make_unique<HandedTracks>(); }))});
    // The cast holds because the override above makes the container create a HandedTracks for this
    // provider.
    auto& notifier = static_cast<HandedTracks&>(container.notifier(tracksProvider));
    // The first build must be finished before values are handed over, so that it cannot replace
    // one of them later.
    await(container.readFuture(tracksProvider));

    std::vector<AlbumsFilter> filters;
    for (const MusicSortField field :
         {MusicSortField::lastAdded, MusicSortField::lastPlayed, MusicSortField::mostPlayed,
          MusicSortField::rating, MusicSortField::album, MusicSortField::year}) {
      for (const SortMode mode : {SortMode::asc, SortMode::desc}) {
        // Six fields in two directions give twelve filters. Their limit of 30 is below both
        // catalogue sizes, so a change can push albums into or out of a list.
        filters.push_back(AlbumsFilter{.limit = 30, .sortOrder = mode, .sortField = field});
      }
    }
    // Without a limit, a play can move an album within the list but cannot push another one out.
    filters.push_back(AlbumsFilter{.sortField = MusicSortField::mostPlayed});
    filters.push_back(AlbumsFilter{
        .genres = TextSet::of({"jazz"}), .limit = 10, .sortField = MusicSortField::rating});
    // Holding the subscriptions keeps the lists watched through the changes below.
    std::vector<platform::Subscription> watching;
    for (const AlbumsFilter& f : filters)
      watching.push_back(
          container.listen(filteredAlbumsProvider(f), [](const auto&, const auto&) {}));

    const auto expectFresh = [&](const char* step) {
      SCOPED_TRACE(step);
      const AlbumMap albums = container.read(tracksProvider).value()->albums;
      for (const AlbumsFilter& f : filters) {
        // The reference is sorted anew from the catalogue as it is now, independently of whatever
        // the provider did to its own list.
        const QList<Album> wanted = filterAndSortAlbums(albums, f);
        waitUntil([&] {
          const auto& v = container.read(filteredAlbumsProvider(f));
          // Whole albums are compared, not just titles, so a list in the right order with an
          // outdated play count does not pass.
          return v.hasData() && !v.isLoading() && v.value()->toList() == wanted;
        });
      }
    };
    expectFresh("first load");
    const QDateTime now = QDateTime::currentDateTime();
    // Read at the moment a change runs, so each change builds on the one before it.
    const auto current = [&] { return *container.read(tracksProvider).value(); };
    // The album at count / 2 starts with 0 plays, as 20 and 1200 both divide by 5. Adding 9 lifts
    // it above the highest starting count of 4, and the second play makes it 10. The last change
    // builds the catalogue again from specs and so undoes the earlier ones together.
    const std::vector<std::pair<const char*, std::function<TracksState()>>> changes = {
        {"a play of an album outside every list",
         [&] {
           return withAlbumChanged(current(), count / 2, [&](Album& a) {
             a.playCount += 9;
             a.lastPlayed = now;
           });
         }},
        {"a second play of the same album",
         [&] {
           return withAlbumChanged(current(), count / 2, [&](Album& a) { a.playCount += 1; });
         }},
        {"a rating",
         [&] { return withAlbumChanged(current(), 3, [](Album& a) { a.rating = 5; }); }},
        {"a rating taken back",
         [&] { return withAlbumChanged(current(), 3, [](Album& a) { a.rating.reset(); }); }},
        {"a genre that leaves a filter",
         [&] {
           // Album 1 is odd and therefore Jazz, so clearing its genres takes it out of reach of
           // the jazz filter.
           return withAlbumChanged(current(), 1, [](Album& a) { a.genres = CaseInsensitiveSet(); });
         }},
        {"a new load", [&] { return catalogueOf(specs); }},
    };
    for (const auto& [step, next] : changes) {
      // Each change is made and checked before the next one is computed, so a failure names the
      // step that caused it.
      notifier.hand(next());
      expectFresh(step);
    }
  }
}
