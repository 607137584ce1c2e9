#include <gtest/gtest.h>

#include <QStringList>

#include "providers/tracks_table/tracks_table_search.h"

using namespace sorvella;

// A catalogue big enough to be searched in parts on several threads finds, for every query,
// exactly the tracks whose own texts hold it: also at the tracks where one part ends and the
// next begins, and for the first and the last track; whether its texts were appended to one
// buffer or made in runs of tracks of their own (uneven, one of them empty) and joined, whose
// ends fall elsewhere than the search's parts.
TEST(TrackSearchTexts, ABigCatalogueSearchedInPartsFindsWhatEachTrackHolds) {
  const QStringList words = {"river", "night", "édith", "the who", "mile", "a", "zz", "ever"};
  constexpr int kTracks = 140000;
  const auto appendTrack = [&](TrackSearchTexts& texts, int t) {
    // Rare texts at the first and last track and around every quarter, where parts may meet.
    const bool edge = t == 0 || t == kTracks - 1 || (t % (kTracks / 4)) <= 1 ||
                      (kTracks / 4) - (t % (kTracks / 4)) <= 1;
    texts.append(words[t % 8] + " " + words[(t / 8) % 8], edge ? "edge" : words[(t / 64) % 8],
                 words[(t * 3) % 8] + QString::number(t % 1000));
  };
  struct Case {
    const char* name;
    std::vector<int> runEnds;  // the tracks where runs end, the last one kTracks
  };
  const std::vector<Case> cases = {
      {"one buffer", {kTracks}},
      {"joined runs", {1, 1000, 35001, 35001, 70000, 104999, kTracks}},
  };
  const QStringList queries = {"edge", "river", "ever", "r n", "zz zz",
                               "999",  "é",     "xyz",  "a",   QString(QChar(u'\0'))};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TrackSearchTexts> runs;
    int from = 0;
    for (int end : c.runEnds) {
      TrackSearchTexts& run = runs.emplace_back();
      run.reserve(size_t(end - from), size_t(end - from) * 24);
      for (int t = from; t < end; ++t) appendTrack(run, t);
      from = end;
    }
    const TrackSearchTexts texts =
        runs.size() == 1 ? std::move(runs.front()) : TrackSearchTexts::joined(std::move(runs));
    ASSERT_EQ(texts.size(), kTracks);
    EXPECT_EQ(texts.field(35001, 1).toString(), "edge");
    EXPECT_EQ(texts.field(kTracks - 1, 2).toString(),
              words[((kTracks - 1) * 3) % 8] + QString::number((kTracks - 1) % 1000));
    for (const QString& q : queries) {
      SCOPED_TRACE(q.toStdString());
      std::vector<unsigned char> hits;
      ASSERT_TRUE(texts.markMatches(q, hits));
      ASSERT_EQ(hits.size(), size_t(kTracks));
      int wrong = 0;
      for (int t = 0; t < kTracks; ++t) {
        if (bool(hits[size_t(t)]) != texts.matches(t, q) && ++wrong <= 5)
          ADD_FAILURE() << "track " << t;
      }
      EXPECT_EQ(wrong, 0);
    }
    std::atomic<bool> cancelled{true};
    std::vector<unsigned char> hits;
    EXPECT_FALSE(texts.markMatches(QStringLiteral("river"), hits, &cancelled));
  }
}
