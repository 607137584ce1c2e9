// Cancelling a scan while it lists or reads, starting one after a cancel, and a second start
// while one runs.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <optional>

#include "services/file_listing_service.h"
#include "tests/app/providers/scanning/scan_fixture.h"

namespace sorvella::test {
namespace {

// `files` files in the library folder, one more in a subfolder whose walk waits until
// `release`d, and a stored row whose file is gone.
class HeldListingTest : public ScanTest {
 protected:
  void holdListing(int files) {
    for (int i = 0; i < files; ++i) quickCopy("bare.mp3", QStringLiteral("music/%1.mp3").arg(i));
    later = dir.mkdir("music/later");
    copy("bare.mp3", "music/later/x.mp3");
    insertStored("/gone/a.flac");
    addLocation(music);
    listing_testing::setBeforeOpenFolder([this](const QString& folder) {
      if (folder == later) release.acquire();
    });
  }
  void TearDown() override {
    listing_testing::setBeforeOpenFolder({});
    release.release();  // a walk still held, when a test failed before letting it go
    ScanTest::TearDown();
  }
  // Starts a whole-library scan; `scanEnded` is set once it has ended.
  void startScan(bool full) {
    scanRun.emplace([](Scanning& s, bool full, bool* ended) -> QCoro::Task<void> {
      co_await s.scanAllFiles(full);
      *ended = true;
    }(scanning(), full, &scanEnded));
  }

