// The stored form of the home sections, and what each section picks out of a catalogue.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "features/home_screen/home_screen_section.h"
#include "providers/albums_query.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "tests/harness/log_capture.h"

using namespace sorvella;
using S = HomeScreenSection;

namespace {

// Renders entries as one line for comparison, "+" for enabled and "-" for disabled: an enabled
// topRated followed by a disabled collections reads "topRated+ collections-".
QString shown(const QList<HomeScreenSectionEntry>& entries) {
  QStringList items;
  for (const auto& e : entries) items << home_screen::nameOf(e.section) + (e.enabled ? "+" : "-");
  return items.join(' ');
}

// The eight strips are on and the two track lists off. The defaults put mostPlayedTracks before
// latestTracks, while sections added to a stored text come in the opposite order, so neither list
// can be derived from the other.
const QString kDefaults =
    "recentlyAdded+ recentlyPlayed+ recentlyReleased+ recentlyUpdated+ mostPlayed+ "
    "leastPlayed+ topRated+ collections+ mostPlayedTracks- latestTracks-";

// `stored` tells a null column from an empty text. Both give the default entries, but the empty
// text also counts as one malformed item, the empty string.
struct ParseCase {
  const char* what;
  std::optional<QString> stored;
  QString entries;
  QStringList malformed;
};

}  // namespace

// Recognised items keep their stored order, and the sections the text does not mention follow,
// switched off. When no item is recognised, the defaults are used instead. Names and the flag are
// compared exactly: "Collections" is an unknown name, and "TRUE" or "yes" reads as off. Repeats
// are dropped by name and flag together, so collections with both flags stays in twice and that
// list has eleven entries.
TEST(HomeScreenSectionsTest, StoredTextsParseAsTheirEntries) {
  // What follows when recentlyAdded is the only known item: the other nine sections, all off. The
  // leading blank lets it be joined directly to the first entry.
  const QString restAfterAdded =
      " recentlyPlayed- recentlyReleased- recentlyUpdated- mostPlayed- leastPlayed- topRated- "
      "collections- latestTracks- mostPlayedTracks-";
  const std::vector<ParseCase> cases{
      {"null", std::nullopt, kDefaults, {}},
      {"one item", "recentlyAdded|true", "recentlyAdded+" + restAfterAdded, {}},
      {"only unknown names", "nothing|true,Collections|true", kDefaults, {}},
      {"a flag other than true",
       "topRated|yes,collections|TRUE,mostPlayed|true",
       "topRated- collections- mostPlayed+ recentlyAdded- recentlyPlayed- recentlyReleased- "
       "recentlyUpdated- leastPlayed- latestTracks- mostPlayedTracks-",
       {}},
      {"a repeated item",
       "collections|true,collections|true",
       "collections+ recentlyAdded- recentlyPlayed- recentlyReleased- recentlyUpdated- "
       "mostPlayed- leastPlayed- topRated- latestTracks- mostPlayedTracks-",
       {}},
      {"one section with both flags",
       "collections|true,collections|false",
       "collections+ collections- recentlyAdded- recentlyPlayed- recentlyReleased- "
       "recentlyUpdated- mostPlayed- leastPlayed- topRated- latestTracks- mostPlayedTracks-",
       {}},
      {"blanks are part of the name", " recentlyAdded|true", kDefaults, {}},
      // Malformed items are dropped like unknown names; the rest still counts.
      {"the empty text", "", kDefaults, {""}},
      {"an item without a bar", "recentlyAdded", kDefaults, {"recentlyAdded"}},
      {"an item with two bars", "recentlyAdded|true|true", kDefaults, {"recentlyAdded|true|true"}},
      {"a trailing comma", "recentlyAdded|true,", "recentlyAdded+" + restAfterAdded, {""}},
      {"malformed among good items",
       "latestTracks|true,broken,recentlyAdded|false",
       "latestTracks+ recentlyAdded- recentlyPlayed- recentlyReleased- recentlyUpdated- "
       "mostPlayed- leastPlayed- topRated- collections- mostPlayedTracks-",
       {"broken"}},
  };
  for (const ParseCase& c : cases) {
    const home_screen::ParsedSections parsed = home_screen::parseSections(c.stored);
    EXPECT_EQ(shown(parsed.entries), c.entries) << c.what;
    EXPECT_EQ(parsed.malformed, c.malformed) << c.what;
  }
}

