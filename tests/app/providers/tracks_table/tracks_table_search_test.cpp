#include <gtest/gtest.h>

#include <QStringList>

#include "providers/tracks_table/tracks_table_search.h"

using namespace sorvella;

// A catalogue big enough to be searched in parts on several threads finds, for every query,
// exactly the tracks whose own texts hold it: also at the tracks where one part ends and the
// next begins, and for the first and the last track.
TEST(TrackSearchTexts, ABigCatalogueSearchedInPartsFindsWhatEachTrackHolds) {
  const QStringList words = {"river", "night", "édith", "the who", "mile", "a", "zz", "ever"};
  constexpr int kTracks = 140000;
  TrackSearchTexts texts;
  texts.reserve(kTracks, size_t(kTracks) * 24);
  for (int t = 0; t < kTracks; ++t) {
    // Rare texts at the first and last track and around every quarter, where parts may meet.
    const bool edge = t == 0 || t == kTracks - 1 || (t % (kTracks / 4)) <= 1 ||
                      (kTracks / 4) - (t % (kTracks / 4)) <= 1;
    texts.append(words[t % 8] + " " + words[(t / 8) % 8], edge ? "edge" : words[(t / 64) % 8],
                 words[(t * 3) % 8] + QString::number(t % 1000));
  }
  const QStringList queries = {"edge", "river", "ever", "r n", "zz zz",
                               "999",  "é",     "xyz",  "a",   QString(QChar(u'\0'))};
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