  QString later;
  QSemaphore release;
  bool scanEnded = false;
  std::optional<QCoro::Task<void>> scanRun;
};

// Cancelled while the second folder waits to be walked, before any chunk could be counted (the
// listing's first group is 1,000 files): what was listed is counted, nothing is written and
// nothing deleted.
class HeldListingScanTest : public HeldListingTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool full() const { return GetParam(); }
};

TEST_P(HeldListingScanTest, CancellingBeforeAGroupIsListedWritesAndDeletesNothing) {
  {
    const bool full = this->full();
    holdListing(999);
    const auto states = recordStates();

    startScan(full);
    waitUntil([&] { return state().scanMessage == "Listing files..."; });
    drainEvents();
    scanning().cancelScan();
    release.release();
    waitUntil([&] { return scanEnded; });

    EXPECT_EQ(storedPaths(), QStringList{"/gone/a.flac"});
    const ScanState end = state();
    EXPECT_FALSE(end.isScanning);
    EXPECT_TRUE(end.scanCanceled);
    EXPECT_EQ(end.scanTotal, 0);
    EXPECT_EQ(end.scanMessage, "No music files found in your library.");
    EXPECT_FALSE(messagesOf(*states).contains("Scanning 900 files"));
  }
}

// Both scans write their chunks while they still list, but only chunks of files they have
// counted as listed (a group of 1,000). Cancelled while the listing waits, after the first
// thousand's chunks are written: they stay, the chunk read ahead from the files listed since
// (not counted, so dropped by the cancel) is not written, nothing is deleted, the counts and
// messages tell exactly what was written, and the catalogue reloads.
TEST_P(HeldListingScanTest, CancelledWhileListingKeepsOnlyTheCountedChunksItWrote) {
  {
    const bool full = this->full();
    holdListing(1150);
    const auto loads = countCatalogueLoads();
    const auto states = recordStates();
    const auto stored = [&] {
      return await(db->run([](platform::Connection& c) { return db::Tracks::count(c); }));
    };

    startScan(full);
    waitUntil([&] { return stored() == 1001; });  // the thousand counted, and the stale row
    drainEvents();
    EXPECT_EQ(state().scanMessage, "Listing 1,000 files...");
    scanning().cancelScan();
    release.release();
    waitUntil([&] { return scanEnded; });

    EXPECT_EQ(stored(), 1001);
    EXPECT_TRUE(row("/gone/a.flac").has_value());
    EXPECT_FALSE(row(later + "/x.mp3").has_value());
    const ScanState end = state();
    EXPECT_FALSE(end.isScanning);
    EXPECT_TRUE(end.scanCanceled);
    EXPECT_EQ(end.scanTotal, 1000);
    EXPECT_EQ(end.scanRemaining, 0);
    QStringList expected{"Listing files...", "Listing 1,000 files...", "Scanning files..."};
    for (int remaining = 900; remaining >= 0; remaining -= 100)
      expected << QStringLiteral("Scanning %1 files").arg(remaining);
    expected << "1,000 files scanned.";
    EXPECT_EQ(messagesOf(*states), expected);
    waitUntil([&] { return *loads == 1; });
  }
}

INSTANTIATE_TEST_SUITE_P(Scans, HeldListingScanTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Full" : "Quick"; });

// Cancelled when the first chunk is done: the chunks not yet handed to the database are
// skipped (the one handed over while the first was written may still be), the stale row stays,
// the end message still counts every listed file and the catalogue still reloads.
TEST_F(ScanTest, CancellingDuringTheReadingSkipsTheRemainingChunks) {
  for (int i = 0; i < 450; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  insertStored("/gone/a.flac");
  addLocation(music);
  const auto loads = countCatalogueLoads();
  bool cancelled = false;
  subscriptions.push_back(container->listen(scanningProvider, [&](const auto&, const ScanState& s) {
    if (!cancelled && s.scanMessage == "Scanning 350 files") {
      cancelled = true;
      scanning().cancelScan();
    }
  }));

  scanAll();

  EXPECT_TRUE(cancelled);
  const qint64 written = qint64(rows().size()) - 1;  // less the stale row
  EXPECT_TRUE(written == 100 || written == 200) << written;
  EXPECT_TRUE(row("/gone/a.flac").has_value());
  const ScanState end = state();
  EXPECT_EQ(end.scanRemaining, 450 - written);
  EXPECT_EQ(end.scanMessage, "450 files scanned.");
  EXPECT_TRUE(end.scanCanceled);
  waitUntil([&] { return *loads == 1; });

  // The next whole-library scan starts afresh.
  scanAll();
  EXPECT_FALSE(state().scanCanceled);
  EXPECT_EQ(rows().size(), 450u);
}

// Cancelled in the middle of its writes, a quick scan of a new folder leaves a catalogue of
// whole rows, each as a full scan stores it, within what it told as scanned; it deletes nothing,
// the catalogue reloads to what is stored, and the next scan completes the rest.
TEST_F(ScanTest, ACancelMidwayLeavesWholeRowsThatTheNextScanCompletes) {
  fillMixedLibrary(1500);
  insertStored("/gone/a.flac");
  addLocation(music);
  const auto loads = countCatalogueLoads();
  bool cancelled = false;
  subscriptions.push_back(container->listen(scanningProvider, [&](const auto&, const ScanState& s) {
    // Once a third of the files is told as scanned, wherever the one that fails lies.
    const bool toldChunks = s.scanTotal > 0 && s.scanMessage != "Scanning files..." &&
                            s.scanMessage.startsWith("Scanning ");
    if (!cancelled && toldChunks && s.scanRemaining <= 1001) {
      cancelled = true;
      scanning().cancelScan();
    }
  }));

  scanAll(false);

  ASSERT_TRUE(cancelled);
  const auto [expected, fullEnd] = fullScanElsewhere({music});
  ASSERT_EQ(expected.size(), 1500u);
  QHash<QString, QString> expectedByPath;
  for (const Track& t : expected) expectedByPath.insert(t.path, t.toString());
  const ScanState end = state();
  EXPECT_TRUE(end.scanCanceled);
  EXPECT_FALSE(end.isScanning);
  EXPECT_TRUE(row("/gone/a.flac").has_value());
  qint64 written = 0;
  for (const Track& t : comparable(rows())) {
    if (t.path == "/gone/a.flac") continue;
    ++written;
    EXPECT_EQ(t.toString(), expectedByPath.value(t.path)) << t.path.text().toStdString();
  }
  EXPECT_GE(written, 499);
  EXPECT_LT(written, 1500);
  // What it told as scanned is what it stored, and the file that failed to read.
  EXPECT_EQ(end.scanTotal - end.scanRemaining, written + end.errors.size());
  waitUntil([&] {
    const auto loaded = container->read(tracksProvider);
    return *loads >= 1 && loaded.hasData() &&
           qint64(loaded.value()->tracksById.size()) == written + 1;
  });

  scanAll(false);

  const std::vector<Track> stored = comparable(rows());
  ASSERT_EQ(stored.size(), expected.size());
  for (size_t i = 0; i < stored.size(); ++i)
    ASSERT_EQ(stored[i].toString(), expected[i].toString()) << "row " << i;
  EXPECT_FALSE(state().scanCanceled);
}

// "Scan" pressed after "Cancel Scan" while the cancelled scan still winds down: a new scan
// starts once the cancelled one has ended, and reads everything.
TEST_F(ScanTest, AStartAfterACancelScansOnceTheCancelledScanHasEnded) {
  for (int i = 0; i < 250; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  const auto states = recordStates();
  bool restarted = false;
  bool done = false;
  const auto run = [](Scanning& s, bool* finished) -> QCoro::Task<void> {
    co_await s.scanAllFiles();
    *finished = true;
  };
  std::optional<QCoro::Task<void>> second;
  subscriptions.push_back(container->listen(scanningProvider, [&](const auto&, const ScanState& s) {
    if (!restarted && s.scanMessage == "Scanning 150 files") {
      restarted = true;
      scanning().cancelScan();
      second.emplace(run(scanning(), &done));
    }
  }));

  scanAll();
  waitUntil([&] { return done; }, std::chrono::seconds(60));

  ASSERT_TRUE(restarted);
  EXPECT_EQ(messagesOf(*states).count("Listing files..."), 2);
  EXPECT_EQ(rows().size(), 250u);
  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_FALSE(end.scanCanceled);
  EXPECT_EQ(end.scanMessage, "250 files scanned.");
}

// Two starts together: one listing, one set of messages, both complete when it ends.
TEST_F(ScanTest, ASecondStartWhileAScanRunsJoinsIt) {
  copy("tagged.flac", "music/a.flac");
  addLocation(music);
  const auto states = recordStates();
  int finished = 0;
  const auto run = [](Scanning& s, bool full, int* count) -> QCoro::Task<void> {
    co_await s.scanAllFiles(full);
    ++*count;
  };
  auto first = run(scanning(), false, &finished);
  auto second = run(scanning(), true, &finished);
  waitUntil([&] { return finished == 2; });
  EXPECT_EQ(messagesOf(*states).count("Listing files..."), 1);
  EXPECT_EQ(messagesOf(*states).count("1 files scanned."), 1);
  EXPECT_EQ(rows().size(), 1u);

  // Once ended, a new start scans again.
  scanAll();
  EXPECT_EQ(messagesOf(*states).count("Listing files..."), 2);
}

}  // namespace
}  // namespace sorvella::test
