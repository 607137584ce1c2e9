#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <ctime>
#include <optional>

#include "services/file_listing_service.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::test {
namespace {

const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'700'000'000);
const QString kTagged = QStringLiteral("Tagged Title");
const QString kUnicode = QString::fromUtf8("Ünïcödé 東京");

// Below 1,00,000 the grouping is the familiar one.
QString grouped(int n) {
  return n < 1000 ? QString::number(n)
                  : QStringLiteral("%1,%2").arg(n / 1000).arg(n % 1000, 3, 10, QChar(u'0'));
}

struct ModeCase {
  const char* name;
  bool full;
  // Titles after the rescan of the file rewritten under the same time and of the one rewritten
  // within the same whole second.
  QString sameTimeTitle;
  QString sameSecondTitle;
  QString chunkMessage;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class ScanModeTest : public ScanTest, public ::testing::WithParamInterface<ModeCase> {};

// Unchanged, changed, new and removed files: a quick scan reads only what is new or has another
// modification time (whole seconds compared), a full scan reads everything; both drop the rows
// of removed files and keep one row per path.
TEST_P(ScanModeTest, ReadsWhatTheModeAsksForAndDropsRemovedFiles) {
  const ModeCase& c = GetParam();
  const QString sameTime = copy("tagged.flac", "music/A/same-time.flac");
  const QString changed = copy("tagged_v24.mp3", "music/A/changed.mp3");
  const QString sameSecond = copy("tagged.flac", "music/B/same-second.flac");
  const QString removed = copy("tagged.m4a", "music/B/removed.m4a");
  for (const QString& p : {sameTime, changed, sameSecond, removed}) setModified(p, kT0);
  addLocation(music);
  scanAll(true);
  ASSERT_EQ(storedPaths(), (QStringList{changed, sameTime, removed, sameSecond}));
  const qint64 changedId = row(changed)->id;

  replaceKeepingTime(sameTime, QString::fromUtf8("Ünïcödé 東京.flac"));
  QFile::remove(changed);
  ASSERT_TRUE(QFile::copy(fixturePath(QString::fromUtf8("audio/Ünïcödé 東京.mp3")), changed));
  setModified(changed, kT0.addSecs(10));
  QFile::remove(sameSecond);
  ASSERT_TRUE(QFile::copy(fixturePath(QString::fromUtf8("audio/Ünïcödé 東京.flac")), sameSecond));
  setModified(sameSecond, kT0.addMSecs(600));
  QFile::remove(removed);
  const QString added = copy("tagged.m4a", "music/B/added.m4a");

  const auto states = recordStates();
  scanAll(c.full);

  EXPECT_EQ(storedPaths(), (QStringList{changed, sameTime, added, sameSecond}));
  EXPECT_EQ(row(sameTime)->title, c.sameTimeTitle);
  EXPECT_EQ(row(sameSecond)->title, c.sameSecondTitle);
  EXPECT_EQ(row(changed)->title, kUnicode);
  EXPECT_EQ(row(changed)->id, changedId);
  EXPECT_EQ(row(changed)->lastModified, kT0.addSecs(10));
  EXPECT_EQ(row(added)->title, kTagged);
  EXPECT_EQ(messagesOf(*states),
            (QStringList{"Listing files...", "Listing 4 files...", "Scanning files...",
                         c.chunkMessage, "4 files scanned."}));
  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_EQ(end.scanTotal, 4);
  EXPECT_TRUE(end.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanModeTest,
    ::testing::Values(ModeCase{"quick", false, kTagged, kTagged, "Scanning 2 files"},
                      ModeCase{"full", true, kUnicode, kUnicode, "Scanning 0 files"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanTest, AQuickScanRightAfterAFullScanReadsWritesAndReloadsNothing) {
  for (int i = 0; i < 5; ++i) copy("tagged.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  scanAll(true);
  const auto loads = countCatalogueLoads();
  QSignalSpy writes(&db->database(), &platform::Database::tablesUpdated);
  const auto states = recordStates();

  scanAll();

  EXPECT_EQ(writes.count(), 0);
  drainEvents();
  EXPECT_EQ(*loads, 0);
  EXPECT_EQ(messagesOf(*states), (QStringList{"Listing files...", "Listing 5 files...",
                                              "Scanning files...", "5 files scanned."}));
  EXPECT_EQ(state().scanRemaining, 5);
}

// Modification times compare as instants: a rescan of unchanged files reads none of them, in a
// time zone far from UTC, and in another zone than the rows were stored in once the catalogue
// is loaded there (as at the next start).
TEST_F(ScanTest, ARescanOfUnchangedFilesReadsNoTagsInAnyTimeZone) {
  const QByteArray zoneBefore = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  const auto setZone = [](const char* zone) {
    qputenv("TZ", zone);
    ::tzset();
  };
  const QString a = copy("tagged.flac", "music/a.flac");
  const QString b = copy("tagged_v24.mp3", "music/B/b.mp3");
  setModified(a, kT0);
  setModified(b, kT0.addSecs(3600));
  addLocation(music);
  setZone("XST-5:30");
  scanAll(true);
  ASSERT_EQ(rows().size(), 2u);
  // In place of each file, content no reader can take, its modification time kept: any read
  // would be a failure.
  for (const QString& path : {a, b}) {
    const QDateTime time = QFileInfo(path).lastModified();
    dir.writeFile(QDir(dir.path()).relativeFilePath(path), "not audio at all");
    setModified(path, time);
  }
  for (const char* zone : {"XST-5:30", "UTC0", "YST+9:45"}) {
    setZone(zone);
    container->invalidate(tracksProvider);
    const auto writes = countTrackWrites();
    scanAll();
    EXPECT_TRUE(state().errors.isEmpty()) << zone;
    EXPECT_EQ(*writes, 0) << zone;
    EXPECT_EQ(row(a)->title, kTagged) << zone;
    EXPECT_EQ(state().scanTotal, 2) << zone;
  }
  if (hadZone) {
    qputenv("TZ", zoneBefore);
  } else {
    qunsetenv("TZ");
  }
  ::tzset();
}

TEST_F(ScanTest, AFinishedScanWithWorkReloadsTheCatalogueOnce) {
  copy("tagged.flac", "music/a.flac");
  addLocation(music);
  const auto loads = countCatalogueLoads();
  scanAll();
  waitUntil([&] { return *loads >= 1; });
  drainEvents();
  EXPECT_EQ(*loads, 1);
  EXPECT_EQ(await(container->readFuture(tracksProvider)).tracksById.size(), 1);
}

// 2,345 files to read: 24 chunks (23 of 100, one of 45), each one batch write, the message
// updated after each; the listing reported per 1,000 files.
TEST_F(ScanTest, ReadsInChunksOfAHundredAndListsInGroupsOfAThousand) {
  for (int i = 0; i < 2345; ++i)
    quickCopy("bare.mp3", QStringLiteral("music/%1/%2.mp3").arg(i / 500).arg(i));
  addLocation(music);
  traceStatements();
  const auto states = recordStates();
  const auto writes = countTrackWrites();

  scanAll();

  QStringList expected{"Listing files...", "Listing 1,000 files...", "Listing 2,000 files...",
                       "Listing 2,345 files...", "Scanning files..."};
  for (int remaining = 2245; remaining >= 45; remaining -= 100)
    expected << QStringLiteral("Scanning %1 files").arg(grouped(remaining));
  expected << "Scanning 0 files"
           << "2,345 files scanned.";
  EXPECT_EQ(messagesOf(*states), expected);
  EXPECT_EQ(trace->of("BEGIN").size(), 24u);
  EXPECT_EQ(*writes, 24);
  EXPECT_EQ(rows().size(), 2345u);
  const ScanState end = state();
  EXPECT_EQ(end.scanTotal, 2345);
  EXPECT_EQ(end.scanRemaining, 0);
}

// 25,000 rows whose files are gone: three delete statements of 10,000, 10,000 and 5,000 paths.
TEST_F(ScanTest, StalePathsAreDeletedInBatchesOfTenThousand) {
  await(db->run([](platform::Connection& c) {
    c.transaction([&] {
      for (int i = 0; i < 25000; ++i) {
        c.execute(
            "INSERT INTO tracks (title, album, artist, format, path, location, last_modified) "
            "VALUES ('t', 'a', 'r', 'flac', ?, 1, 0)",
            {platform::SqlValue(QStringLiteral("/gone/%1.flac").arg(i))});
      }
    });
  }));
  addLocation(music);  // an empty folder
  const auto loads = countCatalogueLoads();
  traceStatements();

  scanAll();

  EXPECT_EQ(trace->of("DELETE"), (std::vector<int>{10000, 10000, 5000}));
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(state().scanMessage, "No music files found in your library.");
  EXPECT_EQ(state().scanTotal, 0);
  waitUntil([&] { return *loads == 1; });
}

TEST_F(ScanTest, WithoutAnyLibraryFolderEveryRowIsStale) {
  insertStored("/old/a.flac");
  scanAll();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(state().scanMessage, "No music files found in your library.");
}

TEST_F(ScanTest, AnEmptyLibraryWithAnEmptyCatalogueReloadsNothing) {
  addLocation(music);
  const auto loads = countCatalogueLoads();
  scanAll();
  drainEvents();
  EXPECT_EQ(*loads, 0);
  EXPECT_EQ(state().scanMessage, "No music files found in your library.");
}

TEST_F(ScanTest, ARescanKeepsRatingPlayCountFavouriteCommentAndLyrics) {
  const QString path = copy("tagged.flac", "music/a.flac");
  setModified(path, kT0);
  addLocation(music);
  scanAll(true);
  const Track before = *row(path);
  execute(
      "UPDATE tracks SET rating = 204, play_count = 7, favorite_at = 1600000000, last_played = "
      "1650000000, "
      "comment = 'mine', lyrics = 'la la' WHERE path = ?",
      {platform::SqlValue(path)});
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(fixturePath(QString::fromUtf8("audio/Ünïcödé 東京.flac")), path));
  setModified(path, kT0.addSecs(60));

  scanAll();

  const Track after = *row(path);
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.title, kUnicode);
  EXPECT_EQ(after.lastModified, kT0.addSecs(60));
  EXPECT_EQ(after.rating, 204);
  EXPECT_EQ(after.playCount, 7);
  EXPECT_EQ(after.favoriteAt, QDateTime::fromSecsSinceEpoch(1'600'000'000));
  EXPECT_EQ(after.lastPlayed, QDateTime::fromSecsSinceEpoch(1'650'000'000));
  EXPECT_EQ(after.comment, "mine");
  EXPECT_EQ(after.lyrics, "la la");
  EXPECT_EQ(after.createdAt, before.createdAt);
}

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

// A chunk whose batch fails ends the scan with the error: the batch handed to the database
// after it writes nothing, and the write-ahead log is back under its usual checkpoint policy.
TEST_F(ScanTest, AFailingBatchEndsTheScanAndTheNextBatchWritesNothing) {
  for (int i = 0; i < 450; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  execute(
      "CREATE TRIGGER full_disk BEFORE INSERT ON tracks WHEN (SELECT COUNT(*) FROM tracks) >= 150 "
      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  traceStatements();

  scanAll();

  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_EQ(end.scanMessage, "Error scanning files: database or disk is full");
  EXPECT_EQ(rows().size(), 100u);
  EXPECT_EQ(trace->of("BEGIN").size(), 2u);  // the first batch and the failing one
  const qint64 checkpointPages = await(db->run([](platform::Connection& c) {
    qint64 pages = 0;
    c.query("PRAGMA wal_autocheckpoint", {}, [&](const auto& s) { pages = s.intAt(0); });
    return pages;
  }));
  EXPECT_EQ(checkpointPages, 1000);
}

TEST_F(ScanTest, AFileThatCannotBeReadIsAFailureAndTheRestIsScanned) {
  const QString good = copy("tagged.m4a", "music/good.m4a");
  const QString broken = dir.writeFile("music/broken.mp3", "this is no audio");
  addLocation(music);
  scanAll();
  EXPECT_EQ(storedPaths(), QStringList{good});
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{broken}}));
  EXPECT_EQ(state().scanMessage, "2 files scanned.");
}

TEST_F(ScanTest, AChunkInWhichEveryReadFailsWritesNothing) {
  const QString a = dir.writeFile("music/a.flac", "no");
  const QString b = dir.writeFile("music/b.m4a", "no");
  QSignalSpy writes(&db->database(), &platform::Database::tablesUpdated);
  const ListedFile fa = await(ListedFile::fromMedia({MediaLocation::external, a}));
  const ListedFile fb = await(ListedFile::fromMedia({MediaLocation::external, b}));
  const auto failures = await(scanning().scanFiles({fa, fb}));
  EXPECT_EQ(failures, (QList<ErrorTrackScanResult>{{a}, {b}}));
  EXPECT_EQ(writes.count(), 0);
  EXPECT_FALSE(state().isScanning);
}

TEST_F(ScanTest, ScanFilesOnItsOwnSetsOnlyTheScanningFlagAndReloadsTheCatalogue) {
  const QString path = copy("tagged.flac", "music/a.flac");
  const auto loads = countCatalogueLoads();
  const auto states = recordStates();
  const auto failures = await(scanning().scanMedia({LocatedMedia{MediaLocation::external, path}}));
  EXPECT_TRUE(failures.isEmpty());
  ASSERT_EQ(states->size(), 2);
  EXPECT_EQ((*states)[0], (ScanState{true, false, {}, {}, 0, 0}));
  EXPECT_EQ((*states)[1], ScanState{});
  waitUntil([&] { return *loads == 1; });
  EXPECT_EQ(await(container->readFuture(tracksProvider)).tracksById.size(), 1);
}

// A folder inside another library folder: listed and counted twice, one row per path.
TEST_F(ScanTest, NestedLibraryFoldersListTheirFilesTwiceAndStoreThemOnce) {
  copy("tagged.flac", "music/a.flac");
  copy("tagged.m4a", "music/inner/b.m4a");
  addLocation(music);
  addLocation(music + "/inner");
  scanAll(true);
  EXPECT_EQ(state().scanMessage, "3 files scanned.");
  EXPECT_EQ(rows().size(), 2u);
}

// A library folder that is missing at scan time (an unplugged drive): its tracks stay, with
// their statistics, and the folder is named as a failure; the other folders scan as usual.
TEST_F(ScanTest, TheTracksOfAMissingFolderStayAndTheFolderIsAFailure) {
  const QString drive = dir.mkdir("drive");
  const QString onDrive = copy("tagged.flac", "drive/a.flac");
  const QString local = copy("tagged.m4a", "music/b.m4a");
  const QString gone = copy("tagged_v24.mp3", "music/c.mp3");
  addLocation(drive);
  addLocation(music);
  scanAll();
  execute("UPDATE tracks SET play_count = 3 WHERE path = ?", {platform::SqlValue(onDrive)});
  ASSERT_TRUE(QDir().rename(drive, dir.filePath("unplugged")));
  QFile::remove(gone);

  scanAll();

  EXPECT_EQ(storedPaths(), (QStringList{onDrive, local}));
  EXPECT_EQ(row(onDrive)->playCount, 3);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{drive}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}

TEST_F(ScanTest, OnlyMissingFoldersKeepTheirTracks) {
  const QString drive = dir.mkdir("drive");
  const QString onDrive = copy("tagged.flac", "drive/a.flac");
  addLocation(drive);
  scanAll();
  ASSERT_TRUE(QDir(drive).removeRecursively());
  scanAll();
  EXPECT_EQ(storedPaths(), QStringList{onDrive});
  EXPECT_EQ(state().scanMessage, "No music files found in your library.");
  EXPECT_EQ(state().scanTotal, 0);
}

// A subfolder that cannot be opened (here: gone the moment the walk reaches it) is skipped and
// named as a failure; its tracks stay, the rest of the library is scanned.
TEST_F(ScanTest, AnUnreadableSubfolderIsSkippedAndItsTracksStay) {
  const QString a = copy("tagged.flac", "music/A/a.flac");
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString bSibling = copy("tagged.m4a", "music/B (Deluxe)/b.m4a");
  addLocation(music);
  scanAll();
  ASSERT_EQ(rows().size(), 3u);
  const QString c = copy("bare.mp3", "music/A/c.mp3");
  QFile::remove(bSibling);
  const QString folderB = music + "/B";
  listing_testing::setBeforeOpenFolder([&](const QString& folder) {
    if (folder == folderB) QDir().rename(folderB, dir.filePath("moved-away"));
  });

  scanAll();
  listing_testing::setBeforeOpenFolder({});

  EXPECT_EQ(storedPaths(), (QStringList{a, c, b}));
  ASSERT_EQ(state().errors.size(), 1);
  EXPECT_EQ(state().errors[0].path, folderB);
  EXPECT_EQ(state().scanMessage, "2 files scanned.");
}

// A folder that cannot be opened at all (mode 0000), or one whose names can be read but whose
// files cannot be examined (mode 0644: every status read is refused): its files are unknown,
// so its tracks stay with their play counts and the folder is named as a failure.
struct PermissionCase {
  const char* name;
  QFileDevice::Permissions folderMode;
};
class ScanPermissionTest : public ScanTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(ScanPermissionTest, AFolderThatCannotBeExaminedKeepsItsTracks) {
  if (rerunUnprivileged()) return;
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString b2 = copy("tagged.flac", "music/B/b2.flac");
  const QString a = copy("tagged.flac", "music/A/a.flac");
  addLocation(music);
  scanAll();
  ASSERT_EQ(rows().size(), 3u);
  execute("UPDATE tracks SET play_count = 5 WHERE path = ?", {platform::SqlValue(b)});
  const QString folderB = music + "/B";
  ASSERT_TRUE(QFile::setPermissions(folderB, GetParam().folderMode));

  scanAll(true);
  QFile::setPermissions(folderB,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  EXPECT_EQ(storedPaths(), (QStringList{a, b, b2}));
  EXPECT_EQ(row(b)->playCount, 5);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{folderB}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScanPermissionTest,
    ::testing::Values(PermissionCase{"noAccess", QFileDevice::Permissions()},
                      PermissionCase{"listableOnly",
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther}),
    [](const auto& info) { return std::string(info.param.name); });

// The mount point of an unplugged disk: the library folder is there but lists no audio file.
// Its tracks stay and it is named as a failure; a library folder that never had tracks is
// simply empty.
TEST_F(ScanTest, AnEmptyLibraryFolderKeepsItsTracksAndIsAFailure) {
  const QString mount = dir.mkdir("mnt/disk");
  const QString onDisk = copy("tagged.flac", "mnt/disk/Album/a.flac");
  const QString local = copy("tagged.m4a", "music/b.m4a");
  const QString neverUsed = dir.mkdir("spare");
  addLocation(mount);
  addLocation(music);
  addLocation(neverUsed);
  scanAll();
  execute("UPDATE tracks SET play_count = 4, rating = 2 WHERE path = ?",
          {platform::SqlValue(onDisk)});
  ASSERT_TRUE(QDir(mount + "/Album").removeRecursively());
  dir.writeFile("mnt/disk/.hidden-notes.txt", "not music");

  scanAll();

  EXPECT_EQ(storedPaths(), (QStringList{onDisk, local}));
  EXPECT_EQ(row(onDisk)->playCount, 4);
  EXPECT_EQ(row(onDisk)->rating, 2);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{mount}}));
  EXPECT_EQ(state().scanMessage, "1 files scanned.");
}
// A library folder replaced by a link to another folder (the music moved, a link left in its
// place, pointing at the wrong disk): none of its tracks is found there, so they stay with their
// plays, ratings and collections, and the folder is named; when the real folder comes back the
// tracks are found again as they were.
TEST_F(ScanTest, AFolderReplacedByALinkElsewhereKeepsItsTracksUntilItComesBack) {
  const QString a = copy("tagged.flac", "music/A/a.flac");
  const QString b = copy("tagged.m4a", "music/B/b.m4a");
  const QString other = copy("tagged_v24.mp3", "elsewhere/x.mp3");
  addLocation(music);
  scanAll();
  execute("UPDATE tracks SET play_count = 7, rating = 200");
  execute("INSERT INTO playlists (title) VALUES ('Mix')");
  execute(
      "INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) "
      "SELECT 1, id, id FROM tracks");
  const QString moved = dir.filePath("music-moved");
  ASSERT_TRUE(QDir().rename(music, moved));
  ASSERT_TRUE(QFile::link(QFileInfo(other).absolutePath(), music));

  scanAll();
  EXPECT_EQ(row(a)->playCount, 7);
  EXPECT_EQ(row(b)->rating, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 2);
  EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{music}}));

  // The real folder is back in its place.
  ASSERT_TRUE(QFile::remove(music));
  ASSERT_TRUE(QDir().rename(moved, music));
  scanAll();
  EXPECT_EQ(storedPaths(), (QStringList{a, b}));
  EXPECT_EQ(row(a)->playCount, 7);
  EXPECT_EQ(row(b)->rating, 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 2);
  EXPECT_TRUE(state().errors.isEmpty());
}

// A library folder whose own link leads to the file system's root, or to a folder that holds the
// link, is not walked (it would list the whole machine, or the library's surroundings): it is
// named as a failure and its tracks stay. A link to a folder elsewhere is followed.
TEST_F(ScanTest, ALibraryFolderLinkedToTheRootOrAnAncestorIsNotWalked) {
  copy("tagged.flac", "lib/real/a.flac");
  const QString linked = dir.filePath("lib/linked");
  addLocation(linked);
  ASSERT_TRUE(QFile::link(dir.filePath("lib/real"), linked));
  scanAll();
  ASSERT_EQ(storedPaths(), QStringList{linked + "/a.flac"});
  execute("UPDATE tracks SET play_count = 5");
  for (const QString& target : {QStringLiteral("/"), dir.filePath("lib"), dir.path()}) {
    SCOPED_TRACE(target.toStdString());
    ASSERT_TRUE(QFile::remove(linked));
    ASSERT_TRUE(QFile::link(target, linked));
    scanAll();
    EXPECT_EQ(storedPaths(), QStringList{linked + "/a.flac"});
    EXPECT_EQ(row(linked + "/a.flac")->playCount, 5);
    EXPECT_EQ(state().errors, (QList<ErrorTrackScanResult>{{linked}}));
    EXPECT_EQ(state().scanTotal, 0);
  }
}

// A file that a watched change adds while a whole-library scan is still listing is not taken
// for stale by that scan, though the listing did not see it.
TEST_F(ScanTest, AFileAddedByAWatchedChangeDuringTheListingStays) {
  copy("tagged.flac", "music/A/a.flac");
  copy("tagged.m4a", "music/B/b.m4a");
  addLocation(music);
  scanAll();
  const QString added = music + "/added.mp3";
  QSemaphore handled;
  bool once = false;
  listing_testing::setBeforeOpenFolder([&](const QString& folder) {
    if (folder == music || once) return;
    once = true;
    // The library folder's own files are listed already: the new file comes too late for the
    // listing, and the watcher's create is handled before the walk goes on.
    copy("bare.mp3", "music/added.mp3");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          [](Scanning& s, QString path, QSemaphore* done) -> QCoro::Task<void> {
            QList<platform::FileSystemEvent> events{
                {platform::FileSystemEvent::Type::Create, path}};
            auto processing = s.processFileSystemEvents(std::move(events));
            co_await std::move(processing);
            done->release();
          }(scanning(), added, &handled);
        },
        Qt::QueuedConnection);
    handled.acquire();
  });

