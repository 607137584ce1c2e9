// The library screen's state objects and the screen itself, on the real scanner, catalogue and
// audio fixtures.
#include "features/library/library_screen_state.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include "core/format.h"
#include "core/package_info.h"
#include "platform/channels/services.h"
#include "platform/reactive/registry.h"
#include "tests/app/providers/scanning/scan_fixture.h"
#include "tests/harness/qml_loader.h"

namespace sorvella::test {
namespace {

// Adds the screen's needs to the scan fixture: objects created from QML get no container from the
// test, so the fixture's is made the root.
class LibraryScreenTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    platform::ProviderContainer::setRoot(container.get());
  }
  void TearDown() override {
    // Cleared before the base fixture is torn down, so the root does not outlast the container it
    // points to.
    platform::ProviderContainer::setRoot(nullptr);
    ScanTest::TearDown();
  }
};

TEST_F(LibraryScreenTest, WithoutALocationTheScanButtonsAreOffAndTheListIsEmpty) {
  LibraryScanControlsState controls(nullptr, container.get());
  LibraryLocationsState locations(nullptr, container.get());
  // Lets queued events run first, so the checks below see a settled state and not just the initial
  // values.
  drainEvents();
  EXPECT_FALSE(controls.hasLocations());
  EXPECT_FALSE(controls.scanEnabled());
  EXPECT_TRUE(locations.locations().isEmpty());

  addLocation(music);
  waitUntil([&] { return controls.scanEnabled(); });
  ASSERT_EQ(locations.locations().size(), 1);
  EXPECT_EQ(locations.locations()[0].toMap()["path"].toString(), music);
}

// The prefix goes only from the start of a path and only with something after it. The bare
// "/storage/emulated/0" stays whole, and so does a path that has the same text in its middle.
TEST_F(LibraryScreenTest, AMobileStoragePrefixIsNotShown) {
  EXPECT_EQ(LibraryLocationsState::shownPath("/storage/emulated/0/Music"), "Music");
  EXPECT_EQ(LibraryLocationsState::shownPath("/storage/emulated/0"), "/storage/emulated/0");
  EXPECT_EQ(LibraryLocationsState::shownPath("/home/me/storage/emulated/0/Music"),
            "/home/me/storage/emulated/0/Music");
}

// While a scan runs the buttons are off and the bar waits for the total; a cancel brings the
// buttons back at once.
TEST_F(LibraryScreenTest, TheProgressFollowsTheScanAndACancelEndsItAtOnce) {
  // Enough files for the scan to report progress in between, so that there is a moment to cancel
  // it.
  for (int i = 0; i < 300; ++i) quickCopy("bare.flac", QStringLiteral("music/%1.flac").arg(i));
  addLocation(music);
  LibraryScanControlsState controls(nullptr, container.get());
  waitUntil([&] { return controls.scanEnabled(); });

  // A snapshot of the getters at one change. They move on with the scan, so the checks after it
  // need copies.
  struct Seen {
    bool scanning, enabled;
    QVariant progress;
    QString message;
  };
  QList<Seen> seen;
  QObject::connect(&controls, &LibraryScanControlsState::changed, [&] {
    seen.append(
        {controls.scanning(), controls.scanEnabled(), controls.progress(), controls.scanMessage()});
    // The snapshot is appended before the cancel, so a change that cancelScan() raises while it
    // runs lands behind this entry in the list.
    if (controls.scanMessage() == "Scanning 200 files") controls.cancelScan();
  });
  controls.scan();
  // Waits for the scanner itself, which is still ending when the controls already show it as over.
  waitUntil([&] { return !state().isScanning; }, std::chrono::seconds(30));

  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.first().scanning);
  EXPECT_FALSE(seen.first().enabled);
  EXPECT_FALSE(seen.first().progress.isValid());  // indeterminate while listing
  const auto atChunk = std::find_if(
      seen.begin(), seen.end(), [](const Seen& s) { return s.message == "Scanning 200 files"; });
  ASSERT_NE(atChunk, seen.end());
  // The bar stands at 100 of the 300 files here. The 200 in the message is not the numerator, as
  // 200 / 300 would give two thirds.
  EXPECT_NEAR(atChunk->progress.toDouble(), 1.0 / 3.0, 1e-9);
  // The change right after the cancel: no longer scanning, buttons on, the scan itself still
  // ending.
  const Seen& afterCancel = *(atChunk + 1);
  EXPECT_FALSE(afterCancel.scanning);
  EXPECT_TRUE(afterCancel.enabled);
  // The scanner, too, must end up marked as cancelled and not as an ordinary finish.
  EXPECT_TRUE(state().scanCanceled);
}

// One unreadable file among two. It is counted as scanned as well as failed, so the message still
// says 2 files, and the summary ends in "and others" even for a single failure.
TEST_F(LibraryScreenTest, FailuresShowTheirCountAndTheFirstPath) {
  const QString broken = dir.writeFile("music/broken.mp3", "no audio");
  copy("tagged.flac", "music/good.flac");
  addLocation(music);
  LibraryScanControlsState controls(nullptr, container.get());
  scanAll();
  EXPECT_EQ(controls.errorCount(), 1);
  EXPECT_EQ(controls.errorCountText(), "1 scan error(s):");
  EXPECT_EQ(controls.errorSummary(), broken + " and others");
  EXPECT_EQ(controls.errorPaths(), QStringList{broken});
  EXPECT_EQ(controls.scanMessage(), "2 files scanned.");
}

