#include <gtest/gtest.h>

#include "core/tagged_properties.h"
#include "providers/app_state_persistence.h"

using namespace sorvella;

namespace {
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
  EXPECT_EQ(p.allArtists.values(), QStringList{"Solti"});
  EXPECT_TRUE(p.artists.isEmpty());

  Track c = track(3, "Orchestra; Soloist");
  c.albumArtist = "Conductor";
  p = TaggedProperties::fromTracks(std::vector<Track>{c}, kDefaultSplitCharacters);
  EXPECT_EQ(p.allArtists.values(), (QStringList{"Orchestra", "Soloist", "Conductor"}));
  EXPECT_EQ(p.artists.values(), (QStringList{"Orchestra", "Soloist"}));
}

TEST(TaggedProperties, NoSplitCharactersKeepValuesWhole) {
  Track t = track(1, "A, B");
  t.genre = " Rock/Pop ";
  for (const std::optional<QString>& chars :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")}) {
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
  EXPECT_EQ(p.labels.values(), (QStringList{" Label ", ""}));
  EXPECT_EQ(p.works.values(), QStringList{"Symphony; No. 5"});
  EXPECT_EQ(p.years.values(), QStringList{"2001"});
  EXPECT_TRUE(p.composers.isEmpty());
}

TEST(TaggedProperties, MissingDiscAndTrackNumbersCountAsZero) {
  auto p = TaggedProperties::fromTracks(
      std::vector<Track>{track(1, "Disc two", 2, 1), track(2, "Disc one", 1, 5),
                         track(3, "No disc", {}, 9), track(4, "No number", 1, {})},
      kDefaultSplitCharacters);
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
      EXPECT_EQ(qHash(a), qHash(b)) << a.toString().toStdString();
    }
  }
  EXPECT_FALSE(TextSet::of({"Rock"}) == TextSet::of({"rock"}));

  // Albums of the same tracks whose tags differ only in letter case carry equal sets.
  Track upper = track(1, "Alice; Bob");
  Track lower = track(1, "alice; BOB");
  const auto p = TaggedProperties::fromTracks(std::vector<Track>{upper}, kDefaultSplitCharacters);
  const auto q = TaggedProperties::fromTracks(std::vector<Track>{lower}, kDefaultSplitCharacters);
  EXPECT_EQ(p.allArtists, q.allArtists);
  EXPECT_NE(p.allArtists.values(), q.allArtists.values());
}