TEST(HomeScreenSectionsTest, WrittenEntriesParseBackUnchanged) {
  QList<HomeScreenSectionEntry> reversed;
  // Prepending turns the order round, and the modulo switches on every third section, so both the
  // order and the flags differ from the defaults.
  for (S s : home_screen::allSections()) reversed.prepend({int(s) % 3 == 0, s});
  for (const auto& entries : {home_screen::defaultSections(), reversed}) {
    const QString text = home_screen::sectionsToString(entries);
    // Ten entries make nine commas. Blanks must not be written, because the parser takes them as
    // part of the name and would not recognise the section.
    EXPECT_EQ(text.count(','), 9) << text.toStdString();
    EXPECT_FALSE(text.contains(' '));
    EXPECT_EQ(home_screen::parseSections(text).entries, entries) << text.toStdString();
  }
  // Writing a partial list adds nothing to it; only parsing fills in the absent sections.
  EXPECT_EQ(home_screen::sectionsToString({{true, S::topRated}, {false, S::latestTracks}}),
            "topRated|true,latestTracks|false");
}

TEST(HomeScreenSectionsTest, MalformedItemsAreLoggedOncePerStoredTextAndReader) {
  test::LogCapture log;
  home_screen::SectionsReader page;
  // Three reads of the same text log one line, the well-formed text logs none, and "a|b|c" logs
  // the second. The last read returns to the first text and stays silent, so a reader has to
  // remember more than the text it saw last.
  for (int i = 0; i < 3; ++i) page.sectionsFromString(QStringLiteral("x,topRated|true"));
  page.sectionsFromString(QStringLiteral("topRated|true"));
  page.sectionsFromString(QStringLiteral("topRated|true,a|b|c"));
  page.sectionsFromString(QStringLiteral("x,topRated|true"));
  const QStringList lines = log.errors();
  ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains("\"x\"")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("\"a|b|c\"")) << lines[1].toStdString();
  // Another reader (a page made later) says it again.
  home_screen::SectionsReader editor;
  editor.sectionsFromString(QStringLiteral("x,topRated|true"));
  EXPECT_EQ(log.errors().size(), 3);
}

// Ties the two spellings together: a section whose header is not its name split at the capitals,
// as in "mostPlayedTracks" to "Most Played Tracks", fails here.
TEST(HomeScreenSectionsTest, EditorTitlesAreTheHeadersInTitleCase) {
  for (S s : home_screen::allSections())
    EXPECT_EQ(home_screen::titleCase(home_screen::nameOf(s)), home_screen::header(s));
  EXPECT_EQ(home_screen::titleCase("mostPlayedTracks"), "Most Played Tracks");
}

namespace {

// A time a few seconds after a fixed moment. The tests use only the order of these times, so small
// offsets are enough and the current clock plays no part.
QDateTime at(int seconds) {
  return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, Qt::LocalTime);
}

// Builds a track whose title and path contain the id, so no two rows share a path. `more` runs
// last and can replace any value set here; year, play count, last play and rating keep the
// defaults of Track unless it sets them.
Track track(qint64 id, const QString& album, std::function<void(Track&)> more = {}) {
  Track t;
  t.id = id;
  t.album = album;
  t.artist = "Artist " + album;
  t.title = album + " " + QString::number(id);
  t.path = "/music/" + t.title.text() + ".flac";
  t.location = MediaLocation::external;
  t.format = "flac";
  t.createdAt = at(0);
  t.lastModified = at(0);
  if (more) more(t);
  return t;
}

QStringList titles(const QList<Album>& albums) {
  QStringList out;
  for (const Album& a : albums) out << a.title;
  return out;
}

}  // namespace

// Four albums of one track each, so an album's sort key is simply that of its track. The values
// are chosen to give every strip an order of its own: by creation time B 3, C 2, A 1, D 0, but by
// modification time A 5, C 3, D 2, B 1.
TEST(HomeScreenSectionsTest, AlbumStripsPickByTheirOwnSort) {
  std::vector<Track> rows{
      track(1, "A",
            [](Track& t) {
              t.year = 2001, t.createdAt = at(1), t.lastModified = at(5), t.playCount = 5;
              t.lastPlayed = at(10), t.rating = 255;
            }),
      track(2, "B",
            [](Track& t) {
              t.year = 2010, t.createdAt = at(3), t.lastModified = at(1), t.rating = 102;
            }),
      track(3, "C",
            [](Track& t) {
              t.year = 1995, t.createdAt = at(2), t.lastModified = at(3), t.playCount = 9;
              t.lastPlayed = at(5);
            }),
      track(4, "D",
            [](Track& t) {
              t.year = 2010, t.createdAt = at(0), t.lastModified = at(2), t.playCount = 5;
              t.lastPlayed = at(20), t.rating = 51;
            }),
  };
  const TracksState state = catalogue::buildCatalogue(rows, true, kDefaultSplitCharacters);
  // The ties are the delicate part. A and D both have 5 plays, and D (2010) comes before A (2001)
  // in mostPlayed and in leastPlayed alike: reversing the sort direction must not reverse the tie.
  const std::vector<std::pair<S, QStringList>> expected{
      {S::recentlyAdded, {"B", "C", "A", "D"}},
      {S::recentlyPlayed, {"D", "A", "C", "B"}},    // never played last
      {S::recentlyReleased, {"B", "D", "A", "C"}},  // equal years in catalogue order
      {S::recentlyUpdated, {"A", "C", "D", "B"}},
      {S::mostPlayed, {"C", "D", "A", "B"}},   // equal counts: the newer year first
      {S::leastPlayed, {"B", "D", "A", "C"}},  // the same tie, also ascending
      {S::topRated, {"A", "B", "D", "C"}},     // unrated as 0
  };
  for (const auto& [section, order] : expected) {
    const auto filter = home_screen::albumFilter(section);
    // The filter is optional, and the test has to stop here before the lines below dereference an
    // empty one.
    ASSERT_TRUE(filter);
    // With four albums the limit of 30 cuts nothing off here; the next test covers the cut itself.
    EXPECT_EQ(filter->limit, 30);
    EXPECT_EQ(titles(filterAndSortAlbums(state.albums, *filter)), order)
        << home_screen::nameOf(section).toStdString();
  }
  // These three are not album strips, so they have no album filter, and a caller has to check the
  // result before using it.
  for (S s : {S::collections, S::latestTracks, S::mostPlayedTracks})
    EXPECT_FALSE(home_screen::albumFilter(s));
}

