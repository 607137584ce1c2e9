// What a scan reads and writes: the quick and full modes, modification times in any time zone,
// chunks and listing groups, stale rows, kept statistics, a change watched during the listing
// and the progress bar that follows it all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <ctime>

#include "services/file_listing_service.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/qml_loader.h"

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

// The user's first scan, a quick scan of a newly added folder, reads and writes while it lists:
// it stores what a full scan of the same files stores, row for row, fails on the same file, and
// the catalogue it reloads holds every row.
TEST_F(ScanTest, AQuickScanOfANewFolderStoresWhatAFullScanStores) {
  fillMixedLibrary(1234);
  addLocation(music);

  scanAll(false);

  const auto [expected, fullEnd] = fullScanElsewhere({music});
  ASSERT_EQ(expected.size(), 1234u);
  const std::vector<Track> stored = comparable(rows());
  ASSERT_EQ(stored.size(), expected.size());
  for (size_t i = 0; i < stored.size(); ++i)
    ASSERT_EQ(stored[i].toString(), expected[i].toString()) << "row " << i;
  const ScanState end = state();
  EXPECT_EQ(end.scanTotal, fullEnd.scanTotal);
  EXPECT_EQ(end.scanRemaining, 0);
  EXPECT_EQ(errorPaths(end), errorPaths(fullEnd));
  EXPECT_EQ(errorPaths(end), QStringList{music + "/0/not audio.mp3"});
  waitUntil([&] {
    const auto loaded = container->read(tracksProvider);
    return loaded.hasData() && loaded.value()->tracksById.size() == 1234;
  });
}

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

}  // namespace
}  // namespace sorvella::test
