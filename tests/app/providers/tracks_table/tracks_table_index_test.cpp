#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <variant>

#include "providers/tracks_table/tracks_table_index.h"
#include "tests/app/features/tracks_table/track_samples.h"

using namespace sorvella;
using sorvella::test::makeTrack;
using C = TrackTableColumn;

namespace {

QList<qint64> rowIds(const TracksTableIndex& index, const QString& search,
                     const QList<TrackTableColumnSort>& sort) {
  QList<qint64> ids;
  const TracksTableIndex::Rows rows = index.rows(search, sort);
  for (int i : *rows) ids << index.track(i).id;
  return ids;
}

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
  const std::vector<Case> cases = {
      {"", {1, 2, 3, 4, 5}},
      {"beat", {1}},
      {"BEAT", {1}},
      {"nico", {3}},     // the artist of a track
                         // that has an album
                         // artist is not searched
      {" ", {1, 3, 5}},  // not trimmed: a blank must match a blank
      {"help!", {1}},
      {"FAIR", {3}},
      {"john", {}},
      {"nospace", {4}},
      {"zzz", {}},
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
  const std::vector<Case> cases = {
      {"no keys keep catalogue order", {}, {1, 2, 3, 4, 5, 6}},
      // "the who" among the t's, before "tina"; Édith next to edith (ties in catalogue order)
      {"artist asc", {{C::artist, SortMode::asc}}, {4, 1, 3, 6, 2, 5}},
      {"artist desc", {{C::artist, SortMode::desc}}, {5, 2, 1, 3, 6, 4}},
      {"artist asc, year desc",
       {{C::artist, SortMode::asc}, {C::year, SortMode::desc}},
       {4, 3, 1, 6, 2, 5}},
      // ties by album: A, C, D
      {"disc asc: absent first", {{C::discNumber, SortMode::asc}}, {5, 3, 6, 2, 4, 1}},
      // "a" and "A" tie, as do "B" and "b": then the disc number decides, absent first
      {"album asc is case-insensitive", {{C::album, SortMode::asc}}, {5, 2, 4, 1, 3, 6}},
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

// Rows equal on every sort key read album by album, by disc and track number, then by path,
// not in the order the scan happened to store them.
TEST(TracksTableIndex, RowsEqualOnEveryKeyFollowAlbumDiscTrackAndPath) {
  struct Spec {
    qint64 id;
    const char* album;
    std::optional<qint64> disc, number;
    const char* path;
  };
  const std::vector<Spec> specs = {
      {1, "Zebra", 1, 2, "z/2.flac"},
      {2, "Alpha", 2, 1, "a/3.flac"},
      {3, "Alpha", 1, 2, "a/2.flac"},
      {4, "Zebra", 1, 1, "z/1.flac"},
      {5, "Alpha", 1, 1, "a/1.flac"},
      {6, "Alpha", 1, 1, "a/0.flac"},
      {7, "Alpha", std::nullopt, std::nullopt, "a/x.flac"},
  };
  QList<Track> tracks;
  for (const auto& sp : specs) {
    Track t = makeTrack({.id = sp.id, .artist = "Same", .album = sp.album, .discNumber = sp.disc});
    t.trackNumber = sp.number;
    t.path = sp.path;
    tracks << t;
  }
  // One other artist first, so the ties sit among other rows.
  tracks.prepend(makeTrack({.id = 8, .artist = "Other", .album = "Beta"}));
  TracksTableIndex index(tracks);
  EXPECT_EQ(rowIds(index, "", {{C::artist, SortMode::asc}}),
            (QList<qint64>{8, 7, 6, 5, 3, 2, 4, 1}));
  // The tie order stays ascending under a descending key.
  EXPECT_EQ(rowIds(index, "", {{C::artist, SortMode::desc}}),
            (QList<qint64>{7, 6, 5, 3, 2, 4, 1, 8}));
}

TEST(TracksTableIndex, TextSortValuesCompareByCodeUnitsCaseKept) {
  QList<Track> tracks;
  const QStringList formats = {"mp3", "MP3", "flac", "Flac", "m4a"};
  for (int i = 0; i < formats.size(); ++i) {
    Track t = makeTrack({.id = i + 1, .artist = "a"});
    t.format = formats[i];
    t.path = "dir/sub/" + formats[i] + ".x";
    tracks << t;
  }
  TracksTableIndex index(tracks);
  const QList<qint64> expected = {4, 2, 3, 5, 1};  // Flac MP3 flac m4a mp3
  EXPECT_EQ(rowIds(index, "", {{C::format, SortMode::asc}}), expected);
  EXPECT_EQ(rowIds(index, "", {{C::filename, SortMode::asc}}), expected);
  EXPECT_EQ(TracksTableIndex::fileNameOf("a/b/c.flac"), "c.flac");
  EXPECT_EQ(TracksTableIndex::fileNameOf("c.flac"), "c.flac");
}

TEST(TracksTableIndex, NumericColumnsWithAbsentValuesAndOddDurations) {
  QList<Track> tracks;
  const std::vector<std::optional<double>> durations = {3.5, std::nullopt, -1.0, NAN, 1.25};
  for (size_t i = 0; i < durations.size(); ++i) {
    Track t = makeTrack({.id = qint64(i) + 1, .artist = "a"});
    t.duration = durations[i];
    t.rating = i % 2 ? std::optional<qint64>(255) : std::nullopt;
    tracks << t;
  }
  TracksTableIndex index(tracks);
  // A NaN duration is no duration (as SQLite stores it): it sorts with the absent one.
  EXPECT_EQ(rowIds(index, "", {{C::duration, SortMode::asc}}), (QList<qint64>{3, 2, 4, 5, 1}));
  EXPECT_EQ(rowIds(index, "", {{C::rating, SortMode::desc}, {C::duration, SortMode::desc}}),
            (QList<qint64>{2, 4, 1, 5, 3}));
}

// A catalogue value that replaced rows of the same load (a play, a rating) gets an index patched
// from the one before: it must list, search and sort as an index made anew does, say which
// tracks changed, and whether rows of the older index keep their order under a sort.
TEST(TracksTableIndex, APatchedIndexSortsAsAFreshOneAndTellsWhatChanged) {
  std::vector<Track> loaded;
  for (int i = 1; i <= 8; ++i) {
    Track t = makeTrack({.id = i, .artist = QStringLiteral("Artist %1").arg(9 - i)});
    t.playCount = i % 3;
    t.rating = i % 2 ? std::optional<qint64>(102) : std::nullopt;
    loaded.push_back(t);
  }
  const TrackMap base = TrackMap::of(loaded);
  auto first = std::make_shared<const TracksTableIndex>(base);
  const QList<TrackTableColumnSort> byArtist = {{C::artist, SortMode::asc}};
  const QList<TrackTableColumnSort> byPlays = {{C::mostPlayed, SortMode::desc}};
  const QList<TrackTableColumnSort> byRating = {{C::rating, SortMode::asc},
                                                {C::title, SortMode::desc}};
  // Rank tables the older index has made are shared, so they must be made before the patch.
  for (const auto& sort : {byArtist, byPlays, byRating}) first->rows(QString(), sort);

  const auto changed = [&](qint64 id, const std::function<void(Track&)>& change) {
    Track t = *base.find(id);
    change(t);
    return t;
  };
  struct Case {
    const char* name;
    std::vector<Track> replaced;
    bool patched;
    std::vector<int> changedPositions;
    bool keepsArtistOrder, keepsPlayOrder, keepsRatingOrder;
  };
  const std::vector<Case> cases = {
      {"a play",
       {changed(4,
                [](Track& t) {
                  t.playCount += 5;
                  t.lastPlayed = QDateTime::fromSecsSinceEpoch(1800000000);
                })},
       true,
       {3},
       true,
       false,
       true},
      {"a rating of two tracks",
       {changed(2, [](Track& t) { t.rating = 255; }),
        changed(7, [](Track& t) { t.rating.reset(); })},
       true,
       {1, 6},
       true,
       true,
       false},
      {"a replacement alike to the row", {changed(5, [](Track&) {})}, true, {}, true, true, true},
      {"a new title, which the search reads",
       {changed(3, [](Track& t) { t.title = "Another"; })},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrackMap now = base.withReplaced(c.replaced);
    const auto patched = TracksTableIndex::patched(first, now);
    ASSERT_EQ(bool(patched), c.patched);
    if (!patched) continue;
    EXPECT_EQ(patched->changedSince(first.get()), c.changedPositions);
    EXPECT_FALSE(patched->changedSince(patched.get())) << "only the index it was patched from";
    EXPECT_EQ(patched->keepsOrderOf(first.get(), byArtist), c.keepsArtistOrder);
    EXPECT_EQ(patched->keepsOrderOf(first.get(), byPlays), c.keepsPlayOrder);
    EXPECT_EQ(patched->keepsOrderOf(first.get(), byRating), c.keepsRatingOrder);
    const TracksTableIndex fresh(now);
    for (int i = 0; i < fresh.size(); ++i) EXPECT_EQ(patched->track(i), fresh.track(i)) << i;
    for (const auto& sort : {byArtist, byPlays, byRating}) {
      for (const QString& search : {QString(), QStringLiteral("artist 3")})
        EXPECT_EQ(rowIds(*patched, search, sort), rowIds(fresh, search, sort));
    }
    // A patch of the patch keeps counting from the index before it.
    const auto again = TracksTableIndex::patched(
        patched, now.withReplaced(changed(1, [](Track& t) { t.playCount = 40; })));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->changedSince(patched.get()), std::vector<int>{0});
    EXPECT_EQ(rowIds(*again, QString(), byPlays).front(), 1);
  }
  // Another load of the same rows is indexed anew.
  EXPECT_FALSE(TracksTableIndex::patched(first, TrackMap::of(loaded)));
}

namespace {

// The table's order as its definition reads, one comparison at a time: the sort keys in turn,
// then album, disc, track number and path ascending, then the catalogue order (the catalogue
// order alone when there are no keys).
using SortValue = std::variant<QString, double>;

SortValue sortValueOf(const Track& t, C column) {
  switch (column) {
    case C::filename:
      return TracksTableIndex::fileNameOf(t.path);
    case C::artist:
      return TracksTableIndex::artistSortValue(t);
    case C::album:
      return t.album.toLower();
    case C::title:
      return t.title.toLower();
    case C::format:
      return t.format;
    case C::genre:
      return t.genre.value_or(QString()).toLower();
    case C::label:
      return t.label.value_or(QString()).toLower();
    case C::comment:
      return t.comment.value_or(QString()).toLower();
    case C::discNumber:
      return double(t.discNumber.value_or(0));
    case C::trackNumber:
      return double(t.trackNumber.value_or(0));
    case C::year:
      return double(t.year.value_or(0));
    case C::rating:
      return double(t.rating.value_or(0));
    case C::lastModified:
      return double(t.lastModified.toMSecsSinceEpoch());
    case C::mostPlayed:
      return double(t.playCount);
    case C::bitrate:
      return double(t.bitrate);
    case C::sampleRate:
      return double(t.sampleRate);
    case C::duration:
      return t.duration.value_or(0.0);
  }
  return QString();
}

QList<qint64> referenceOrder(const QList<Track>& tracks, const QString& search,
                             const QList<TrackTableColumnSort>& sort) {
  std::vector<int> rows;
  const QString q = search.toLower();
  for (int i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    if (q.isEmpty() || t.albumArtist.value_or(t.artist).toLower().contains(q) ||
        t.album.toLower().contains(q) || t.title.toLower().contains(q))
      rows.push_back(i);
  }
  // Without keys the rows keep the catalogue's order.
  if (!sort.isEmpty())
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      const Track& ta = tracks[a];
      const Track& tb = tracks[b];
      for (const auto& key : sort) {
        const SortValue va = sortValueOf(ta, key.column);
        const SortValue vb = sortValueOf(tb, key.column);
        if (va != vb) return key.mode == SortMode::desc ? vb < va : va < vb;
      }
      for (C tie : {C::album, C::discNumber, C::trackNumber}) {
        const SortValue va = sortValueOf(ta, tie);
        const SortValue vb = sortValueOf(tb, tie);
        if (va != vb) return va < vb;
      }
      // The stored paths as the strings they are, by UTF-16 code unit.
      return ta.path.text() < tb.path.text();
    });
  QList<qint64> ids;
  for (int i : rows) ids << tracks[i].id;
  return ids;
}

// A catalogue whose texts repeat as a library's do, in differing case and accents, with
// absent values, and some tracks alike on album, disc, track number and path.
QList<Track> repetitiveCatalogue(int n) {
  std::mt19937 random(7);
  const auto pick = [&](const QStringList& from) { return from[int(random() % from.size())]; };
  const QStringList artists = {"Édith", "edith", "EDITH", "The Who", "the who", "ABBA", "Zoë", ""};
  const QStringList albums = {"Blue", "blue", "BLUE", "Álbum", "album", "Zed", ""};
  const QStringList titles = {"Song", "song", "Écho", "echo", "Intro", ""};
  const QStringList optional = {"", "Rock", "rock", "Röck", "Jazz", "jazz", "-"};
  QList<Track> tracks;
  for (int i = 1; i <= n; ++i) {
    Track t = makeTrack({.id = i, .artist = pick(artists), .album = pick(albums)});
    t.title = pick(titles);
    if (random() % 3 == 0) t.albumArtist = pick(artists);
    const auto maybe = [&](int range) {
      return random() % 4 == 0 ? std::nullopt : std::optional<qint64>(qint64(random() % range));
    };
    t.discNumber = maybe(3);
    t.trackNumber = maybe(4);
    t.year = maybe(5);
    t.rating = maybe(256);
    const auto text = [&]() {
      const QString v = pick(optional);
      return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    t.genre = text();
    t.label = text();
    t.comment = text();
    t.format = pick({"flac", "FLAC", "mp3", "m4a"});
    t.path = QStringLiteral("music/%1/%2.flac").arg(random() % 3).arg(random() % 40);
    t.playCount = qint64(random() % 4);
    t.bitrate = qint64(random() % 3) * 320;
    t.sampleRate = random() % 2 ? 44100 : 48000;
    t.duration = random() % 5 == 0 ? std::nullopt : std::optional<double>((random() % 7) * 0.5);
    t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(random() % 6));
    tracks << t;
  }
  return tracks;
}

// Texts that order differently by UTF-16 code unit than by code point or UTF-8 byte (characters
// above U+FFFF against those of U+E000 to U+FFFF), that change length when lower-cased, that
// differ in case or accents only, and empty ones; paths that differ in case only, whose folder
// is the start of another's, with such characters in folder or name; and many tracks alike on
// album, disc and track number, so that their paths decide.
QList<Track> oddCatalogue(int n) {
  std::mt19937 random(11);
  const auto pick = [&](const QStringList& from) { return from[int(random() % from.size())]; };
  const QString smile = QString::fromUcs4(U"😀");
  const QString clef = QString::fromUcs4(U"𝄞");
  const QString bang = QString(QChar(0xFF01));
  const QString own = QString(QChar(0xE000));
  const QStringList texts = {"",         "Blue",      "blue",       "BLUE",       "Édith",
                             "edith",    smile + "x", bang + "x",   own + "x",    clef,
                             "İstanbul", "istanbul",  "Straße",     "STRASSE",    "Zoë",
                             "zoe",      "ǅ",         smile + bang, bang + smile, "a" + own};
  const QStringList folders = {
      "m/", "m/a/", "m/A/", "m/a/b/", "m/" + smile + "/", "m/" + bang + "/", "m/" + own + "/", ""};
  const QStringList names = {
      "1.flac", "1.FLAC", smile + ".flac", bang + ".flac", own + ".flac", "b", "B", ""};
  QList<Track> tracks;
  for (int i = 1; i <= n; ++i) {
    Track t = makeTrack({.id = i, .artist = pick(texts), .album = pick(texts)});
    t.title = pick(texts);
    if (random() % 3 == 0) t.albumArtist = pick(texts);
    t.discNumber = random() % 3 == 0 ? std::nullopt : std::optional<qint64>(qint64(random() % 2));
    t.trackNumber = random() % 3 == 0 ? std::nullopt : std::optional<qint64>(qint64(random() % 3));
    t.year = qint64(1990 + random() % 3);
    t.genre = random() % 2 ? std::nullopt : std::optional<QString>(pick(texts));
    t.path = pick(folders) + pick(names);
    t.playCount = qint64(random() % 3);
    tracks << t;
  }
  return tracks;
}

std::vector<std::pair<QString, QList<TrackTableColumnSort>>> everyColumnAndSomeSearches() {
  std::vector<std::pair<QString, QList<TrackTableColumnSort>>> cases;
  for (C column : allTrackTableColumns()) {
    for (SortMode mode : {SortMode::asc, SortMode::desc})
      cases.push_back({QString(), {{column, mode}}});
  }
  cases.push_back({QString(), {}});
  cases.push_back({"e", {{C::genre, SortMode::desc}, {C::artist, SortMode::asc}}});
  cases.push_back(
      {"BLU",
       {{C::format, SortMode::asc}, {C::rating, SortMode::desc}, {C::label, SortMode::asc}}});
  cases.push_back({"é", {{C::title, SortMode::asc}, {C::comment, SortMode::desc}}});
  cases.push_back({QString::fromUcs4(U"😀"), {{C::artist, SortMode::asc}}});
  cases.push_back({QString(QChar(0xFF01)), {{C::album, SortMode::desc}}});
  cases.push_back({"i̇", {{C::title, SortMode::desc}, {C::year, SortMode::asc}}});
  return cases;
}

std::string described(const QString& search, const QList<TrackTableColumnSort>& sort) {
  QStringList keys;
  for (const auto& k : sort)
    keys << trackTableColumnName(k.column) + (k.mode == SortMode::desc ? " desc" : " asc");
  return ("search \"" + search + "\", sort " + keys.join(", ")).toStdString();
}

}  // namespace

// Every column as the only key in both directions, and a few key lists with a search, against
// the plain comparison of the sort values: ranks shared by equal texts, the counting passes and
// the album-disc-track-path tie order must give the same rows, whether the index was made on
// one thread or in runs side by side.
TEST(TracksTableIndex, OrderIsThePlainComparisonOfSortValues) {
  struct Case {
    const char* name;
    QList<Track> tracks;
    int parts;
  };
  const std::vector<Case> catalogues = {
      {"repetitive, one thread", repetitiveCatalogue(600), 1},
      {"repetitive, in runs", repetitiveCatalogue(600), 4},
      {"odd texts and paths, one thread", oddCatalogue(700), 1},
      {"odd texts and paths, in runs", oddCatalogue(700), 5},
  };
  for (const Case& c : catalogues) {
    SCOPED_TRACE(c.name);
    TracksTableIndex index(c.tracks, c.parts);
    for (const auto& [search, sort] : everyColumnAndSomeSearches()) {
      EXPECT_EQ(rowIds(index, search, sort), referenceOrder(c.tracks, search, sort))
          << described(search, sort);
    }
  }
}

// An index made in runs of tracks side by side (as many as a big catalogue is worth, or more
// runs than tracks, some of them empty) is the index made on one thread: the same texts found
// for every search, the same rank of every track in every column, the same tie order, the same
// rows; and so are the indexes patched from each after plays and a rating.
TEST(TracksTableIndex, MadeInRunsSideBySideItIsTheIndexMadeOnOneThread) {
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    std::vector<int> parts;
  };
  const QList<Track> odd = oddCatalogue(500);
  const QList<Track> repetitive = repetitiveCatalogue(300);
  const std::vector<Case> cases = {
      {"odd texts and paths", {odd.begin(), odd.end()}, {2, 3, 7, 8, 0}},
      {"repetitive", {repetitive.begin(), repetitive.end()}, {2, 6}},
      {"more runs than tracks", {odd.begin(), odd.begin() + 3}, {5}},
      {"no tracks", {}, {3}},
  };
  const QStringList queries = {"",
                               "e",
                               "blue",
                               "édith",
                               "i̇",
                               "strasse",
                               "straße",
                               QString::fromUcs4(U"😀"),
                               QString(QChar(0xFF01)),
                               QString(QChar(0xE000)),
                               "zz",
                               "track 1"};
  const auto played = [](TrackMap map, int play) {
    const qint64 id = 1 + (37 * play) % map.size();
    Track t = *map.find(id);
    t.playCount += 2;
    if (play == 2) t.rating = 255;
    return map.withReplaced(std::vector<Track>{t});
  };
  for (const Case& c : cases) {
    const TrackMap loaded = TrackMap::of(c.tracks);
    const auto serial = std::make_shared<const TracksTableIndex>(loaded, 1);
    for (int parts : c.parts) {
      SCOPED_TRACE(std::string(c.name) + ", runs " + std::to_string(parts));
      auto inRuns = std::make_shared<const TracksTableIndex>(loaded, parts);
      ASSERT_EQ(inRuns->size(), serial->size());
      for (const QString& q : queries) {
        for (int i = 0; i < serial->size(); ++i)
          ASSERT_EQ(inRuns->matches(i, q.toLower()), serial->matches(i, q.toLower())) << i;
        EXPECT_EQ(*inRuns->rows(q, {}), *serial->rows(q, {})) << q.toStdString();
      }
      for (C column : allTrackTableColumns())
        EXPECT_EQ(inRuns->ranks(column), serial->ranks(column))
            << trackTableColumnName(column).toStdString();
      EXPECT_EQ(inRuns->tieRanks(), serial->tieRanks());
      for (const auto& [search, sort] : everyColumnAndSomeSearches())
        EXPECT_EQ(*inRuns->rows(search, sort), *serial->rows(search, sort))
            << described(search, sort);
      if (c.tracks.empty()) continue;
      // Plays patch the index made in runs; each patch lists what a fresh index lists.
      TrackMap now = loaded;
      std::shared_ptr<const TracksTableIndex> index = inRuns;
      const QList<TrackTableColumnSort> byPlays = {{C::mostPlayed, SortMode::desc}};
      const QList<TrackTableColumnSort> byRating = {{C::rating, SortMode::asc},
                                                    {C::artist, SortMode::desc}};
      for (int play = 1; play <= 3; ++play) {
        now = played(now, play);
        auto patched = TracksTableIndex::patched(index, now);
        ASSERT_TRUE(patched);
        index = std::move(patched);
        const TracksTableIndex fresh(now, 1);
        for (const auto& sort : {byPlays, byRating, QList<TrackTableColumnSort>{}}) {
          for (const QString& q : {QString(), QStringLiteral("blue")})
            EXPECT_EQ(*index->rows(q, sort), *fresh.rows(q, sort)) << play;
        }
        EXPECT_EQ(index->tieRanks(), fresh.tieRanks());
      }
    }
  }
}