  scanAll();
  listing_testing::setBeforeOpenFolder({});

  EXPECT_TRUE(row(added).has_value());
  EXPECT_EQ(rows().size(), 3u);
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

// The bar in the navigation rail follows the scanning state on its own: indeterminate while
// the files are listed, the share read after each chunk, hidden once the scan has ended.
TEST_F(ScanTest, TheScanningProgressBarFollowsTheScan) {
  for (int i = 0; i < 250; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  platform::ProviderContainer::setRoot(container.get());
  struct ResetRoot {
    ~ResetRoot() { platform::ProviderContainer::setRoot(nullptr); }
  } resetRoot;
  QmlLoader loader;
  QObject* bar = loader.create(R"(
    import QtQuick
    import Sorvella
    ScanningProgress {
      property var seen: []
      property bool wasIndeterminate: false
      onValueChanged: seen.push(Math.round(value * 100))
      onIndeterminateChanged: if (indeterminate) wasIndeterminate = true
    })");
  ASSERT_TRUE(bar) << loader.errors().toStdString();
  EXPECT_FALSE(bar->property("shown").toBool());

  scanAll();

  EXPECT_TRUE(bar->property("wasIndeterminate").toBool());
  QList<int> seen;
  for (const QVariant& v : bar->property("seen").toList()) seen << v.toInt();
  EXPECT_TRUE(seen.contains(40)) << seen.size();
  EXPECT_TRUE(seen.contains(80)) << seen.size();
  EXPECT_FALSE(bar->property("shown").toBool());
  EXPECT_EQ(bar->property("value").toDouble(), 0.0);
}

// Names in an older 8-bit encoding cannot be stored or opened again by their path: each such
// audio file and folder is a failure under its path (replacement characters where the bytes
// were); other files with such names are not music and are left alone.
TEST_F(ScanTest, NamesThatAreNotUtf8AreFailuresNamingTheirPaths) {
  const QString good = copy("tagged.flac", "music/good.flac");
  const QByteArray root = QFile::encodeName(music);
  const auto writeRaw = [](const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    const QByteArray content = [] {
      QFile source(fixturePath("audio/bare.mp3"));
      return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    }();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
  };
  writeRaw(root + "/caf\xe9.mp3");
  writeRaw(root + "/notes-\xe9t\xe9.txt");
  ASSERT_EQ(::mkdir((root + "/d\xe9j\xe0").constData(), 0755), 0);
  writeRaw(root + "/d\xe9j\xe0/inside.mp3");
  addLocation(music);

  scanAll();

  EXPECT_EQ(storedPaths(), QStringList{good});
  QStringList failed;
  for (const ErrorTrackScanResult& e : state().errors) failed << e.path;
  failed.sort();
  const QString replacement(QChar(0xFFFD));
  EXPECT_EQ(failed, (QStringList{music + "/caf" + replacement + ".mp3",
                                 music + "/d" + replacement + "j" + replacement}));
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

TEST_F(ScanTest, AFailingCatalogueLoadEndsTheScanWithItsError) {
  copy("tagged.flac", "music/a.flac");
  addLocation(music);
  execute("DROP TABLE playlists_tracks");
  execute("DROP TABLE tracks");
  scanAll();
  const ScanState end = state();
  EXPECT_FALSE(end.isScanning);
  EXPECT_TRUE(end.scanMessage.startsWith("Error scanning files: "))
      << end.scanMessage.toStdString();
  EXPECT_GT(end.scanMessage.size(), QString("Error scanning files: ").size());
}

}  // namespace
}  // namespace sorvella::test
