/*
 * Runs a quick scan over copied audio files, once per case, and checks what it did to the indexes
 * of the tracks table. The test seeds rows, copies files and arranges a cancellation or a failing
 * insert, and only then starts tracing statements and scans. The final state, the traced DROP and
 * CREATE counts, and the rows and indexes left in the catalogue are then compared with the case.
 */
#include "tests/app/providers/scanning/scan_fixture.h"

#include "tests/app/db/catalogue_fixture.h"

namespace sorvella::test {
namespace {

enum class End { done, cancelled, failed };
struct IndexCase {
  const char* name;
  int stored;  // rows for files that are not on disk
  int files;
  End end;
  // Whether the scan is expected to drop and recreate the indexes: 450 files against 0 rows do so,
  // 250 against 600 do not.
  bool rebuilt;
};
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanIndexesTest : public ScanTest, public ::testing::WithParamInterface<IndexCase> {};

}  // namespace

// A scan that writes more rows than the catalogue held builds the tracks' indexes once, at its
// end, rather than row by row; one that writes fewer keeps them up to date as it goes. However
// the scan ends (done, cancelled, failed), the catalogue it leaves has every index, and every
// index agrees with the rows.
TEST_P(ScanIndexesTest, TheScanLeavesTheTracksIndexesWholeHoweverItEnds) {
  const IndexCase& k = GetParam();
  await(db->run([&](platform::Connection& c) {
    std::vector<TracksCompanion> rows;
    for (int i = 0; i < k.stored; ++i) {
      TracksCompanion t;
      t.title = QStringLiteral("Stored");
      t.album = QStringLiteral("Album %1").arg(i % 7);
      t.artist = QStringLiteral("Artist");
      t.format = QStringLiteral("flac");
      t.path = QStringLiteral("/elsewhere/%1.flac").arg(i);
      t.location = MediaLocation::external;
      t.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000);
      rows.push_back(t);
    }
    if (!rows.empty()) db::Tracks::insertOrUpdateScanned(c, rows);
  }));
  for (int i = 0; i < k.files; ++i)
    quickCopy(i % 2 ? "tagged.flac" : "tagged_v24.mp3",
              QStringLiteral("music/%1/%2.%3").arg(i / 100).arg(i).arg(i % 2 ? "flac" : "mp3"));
  addLocation(music);
  // The first batch of 100 rows is committed; the second aborts once the table holds 150, and its
  // own 50 rows are rolled back with it, leaving 100.
  if (k.end == End::failed)
    execute(
        "CREATE TRIGGER full_disk BEFORE INSERT ON tracks WHEN (SELECT COUNT(*) FROM tracks) >= "
        "150 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  bool cancelled = false;
  if (k.end == End::cancelled)
    subscriptions.push_back(
        container->listen(scanningProvider, [&](const auto&, const ScanState& s) {
          // Waits until part of the total has been read, so that some rows are already written
          // when the scan is cancelled.
          if (!cancelled && s.scanTotal > 0 && s.scanRemaining < s.scanTotal) {
            // Set before the call, so a state published during cancelScan cannot cancel a second
            // time.
            cancelled = true;
            scanning().cancelScan();
          }
        }));
  // Tracing starts after the setup, or the trigger's own CREATE would be counted as an index
  // build.
  traceStatements();

  scanAll(false);

  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_EQ(end.scanCanceled, k.end == End::cancelled);
  EXPECT_EQ(end.scanMessage.startsWith("Error scanning files: "), k.end == End::failed);
  const size_t indexes = declaredTracksIndexes().size();
  EXPECT_EQ(trace->of("DROP").size(), k.rebuilt ? indexes : 0u);
  EXPECT_EQ(trace->of("CREATE").size(), k.rebuilt ? indexes : 0u);
  const auto [stored, check, written] = await(db->run([](platform::Connection& c) {
    qint64 n = 0;
    // Leaves out the seeded rows, so the count covers only files the scan stored.
    c.query("SELECT COUNT(*) FROM tracks WHERE path NOT LIKE '/elsewhere/%'", {},
            [&](const platform::Statement& s) { n = s.intAt(0); });
    return std::tuple{storedTracksIndexes(c), integrityCheck(c), n};
  }));
  EXPECT_EQ(stored, declaredTracksIndexes());
  EXPECT_EQ(check, "ok");
  switch (k.end) {
    case End::done:
      EXPECT_EQ(written, k.files);
      break;
    case End::cancelled:
      // The exact count depends on when the cancellation takes effect, so only its bounds are
      // checked.
      EXPECT_GT(written, 0);
      EXPECT_LT(written, k.files);
      break;
    case End::failed:
      EXPECT_EQ(written, 100);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ScanIndexesTest,
    ::testing::Values(IndexCase{"newFolderIntoAnEmptyCatalogue", 0, 450, End::done, true},
                      IndexCase{"newFolderIntoABiggerCatalogue", 600, 250, End::done, false},
                      IndexCase{"cancelledAfterItsFirstChunk", 0, 1500, End::cancelled, true},
                      IndexCase{"secondBatchFails", 0, 450, End::failed, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace sorvella::test