// Flattens table rows to strings such as "flac|3|60.00MB|901", with the cells in the order of the
// keys, so a whole table is compared at once and a mismatch prints readably. A key that a row
// lacks gives an empty cell.
QStringList texts(const QVariantList& rows, const QStringList& keys) {
  QStringList out;
  for (const QVariant& row : rows) {
    const QVariantMap m = row.toMap();
    QStringList cells;
    for (const QString& k : keys) cells << m[k].toString();
    out << cells.join(u'|');
  }
  return out;
}

// Nothing here waits or runs events after the state is created, so the statistics cannot have
// arrived yet. The format table has no rows at that point, while the total and the counts are
// already there with zeros.
TEST_F(LibraryScreenTest, WhileTheStatisticsLoadTheTablesShowZeros) {
  LibraryContentState content(nullptr, container.get());
  EXPECT_TRUE(content.formatRows().isEmpty());
  EXPECT_EQ(content.totalRow()["files"], "0");
  EXPECT_EQ(content.totalRow()["size"], "0 B");
  EXPECT_EQ(content.totalRow()["bitrate"], "0");
  EXPECT_EQ(texts(content.countRows(), {"label", "value"}),
            (QStringList{"albums|0", "artists|0", "genres|0", "labels|0"}));
}

// Sizes are divided by 1024, whatever the unit's name: 3 * 20 * 1024 * 1024 bytes show as 60.00MB.
// The bitrate is the mean (900 + 901 + 902) / 3 = 901. All three tracks share one album and one
// artist, which count once, and genre and label are left unset, which counts as none.
TEST_F(LibraryScreenTest, ThreeFlacFilesOfTwentyMebibytes) {
  for (int i = 0; i < 3; ++i) {
    TracksCompanion t;
    t.title = QStringLiteral("t%1").arg(i);
    t.album = QStringLiteral("Album");
    t.artist = QStringLiteral("Artist");
    t.format = QStringLiteral("flac");
    t.path = QStringLiteral("/music/%1.flac").arg(i);
    t.location = MediaLocation::external;
    t.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    t.size = 20 * 1024 * 1024;
    t.bitrate = 900 + i;  // mean 901
    // Rows go straight into the database, so no file has to exist. The lambda takes its own copy
    // of t, and the insert is awaited before the next round.
    await(db->run([t](platform::Connection& c) { db::Tracks::insert(c, t); }));
  }
  LibraryContentState content(nullptr, container.get());
  waitUntil([&] { return !content.formatRows().isEmpty(); });
  EXPECT_EQ(texts(content.formatRows(), {"format", "files", "size", "bitrate"}),
            QStringList{"flac|3|60.00MB|901"});
  EXPECT_EQ(content.totalRow()["files"], "3");
  EXPECT_EQ(content.totalRow()["size"], "60.00MB");
  EXPECT_EQ(content.totalRow()["bitrate"], "901");
  EXPECT_EQ(texts(content.countRows(), {"label", "value"}),
            (QStringList{"albums|1", "artists|1", "genres|0", "labels|0"}));
}

// Digits are grouped as three, then in pairs: 1234567 becomes 12,34,567 and 100000 becomes
// 1,00,000. Halves round away from zero, so 255.5 gives 256 and -2.5 gives -3, while 255.49 gives
// 255. The size 1536 / 1024 shows as 1.50KB.
TEST_F(LibraryScreenTest, BigCountsAreGroupedAndBitratesRounded) {
  LibraryStats stats;
  stats.countByFormat.set("mp3", 1234567);
  stats.sizeByFormat.set("mp3", 1536);
  stats.bitrateByFormat.set("mp3", 255.5);
  stats.totalCount = 1234567;
  stats.totalSize = 1536;
  stats.totalBitrate = 255.49;
  stats.countAlbums = 100000;
  // Fixed statistics replace the database's, so a million tracks need not be inserted. The state
  // below is handed this container directly.
  container = std::make_unique<platform::ProviderContainer>(
      std::vector<platform::Override>{platform::overrideWithValue(libraryStatsProvider, stats)});
  LibraryContentState content(nullptr, container.get());
  waitUntil([&] { return !content.formatRows().isEmpty(); });
  EXPECT_EQ(texts(content.formatRows(), {"format", "files", "size", "bitrate"}),
            QStringList{"mp3|12,34,567|1.50KB|256"});
  EXPECT_EQ(content.totalRow()["files"], "12,34,567");
  EXPECT_EQ(content.totalRow()["bitrate"], "255");
  EXPECT_EQ(content.countRows()[0].toMap()["value"], "1,00,000");
  EXPECT_EQ(LibraryContentState::bitrateText(-2.5), "-3");
}

