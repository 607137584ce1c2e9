/*
 * Fills a catalogue with track rows, reads the figures that libraryStatsProvider derives from them
 * and compares these with sums worked out by hand. Rows go in first through add(), then stats()
 * reads the provider through the container and waits for its future. The last test instead keeps a
 * listener on the provider, adds a row later and invalidates tracksProvider before it waits for
 * the new figures.
 */
#include "providers/library_stats.h"

#include <gtest/gtest.h>

#include "tests/app/providers/catalogue_fixture.h"

namespace sorvella::test {
namespace {

class LibraryStatsTest : public CatalogueProvidersTest {
 protected:
  // Numbers the tracks, so that titles and paths stay distinct within a test. GoogleTest builds a
  // new fixture object per test, so it starts again from 0.
  int added = 0;
  LibraryStats stats() { return await(container->readFuture(libraryStatsProvider)); }
  qint64 add(const QString& album, const QString& artist, const QString& format, qint64 bitrate,
             qint64 size, const std::function<void(TracksCompanion&)>& more = {}) {
    const int n = ++added;
    return insertTrack(album, artist, QStringLiteral("t%1").arg(n),
                       QStringLiteral("/music/%1.%2").arg(n).arg(format), MediaLocation::external,
                       [&](TracksCompanion& c) {
                         c.format = format;
                         c.bitrate = bitrate;
                         c.size = size;
                         // Runs last, so it can override the values set above. An empty
                         // std::function would throw if called, hence the check.
                         if (more) more(c);
                       });
  }
};

TEST_F(LibraryStatsTest, PerFormatFiguresInTheOrderFormatsFirstOccur) {
  add("One", "Ann", "mp3", 320, 3'000'000);
  add("One", "Ann", "flac", 1000, 20'000'000);
  add("Two", "Bob", "flac", 800, 30'000'000);
  add("Two", "Bob", "MP3", 128, 1'000'000);

  const LibraryStats s = stats();
  // Formats are compared with their letter case, so "mp3" and "MP3" stay two keys and four rows
  // give three.
  EXPECT_EQ(s.countByFormat.keys(), (QList<QString>{"mp3", "flac", "MP3"}));
  EXPECT_EQ(s.sizeByFormat.keys(), s.countByFormat.keys());
  EXPECT_EQ(s.bitrateByFormat.keys(), s.countByFormat.keys());
  EXPECT_EQ(s.countByFormat.value("flac"), 2);
  EXPECT_EQ(s.countByFormat.value("mp3"), 1);
  // (1000 + 800) / 2 = 900.
  EXPECT_DOUBLE_EQ(s.bitrateByFormat.value("flac"), 900);
  EXPECT_DOUBLE_EQ(s.bitrateByFormat.value("mp3"), 320);
  EXPECT_DOUBLE_EQ(s.bitrateByFormat.value("MP3"), 128);
  EXPECT_EQ(s.sizeByFormat.value("flac"), 50'000'000);
  EXPECT_EQ(s.totalSize, 54'000'000);
  EXPECT_EQ(s.totalCount, 4);
  EXPECT_EQ(s.countTracks, 4);
  // The mean is taken over tracks, 2248 / 4 = 562. Averaging the three format means would give
  // about 449.
  EXPECT_DOUBLE_EQ(s.totalBitrate, (320 + 1000 + 800 + 128) / 4.0);
}

TEST_F(LibraryStatsTest, TheMeanOverAllTracksIsNotRounded) {
  add("A", "X", "flac", 1000, 1);
  add("A", "X", "flac", 800, 1);
  add("B", "Y", "mp3", 320, 1);
  // 2120 / 3 = 706.67; a mean rounded to 707 would miss the tolerance.
  EXPECT_NEAR(stats().totalBitrate, 706.6667, 0.001);
}

// Names count once whatever their letter case, and album artists and track artists together.
TEST_F(LibraryStatsTest, CountsDistinctLowerCasedNamesOverAllAlbums) {
  add("One", "Alice", "flac", 1, 1, [](TracksCompanion& c) {
    c.genre = QString("Jazz");
    c.label = QString("Blue Note");
  });
  add("Two", "ALICE", "flac", 1, 1, [](TracksCompanion& c) {
    c.genre = QString("jazz");
    c.label = QString("Impulse!");
  });
  // Adds carol as track artist, while its album artist falls together with the alice already
  // counted.
  add("Three", "Carol", "flac", 1, 1, [](TracksCompanion& c) { c.albumArtist = QString("alice"); });
  add("Four", "Dave", "flac", 1, 1, [](TracksCompanion& c) { c.genre = QString("Rock"); });

  const LibraryStats s = stats();
  EXPECT_EQ(s.countAlbums, 4);
  EXPECT_EQ(s.countArtists, 3);  // alice, carol, dave
  EXPECT_EQ(s.countGenres, 2);
  EXPECT_EQ(s.countLabels, 2);
}

TEST_F(LibraryStatsTest, AnEmptyCatalogueGivesZeros) {
  const LibraryStats s = stats();
  EXPECT_EQ(s, LibraryStats{});
  // With no tracks the mean is 0, not the NaN of 0 / 0, which would equal nothing.
  EXPECT_EQ(s.totalBitrate, 0);
  EXPECT_EQ(s.countByFormat.size(), 0);
}

TEST_F(LibraryStatsTest, FollowsTheCatalogue) {
  add("One", "Ann", "mp3", 320, 10);
  // Declared before the subscription, so it outlives the listener that writes to it.
  std::optional<LibraryStats> last;
  const platform::Subscription watching = container->listen(
      libraryStatsProvider, [&](const auto&, const platform::AsyncValue<LibraryStats>& v) {
        if (v.hasData()) last = *v.value();
      });
  waitUntil([&] { return last && last->totalCount == 1; });
  add("Two", "Bob", "m4a", 256, 20);
  container->invalidate(tracksProvider);
  waitUntil([&] { return last && last->totalCount == 2; });
  EXPECT_EQ(last->countByFormat.keys(), (QList<QString>{"mp3", "m4a"}));
}

}  // namespace
}  // namespace sorvella::test