// The strips select their first 30 albums instead of sorting all of them: the selection must
// give what sorting everything and cutting would, ties included.
TEST(HomeScreenSectionsTest, ALimitedListIsTheHeadOfTheWholeSortedList) {
  // The fixed seed produces the same rows on every run, so a failure can be repeated.
  QRandomGenerator random(7);
  std::vector<Track> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(track(i + 1, "Album " + QString::number(i), [&](Track& t) {
      // With 400 albums over five years, about 80 share each year. The cut at 30 therefore falls
      // inside a group of equal keys, where a selection that breaks ties differently would show.
      t.year = 1990 + random.bounded(5);  // many equal keys
      t.createdAt = at(random.bounded(20));
      t.lastModified = at(random.bounded(20));
      t.playCount = random.bounded(4);
      // About a third of the tracks were never played and about half have no rating, so absent
      // keys are compared too, next to ratings that are explicitly 0.
      if (random.bounded(3) > 0) t.lastPlayed = at(random.bounded(20));
      if (random.bounded(2) > 0) t.rating = 51 * random.bounded(6);
      t.artist = "Artist " + QString::number(random.bounded(30));
    }));
  }
  const TracksState state = catalogue::buildCatalogue(rows, true, kDefaultSplitCharacters);
  // Walks the enum by its numbers from album to year. A sort field placed outside that range would
  // not be tested.
  for (int field = int(MusicSortField::album); field <= int(MusicSortField::year); ++field) {
    for (SortMode mode : {SortMode::asc, SortMode::desc}) {
      AlbumsFilter all;
      all.sortField = MusicSortField(field);
      all.sortOrder = mode;
      // Copied from the unlimited filter, so the limit is the only difference between the two
      // results.
      AlbumsFilter limited = all;
      limited.limit = 30;
      // Album titles are unique in these rows, so comparing titles also reveals two tied albums
      // that changed places.
      EXPECT_EQ(titles(filterAndSortAlbums(state.albums, limited)),
                titles(filterAndSortAlbums(state.albums, all)).mid(0, 30))
          << toString(all.sortField).toStdString() << " " << nameOf(mode).toStdString();
    }
  }
}

TEST(HomeScreenSectionsTest, TrackListsTakeTheFirstTenOfTheirOrder) {
  std::vector<Track> rows;
  for (int i = 1; i <= 12; ++i) {
    rows.push_back(track(i, "Album", [i](Track& t) {
      // Tracks 5 and 10 share the time 100 and lead, the higher id first. The others follow from
      // 12 downwards, and the list is full at ten with track 3, which leaves out 2 and 1.
      t.createdAt = at(i % 5 == 0 ? 100 : i);  // 5 and 10 newest, 10 first by its id
      t.playCount = i <= 3 ? 4 - i : 0;        // 1: 3 plays, 2: 2, 3: 1, the rest none
    }));
  }
  const TracksState state = catalogue::buildCatalogue(rows, true, kDefaultSplitCharacters);
  using O = HomeScreenTracksSectionSortOrder;
  EXPECT_EQ(home_screen::sectionTrackIds(state.tracksById, O::latest),
            (QList<qint64>{10, 5, 12, 11, 9, 8, 7, 6, 4, 3}));
  // Tracks without plays are left out rather than used to fill the list up to ten, so only three
  // ids come back.
  EXPECT_EQ(home_screen::sectionTrackIds(state.tracksById, O::mostPlayed),
            (QList<qint64>{1, 2, 3}));
  EXPECT_TRUE(home_screen::sectionTrackIds(TrackMap(), O::latest).isEmpty());
}