// --- the screen, offscreen ------------------------------------------------------------------

QQuickItem* item(QObject* root, const char* name) {
  return qobject_cast<QQuickItem*>(findByName(root, name));
}

// Clicks the middle of the item. mouseClick wants window coordinates, so the point is mapped from
// the item to the scene; the item must already be laid out and uncovered.
void click(QQuickWindow* window, QQuickItem* target) {
  QTest::mouseClick(
      window, Qt::LeftButton, {},
      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

TEST_F(LibraryScreenTest, TheScreenScansAndShowsTheCounts) {
  copy("tagged.flac", "music/a.flac");
  copy("tagged.m4a", "music/b.m4a");
  QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    LibraryScreen { width: 1000; height: 1400 })",
                                {}, QSize(1000, 1400));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  drainEvents();
  QQuickItem* scan = item(root, "scanButton");
  ASSERT_NE(scan, nullptr);
  EXPECT_FALSE(scan->isEnabled());
  EXPECT_FALSE(item(root, "fullScanButton")->isEnabled());

  addLocation(music);
  // A click on a disabled button would do nothing, so the scan can be started only after the new
  // location has reached the screen.
  waitUntil([&] { return scan->isEnabled(); });
  QQuickItem* path = item(root, "locationPath");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->property("text").toString(), music);

  click(loader.window(), scan);
  waitUntil(
      [&] { return item(root, "scanMessage")->property("text").toString() == "2 files scanned."; },
      std::chrono::seconds(30));
  EXPECT_TRUE(scan->isEnabled());
  EXPECT_FALSE(item(root, "scanProgressBlock")->isVisible());
  EXPECT_FALSE(item(root, "scanErrors")->isVisible());
  // Files: header, two formats, total; counts: albums first.
  waitUntil([&] {
    // Cells are named by row and column: row 0 is the header, 1 and 2 the formats, 3 the total,
    // and column 1 holds the file count. The cell may not exist until the statistics have loaded,
    // hence the null check.
    QQuickItem* total = item(root, "filesTableCell_3_1");
    return total && total->property("text").toString() == "2";
  });
  EXPECT_EQ(item(root, "filesTableCell_0_0")->property("text").toString(), "format");
  EXPECT_EQ(item(root, "filesTableCell_3_0")->property("text").toString(), "total");

  // The delete button removes the row at once; the tracks stay until a scan.
  click(loader.window(), item(root, "deleteLocationButton"));
  waitUntil([&] { return item(root, "locationPath") == nullptr; });
  EXPECT_FALSE(scan->isEnabled());
  // Removing the location leaves both track rows in the database.
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(LibraryScreenTest, TheFailuresDialogListsEveryPath) {
  QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      property alias dialog: dialog
      ScanFailuresListDialog { id: dialog; errors: ["/m/a.mp3", "/m/b.flac"] }
    })",
                                {}, QSize(800, 600));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  QObject* dialog = root->property("dialog").value<QObject*>();
  EXPECT_EQ(dialog->property("title").toString(), "2 Scan Errors");
  QString copied;
  // Replaces the clipboard with a local string, so the test neither reads nor changes the real
  // one.
  platform::registerClipboardService(
      {[&](QString text) { copied = text; }, [&] { return copied; }});
  QMetaObject::invokeMethod(dialog, "open");
  // A popup reports opened once its enter transition is over; before that, clicks could miss the
  // buttons.
  waitUntil([&] { return dialog->property("opened").toBool(); });
  EXPECT_EQ(item(dialog, "scanFailuresList")->property("count").toInt(), 2);
  click(loader.window(), item(dialog, "copyPathsButton"));
  EXPECT_EQ(copied, "/m/a.mp3\n/m/b.flac");
  // Copying must leave the dialog open; the OK button is what closes it.
  EXPECT_TRUE(dialog->property("visible").toBool());
  click(loader.window(), item(dialog, "okButton"));
  waitUntil([&] { return !dialog->property("visible").toBool(); });
}

TEST_F(LibraryScreenTest, TheAddingMusicPageNamesTheApplication) {
  PackageInfoData info;
  info.appName = QStringLiteral("Sorvella");
  container = std::make_unique<platform::ProviderContainer>(
      std::vector<platform::Override>{platform::overrideWithValue(packageInfoProvider, info)});
  // SetUp made the former container the root, so the new one has to take its place before the page
  // is loaded.
  platform::ProviderContainer::setRoot(container.get());
  // Has to come before the QML is created, as the page looks the application's name up there.
  platform::registerForQml(packageInfoProvider);
  QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    IosAddMusicInstructionsView { width: 800; height: 900 })",
                                {}, QSize(800, 900));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  QQuickItem* intro = item(root, "addMusicIntro");
  ASSERT_NE(intro, nullptr);
  waitUntil([&] {
    return intro->property("text").toString() ==
           "You can add your music to Sorvella in three ways.";
  });
  EXPECT_EQ(root->property("title").toString(), "Adding music");
  EXPECT_NE(findByName(root, "syncAppLink"), nullptr);
}

}  // namespace
}  // namespace sorvella::test
