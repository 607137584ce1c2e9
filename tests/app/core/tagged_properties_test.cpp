/*
 * Checks how the tags of an album's tracks are gathered into sets of artists, genres, labels and
 * so on. Tracks are put in album order, multi-valued tags are split at the given characters, and
 * the first spelling met is the one a set shows, while comparison goes by the lower-cased text.
 * The last tests give many albums one shared TagTextCache and compare the outcome with a plain,
 * cache-free gathering written here. Since set equality ignores case and order, spellings are
 * compared through values().
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/tagged_properties.h"
#include "providers/app_state_persistence.h"

using namespace sorvella;

namespace {
// Builds a track with just the fields that decide album order; tests fill in other tags
// afterwards. Disc and number stay unset unless given, which is a case of its own in the ordering.
Track track(qint64 id, QString artist, std::optional<qint64> disc = {},
            std::optional<qint64> number = {}) {
  Track t;
  t.id = id;
  t.artist = std::move(artist);
  t.discNumber = disc;
  t.trackNumber = number;
  return t;
}
}  // namespace

TEST(TaggedProperties, ArtistSetsIgnoreLetterCaseAndKeepTheFirstSpelling) {
  Track first = track(1, "Alice & Bob", 1, 1);
  Track later = track(2, "alice", 1, 2);
  // The tracks are passed in backwards. fromTracks sorts them by disc and number, so track 1
  // supplies "Alice" and the "alice" of track 2 counts as a repeat.
  auto p = TaggedProperties::fromTracks(std::vector<Track>{later, first}, kDefaultSplitCharacters);
  EXPECT_EQ(p.artists.values(), (QStringList{"Alice", "Bob"}));  // gathered in album order
  EXPECT_TRUE(p.artists.contains("ALICE"));
  EXPECT_EQ(p.allArtists.values(), (QStringList{"Alice", "Bob"}));
}

TEST(TaggedProperties, AlbumArtistsAreLeftOutOfArtistsButKeptInAllArtists) {
  Track a = track(1, "Solti");
  a.albumArtist = "solti";
  Track b = track(2, "Solti");
  auto p = TaggedProperties::fromTracks(std::vector<Track>{a, b}, kDefaultSplitCharacters);
  EXPECT_EQ(p.albumArtists.values(), QStringList{"solti"});
  // Artist tags enter allArtists before album artists, so "Solti" wins over the album artist's
  // "solti". The exclusion from artists ignores case too, which leaves that set empty.
  EXPECT_EQ(p.allArtists.values(), QStringList{"Solti"});
  EXPECT_TRUE(p.artists.isEmpty());

  Track c = track(3, "Orchestra; Soloist");
  c.albumArtist = "Conductor";
  p = TaggedProperties::fromTracks(std::vector<Track>{c}, kDefaultSplitCharacters);
  // Album artists come last even though the same track carries both tags: the two split artists
  // first, then "Conductor".
  EXPECT_EQ(p.allArtists.values(), (QStringList{"Orchestra", "Soloist", "Conductor"}));
  EXPECT_EQ(p.artists.values(), (QStringList{"Orchestra", "Soloist"}));
}

TEST(TaggedProperties, NoSplitCharactersKeepValuesWhole) {
  Track t = track(1, "A, B");
  t.genre = " Rock/Pop ";
  for (const std::optional<QString>& chars :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
    // Unset, empty and blank characters must behave alike: no splitting, even at the comma or
    // slash that the default characters would split at.
    auto p = TaggedProperties::fromTracks(std::vector<Track>{t}, chars);
    EXPECT_EQ(p.artists.values(), QStringList{"A, B"});
    EXPECT_EQ(p.genres.values(), QStringList{"Rock/Pop"});  // trimmed all the same
  }
}

TEST(TaggedProperties, LabelsAndWorksAreTakenWholeYearsExactly) {
  Track a = track(1, "X", 1, 1);
  a.label = " Label ";
  a.work = "Symphony; No. 5";
  a.year = 2001;
  Track b = track(2, "X", 1, 2);
  b.label = "";
  b.year = 2001;
  Track c = track(3, "X", 1, 3);
  c.label = " LABEL ";
  auto p = TaggedProperties::fromTracks(std::vector<Track>{a, b, c}, kDefaultSplitCharacters);
  // Labels are neither trimmed nor split. The empty label is a member of its own, and " LABEL " is
  // dropped because it lower-cases to the same text as " Label ".
  EXPECT_EQ(p.labels.values(), (QStringList{" Label ", ""}));
  EXPECT_EQ(p.works.values(), QStringList{"Symphony; No. 5"});
  // Two tracks of the same year give one member, and the third track, which has no year, adds
  // nothing.
  EXPECT_EQ(p.years.values(), QStringList{"2001"});
  EXPECT_TRUE(p.composers.isEmpty());
}

TEST(TaggedProperties, MissingDiscAndTrackNumbersCountAsZero) {
  auto p = TaggedProperties::fromTracks(
      std::vector<Track>{track(1, "Disc two", 2, 1), track(2, "Disc one", 1, 5),
                         track(3, "No disc", {}, 9), track(4, "No number", 1, {})},
      kDefaultSplitCharacters);
  // With missing numbers read as zero the sort keys (disc, number) are (0, 9), (1, 0), (1, 5) and
  // (2, 1), which gives this order.
  EXPECT_EQ(p.artists.values(), (QStringList{"No disc", "No number", "Disc one", "Disc two"}));
}

// Case-insensitive sets are equal, and hash alike, when their members differ only in letter
// case or order; exact sets are not.
TEST(TaggedProperties, CaseInsensitiveSetsCompareByTheirLowerCasedMembers) {
  struct Case {
    QStringList a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {{"The Beatles", "Rock"}, {"the beatles", "ROCK"}, true},
      {{"Rock", "Pop"}, {"pop", "rock"}, true},
      {{"Rock"}, {"Rock", "Pop"}, false},
      {{"Beatles"}, {"The Beatles"}, false},
      {{}, {}, true},
  };
  for (const auto& tc : cases) {
    const auto a = CaseInsensitiveSet::of(tc.a), b = CaseInsensitiveSet::of(tc.b);
    EXPECT_EQ(a == b, tc.equal) << a.toString().toStdString() << " " << b.toString().toStdString();
    if (tc.equal) {
      // Equal sets have to hash alike or they would miss each other as keys of a hash table.
      // Unequal sets may collide, so nothing is asked of their hashes.
      EXPECT_EQ(qHash(a), qHash(b)) << a.toString().toStdString();
    }
  }
  // TextSet is the exact kind of set, where letter case tells members apart.
  EXPECT_FALSE(TextSet::of({"Rock"}) == TextSet::of({"rock"}));

  // Albums of the same tracks whose tags differ only in letter case carry equal sets.
  Track upper = track(1, "Alice; Bob");
  Track lower = track(1, "alice; BOB");
  const auto p = TaggedProperties::fromTracks(std::vector<Track>{upper}, kDefaultSplitCharacters);
  const auto q = TaggedProperties::fromTracks(std::vector<Track>{lower}, kDefaultSplitCharacters);
  EXPECT_EQ(p.allArtists, q.allArtists);
  // The sets compare equal above, yet each keeps the spelling of its own track, so equality alone
  // does not prove that the displayed texts match.
  EXPECT_NE(p.allArtists.values(), q.allArtists.values());
}

namespace {

// The sets of tracks in album order, worked out plainly from each track's own texts.
TaggedProperties plainlyGathered(const std::vector<Track>& ordered, const QString& splitChars) {
  // Uses the splitter directly and lower-cases every text afresh, so no result here depends on
  // TagTextCache. That is what makes it usable as the reference for the cached path.
  const TagSplitter splitter(splitChars);
  CaseInsensitiveSet::Builder artists, albumArtists, composers, genres, performers, labels, works;
  TextSet years;
  // A blank value splits into no parts and so adds nothing. Labels and works below bypass this, as
  // they are taken whole.
  auto split = [&splitter](CaseInsensitiveSet::Builder& into, const QString& value) {
    for (const QString& p : splitter.parts(value)) into.add(p, p.toLower());
  };
  for (const Track& t : ordered) {
    split(artists, t.artist);
    if (t.albumArtist) split(albumArtists, *t.albumArtist);
    if (t.composer) split(composers, *t.composer);
    if (t.genre) split(genres, *t.genre);
    if (t.performer) split(performers, *t.performer);
    if (t.label) labels.add(*t.label, t.label->toLower());
    if (t.work) works.add(*t.work, t.work->toLower());
    if (t.year) years.add(QString::number(*t.year));
  }
  TaggedProperties p;
  p.albumArtists = std::move(albumArtists).build();
  // The artist set has to be finished, and the album artists built, before the two can be told
  // apart. For artists "Shared Artist; Guest" with the album artist "guest", all receives "Shared
  // Artist" and "Guest", while only receives just "Shared Artist".
  const CaseInsensitiveSet a = std::move(artists).build();
  CaseInsensitiveSet::Builder all, only;
  for (const QString& v : a) {
    all.add(v, v.toLower());
    if (!p.albumArtists.contains(v)) only.add(v, v.toLower());
  }
  for (const QString& v : p.albumArtists) all.add(v, v.toLower());
  p.allArtists = std::move(all).build();
  p.artists = std::move(only).build();
  p.composers = std::move(composers).build();
  p.genres = std::move(genres).build();
  p.labels = std::move(labels).build();
  p.performers = std::move(performers).build();
  p.works = std::move(works).build();
  p.years = years;
  return p;
}

// Compares the lists of spellings in order, because operator== on the sets would accept another
// case or order. The lowered lists are checked as well, since a cache could return the right
// spelling with the wrong lower-cased text.
void expectSameSpellings(const TaggedProperties& got, const TaggedProperties& want,
                         const std::string& where) {
  EXPECT_EQ(got.albumArtists.values(), want.albumArtists.values()) << where;
  EXPECT_EQ(got.allArtists.values(), want.allArtists.values()) << where;
  EXPECT_EQ(got.artists.values(), want.artists.values()) << where;
  EXPECT_EQ(got.composers.values(), want.composers.values()) << where;
  EXPECT_EQ(got.genres.values(), want.genres.values()) << where;
  EXPECT_EQ(got.labels.values(), want.labels.values()) << where;
  EXPECT_EQ(got.performers.values(), want.performers.values()) << where;
  EXPECT_EQ(got.works.values(), want.works.values()) << where;
  EXPECT_EQ(got.years.values(), want.years.values()) << where;
  EXPECT_EQ(got.allArtists.lowered(), want.allArtists.lowered()) << where;
  EXPECT_EQ(got.genres.lowered(), want.genres.lowered()) << where;
  EXPECT_EQ(got.labels.lowered(), want.labels.lowered()) << where;
}

}  // namespace

// One cache serves a whole catalogue: texts shared between albums, equal texts in separate
// strings, strings over the same characters but of other lengths, cased and accented
// spellings, and enough distinct texts to outgrow the cache's first tables. Each album's sets
// are those its own tracks give.
TEST(TaggedProperties, ACacheSharedAcrossAlbumsGivesEachAlbumItsOwnSets) {
  const QString splitChars = kDefaultSplitCharacters;
  // Characters that several strings look at with different lengths: "Émile; Zoë" whole,
  // "Émile" alone, "É" alone.
  static const QChar raw[] = {QChar(0xC9), u'm', u'i', u'l', u'e',
                              u';',        u' ', u'Z', u'o', QChar(0xEB)};
  // fromRawData does not copy, so these three strings start at the same address and differ only in
  // length. A cache that looked at the address alone would confuse them. The array is static so
  // that it outlives every string over it.
  const QString whole = QString::fromRawData(raw, 10);
  const QString prefix = QString::fromRawData(raw, 5);
  const QString letter = QString::fromRawData(raw, 1);
  const QString shared = QStringLiteral("Shared Artist; Guest");
  // Building from pointer and length copies the characters, giving equal text at another address.
  const QString copyOfShared = QString(shared.constData(), shared.size());  // own characters

  struct Album {
    // Each function fills in the tags of one track; the track itself, with its id and number, is
    // made further down.
    std::vector<std::function<void(Track&)>> tracks;
  };
  auto t = [](auto f) { return std::function<void(Track&)>(f); };
  std::vector<Album> albums = {
      {{t([&](Track& x) {
          x.artist = whole;
          x.genre = "Rock; pop";
        }),
        t([&](Track& x) {
          x.artist = prefix;
          x.genre = "ROCK";
          x.year = 1999;
        })}},
      {{t([&](Track& x) {
          x.artist = letter;
          x.label = "éditions";
        }),
        t([&](Track& x) {
          x.artist = prefix;
          x.label = "ÉDITIONS";
          x.work = "Op. 1";
        })}},
      {{t([&](Track& x) {
          x.artist = shared;
          x.albumArtist = "guest";
        }),
        t([&](Track& x) {
          x.artist = copyOfShared;
          x.composer = "ÉMILE";
        })}},
      {{t([&](Track& x) {
          x.artist = copyOfShared;
          x.performer = whole;
        }),
        t([&](Track& x) {
          x.artist = shared;
          x.performer = letter;
          x.year = 2001;
        })}},
      {{t([&](Track& x) {
          x.artist = "";
          x.genre = "  ";
        }),
        t([&](Track& x) {
          x.artist = QString();
          x.genre = QString();
        })}},
  };
  // Many distinct texts, each album repeating some of the one before.
  for (int i = 0; i < 200; ++i) {
    // arg replaces both %1 markers, so album 3 gets "Artist 3; Band 3".
    const QString mine = QStringLiteral("Artist %1; Band %1").arg(i);
    // The upper-case form of the previous album's artist: album 3 uses "ARTIST 2", whose
    // lower-cased text equals that of "Artist 2" though the spelling differs. The first album
    // refers to "ARTIST -1", which no other album has.
    const QString before = QStringLiteral("ARTIST %1").arg(i - 1);
    albums.push_back({{t([=](Track& x) {
                         x.artist = mine;
                         x.genre = before;
                       }),
                       t([=](Track& x) {
                         x.artist = before;
                         x.label = mine;
                       })}});
  }

  std::vector<std::vector<Track>> made;
  for (const Album& a : albums) {
    std::vector<Track> tracks;
    for (size_t i = 0; i < a.tracks.size(); ++i) {
      // Numbers rise with the position and the disc is always 1, so each vector is already in
      // album order, as fromOrdered expects.
      Track x = track(qint64(tracks.size() + 1), {}, 1, qint64(i + 1));
      a.tracks[i](x);
      tracks.push_back(x);
    }
    made.push_back(std::move(tracks));
  }

  // Twice over with the same cache: the second round finds every text already there.
  TagTextCache cache{TagSplitter(splitChars)};
  for (int round = 0; round < 2; ++round) {
    for (size_t a = 0; a < made.size(); ++a) {
      // These pointers refer into made, which must not change while they are in use.
      std::vector<const Track*> ordered;
      for (const Track& x : made[a]) ordered.push_back(&x);
      const TaggedProperties got = TaggedProperties::fromOrdered(ordered, cache);
      expectSameSpellings(got, plainlyGathered(made[a], splitChars),
                          "round " + std::to_string(round) + ", album " + std::to_string(a));
    }
  }
}

// The cache's own answers for texts that share characters or are equal in other strings.
TEST(TaggedProperties, TheCacheTellsTextsApartByTheirCharactersNotTheirStorage) {
  static const QChar raw[] = {u'A', u'b', u';', u' ', u'C'};
  const QString whole = QString::fromRawData(raw, 5);
  const QString prefix = QString::fromRawData(raw, 2);
  const QString equal = QStringLiteral("Ab; C");
  TagTextCache cache{TagSplitter(kDefaultSplitCharacters)};
  struct Case {
    QString value;
    QStringList parts;
    QString lowered;
  };
  // The first texts come back at the end, after others over the same characters have been looked
  // up, so a stored answer that had been overwritten or mixed up would show.
  const std::vector<Case> cases = {
      {whole, {"Ab", "C"}, "ab; c"}, {prefix, {"Ab"}, "ab"}, {equal, {"Ab", "C"}, "ab; c"},
      {"ÀB", {"ÀB"}, "àb"},          {"", {}, ""},           {prefix, {"Ab"}, "ab"},
      {whole, {"Ab", "C"}, "ab; c"},
  };
  for (const Case& c : cases) {
    QStringList parts;
    for (const TagTextCache::Part& p : cache.partsOf(c.value)) {
      parts << p.text;
      EXPECT_EQ(p.lowered, p.text.toLower());
    }
    EXPECT_EQ(parts, c.parts) << c.value.toStdString();
    // loweredOf answers for the whole text, separators included: "Ab; C" gives "ab; c", although
    // its parts are "Ab" and "C".
    EXPECT_EQ(cache.loweredOf(c.value), c.lowered) << c.value.toStdString();
  }
}