// Rows equal on every key and on album, disc and track number follow their paths by UTF-16
// code unit, as the paths' strings compare: a character above U+FFFF (a surrogate pair, from
// 0xD800) before one of U+E000 to U+FFFF, capitals before small letters, a folder that is the
// start of another's compared on by its name.
TEST(TracksTableIndex, TiedRowsFollowTheirPathsByUtf16CodeUnit) {
  const QString smile = QString::fromUcs4(U"😀");
  const QString bang = QString(QChar(0xFF01));
  const QString own = QString(QChar(0xE000));
  struct Case {
    const char* name;
    QStringList paths;  // of tracks 1, 2, ... in the expected order, then stored shuffled
  };
  const std::vector<Case> cases = {
      {"above U+FFFF before U+E000 to U+FFFF",
       {"m/" + smile + ".flac", "m/" + own + ".flac", "m/" + bang + ".flac"}},
      {"in the folder",
       {"m/" + smile + "/1.flac", "m/" + own + "/1.flac", "m/" + bang + "/0.flac"}},
      {"case only", {"m/A/1.flac", "m/B.flac", "m/a/1.flac", "m/b.flac"}},
      {"a folder the start of another's",
       {"m/a/b/z.flac", "m/a/c.flac", "m/a/é.flac", "m/a" + smile + "/x.flac"}},
      {"ASCII and wider names", {"m/e.flac", "m/f", "m/é", "m/" + smile}},
      {"no folder, empty", {"", "/x", "a", "a/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<Track> tracks;
    for (qsizetype i = 0; i < c.paths.size(); ++i) {
      Track t = makeTrack({.id = i + 1, .artist = "same", .album = "same", .discNumber = 1});
      t.path = c.paths[i];
      tracks << t;
    }
    std::reverse(tracks.begin(), tracks.end());
    std::rotate(tracks.begin(), tracks.begin() + 1, tracks.end());
    QList<qint64> expected;
    for (qsizetype i = 0; i < c.paths.size(); ++i) expected << i + 1;
    for (int parts : {1, 3}) {
      TracksTableIndex index(tracks, parts);
      EXPECT_EQ(rowIds(index, "", {{C::artist, SortMode::asc}}), expected) << parts;
    }
    EXPECT_EQ(referenceOrder(tracks, "", {{C::artist, SortMode::asc}}), expected);
  }
}

// The texts of a track are searched one by one: a query never matches across the end of one
// text and the start of the next, also when it holds the character that ends texts inside the
// index, and a text may hold that character itself.
TEST(TracksTableIndex, SearchNeverSpansTwoTexts) {
  const QChar nul(u'\0');
  const QList<Track> tracks = {
      makeTrack({.id = 1, .artist = "ab", .album = "cd", .title = "ef"}),
      makeTrack({.id = 2, .artist = "x", .album = QString("p") + nul + "q", .title = "y"}),
      makeTrack({.id = 3, .artist = "last", .album = "one", .title = "Ends Here"}),
  };
  TracksTableIndex index(tracks);
  struct Case {
    QString search;
    QList<qint64> expected;
  };
  const std::vector<Case> cases = {
      {"bc", {}},
      {"abcd", {}},
      {"b" + QString(nul) + "c", {}},
      {"p" + QString(nul) + "q", {2}},
      {QString(nul), {2}},
      {"ends here", {3}},  // the buffer's last text, to its last character
      {"ends here!", {}},  // runs past the end
      {"e", {1, 3}},
      {"f", {1}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(rowIds(index, tc.search, {}), tc.expected) << tc.search.toStdString();
  }
}

// A search narrows the rows of an earlier one whose text it contains, while someone still holds
// those rows; whatever the order of searches, each finds what a fresh index finds.
TEST(TracksTableIndex, NarrowedSearchesFindWhatAFreshSearchFinds) {
  const QStringList words = {"river", "rive",  "night", "the",   "Édith",
                             "riven", "light", "ever",  "RIVER", "drive"};
  QList<Track> tracks;
  for (int i = 0; i < 400; ++i) {
    tracks << makeTrack({.id = i + 1,
                         .artist = words[i % 10] + " " + words[(i / 10) % 10],
                         .album = words[(i * 7) % 10],
                         .title = words[(i * 3) % 10] + QString::number(i),
                         .year = 1950 + i % 60});
  }
  const QList<TrackTableColumnSort> byArtist = {{C::artist, SortMode::asc}};
  const QList<TrackTableColumnSort> byYear = {{C::year, SortMode::desc}};
  struct Step {
    const char* search;
    const QList<TrackTableColumnSort>* sort;
  };
  // Growing queries (a key typed), shrinking ones, a new word, a sort change between two
  // searches of which one contains the other, and a query in upper case.
  const std::vector<Step> steps = {
      {"r", &byArtist},     {"ri", &byArtist},     {"riv", &byArtist},     {"rive", &byArtist},
      {"river", &byArtist}, {"river ", &byArtist}, {"river n", &byArtist}, {"river", &byArtist},
      {"rive", &byYear},    {"river", &byYear},    {"RIVEN", &byYear},     {"e", &byYear},
      {"ev", &byYear},      {"", &byYear},         {"édith r", &byArtist}, {"dith", &byArtist},
  };
  TracksTableIndex index(tracks);
  std::vector<TracksTableIndex::Rows> held;  // as views keep the rows they show
  for (const Step& step : steps) {
    TracksTableIndex fresh(tracks);
    const TracksTableIndex::Rows rows = index.rows(step.search, *step.sort);
    EXPECT_EQ(*rows, *fresh.rows(step.search, *step.sort)) << step.search;
    held.push_back(rows);
  }
}

TEST(TracksTableIndex, ACancelledSearchGivesNoRows) {
  TracksTableIndex index(kSearchable);
  std::atomic<bool> cancelled{true};
  EXPECT_EQ(index.rows("nico", {}, &cancelled), nullptr);
  // The whole list is not a search: there is nothing to stop.
  ASSERT_NE(index.rows("", {}, &cancelled), nullptr);
  cancelled = false;
  EXPECT_EQ(rowIds(index, "nico", {}), (QList<qint64>{3}));
}

// Keys typed, then taken back one by one, then the field cleared, with plays counted in between
// that patch the index (one of them reordering the sort by plays): whatever earlier searches
// the index keeps, each text finds what a fresh index finds.
TEST(TracksTableIndex, TextsTypedAgainFindWhatAFreshSearchFinds) {
  const QStringList words = {"river", "rive", "night", "the", "Édith", "m", "mile", "ever"};
  std::vector<Track> loaded;
  for (int i = 0; i < 600; ++i) {
    loaded.push_back(makeTrack({.id = i + 1,
                                .artist = words[i % 8] + " " + words[(i / 8) % 8],
                                .album = words[(i * 5) % 8],
                                .title = words[(i * 3) % 8] + QString::number(i),
                                .year = 1950 + i % 60}));
  }
  const QList<TrackTableColumnSort> byArtist = {{C::artist, SortMode::asc}};
  const QList<TrackTableColumnSort> byPlays = {{C::mostPlayed, SortMode::desc}};
  TrackMap now = TrackMap::of(loaded);
  std::shared_ptr<const TracksTableIndex> index = std::make_shared<const TracksTableIndex>(now);
  struct Step {
    const char* text;
    const QList<TrackTableColumnSort>* sort;
    bool play = false;  // a play is counted before this step
  };
  const std::vector<Step> steps = {
      {"r", &byArtist},
      {"ri", &byArtist},
      {"riv", &byArtist},
      {"rive", &byArtist},
      {"river", &byArtist},
      {"river ", &byArtist},
      {"river m", &byArtist},
      {"river ", &byArtist},
      {"river", &byArtist, true},
      {"rive", &byArtist},
      {"riv", &byArtist},
      {"ri", &byArtist, true},
      {"r", &byArtist},
      {"", &byArtist},
      {"e", &byPlays},
      {"ev", &byPlays},
      {"e", &byPlays, true},
      {"ev", &byPlays},
      {"Édith", &byArtist},
      {"édith", &byArtist},
      {"ÉDITH M", &byArtist},
      {"no such text", &byArtist},
      {"", &byPlays},
  };
  int played = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    if (step.play) {
      Track t = *now.find(1 + 37 * ++played);
      t.playCount += 3;
      now = now.withReplaced(std::vector<Track>{t});
      auto patched = TracksTableIndex::patched(index, now);
      ASSERT_TRUE(patched);
      index = std::move(patched);
    }
    const TracksTableIndex fresh(now);
    const TracksTableIndex::Rows rows = index->rows(step.text, *step.sort);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, *fresh.rows(step.text, *step.sort));
  }
}

// A long day of plays, each patching the index of the one before: every track the index hands
// out is the catalogue's own value, as a fresh index of that catalogue has it, also once so many
// places were replaced that the index keeps one whole table of tracks again.
TEST(TracksTableIndex, PatchesOfPatchesHandOutTheCataloguesTracks) {
  std::vector<Track> loaded;
  for (int i = 1; i <= 3000; ++i)
    loaded.push_back(makeTrack({.id = i, .artist = QStringLiteral("Artist %1").arg(i % 97)}));
  TrackMap now = TrackMap::of(loaded);
  std::shared_ptr<const TracksTableIndex> index = std::make_shared<const TracksTableIndex>(now);
  const QList<TrackTableColumnSort> byPlays = {{C::mostPlayed, SortMode::desc}};
  std::mt19937 random(7);
  for (int play = 1; play <= 6000; ++play) {
    // Most tracks are played once or twice, some many times.
    const qint64 id = play % 3 == 0 ? 1 + qint64(random() % 50) : 1 + qint64(random() % 3000);
    Track t = *now.find(id);
    t.playCount += 1;
    now = now.withReplaced(std::vector<Track>{t});
    auto patched = TracksTableIndex::patched(index, now);
    ASSERT_TRUE(patched) << play;
    index = std::move(patched);
    if (play % 1500 != 0) continue;
    SCOPED_TRACE(play);
    const TracksTableIndex fresh(now);
    for (int i = 0; i < fresh.size(); ++i) ASSERT_EQ(&index->track(i), &fresh.track(i)) << i;
    EXPECT_EQ(*index->rows(QString(), byPlays), *fresh.rows(QString(), byPlays));
  }
}

// Numbers rank by value whether their range is small (ranked by a table over it) or wide (ranked
// by sorting), negative ones too, equal ones alike.
TEST(TracksTableIndex, NumbersRankByValueWhateverTheirRange) {
  struct Case {
    const char* name;
    std::vector<qint64> years;  // of tracks 1, 2, ...
    QList<qint64> ascending;    // ids; equal years in catalogue order
  };
  const std::vector<Case> cases = {
      {"small range", {3, -5, 0, 3, 7}, {2, 3, 1, 4, 5}},
      {"wide range", {70000, -5, 0, 3, -70000}, {5, 2, 3, 4, 1}},
      {"one value", {1999, 1999, 1999}, {1, 2, 3}},
      {"the widest",
       {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1, 0},
       {2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<Track> tracks;
    for (size_t i = 0; i < c.years.size(); ++i) {
      Track t = makeTrack({.id = qint64(i) + 1, .artist = "a", .title = "t"});
      t.year = c.years[i];
      tracks << t;
    }
    TracksTableIndex index(tracks);
    EXPECT_EQ(rowIds(index, "", {{C::year, SortMode::asc}, {C::filename, SortMode::asc}}),
              c.ascending);
  }
}
