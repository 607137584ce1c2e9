// The file browser, opened from the stored section: the one library folder is the page; a tap
// on an audio file plays from it on the sound server, and a long press offers "Delete", which
// after "OK" removes the file from disk and, through the scan that follows, from the catalogue.
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QImage>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, FileBrowserPlaysAFileAndDeletesAnother) {
  session().seedLibrary({"tagged.flac", "bare.flac"});
  session().writeCatalogue([](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.lastActiveRootSection = QStringLiteral("files");
    db::AppStatePersistence::insert(c, row);
  });
  session().start();
  session().waitForWindow();
  session().waitForMpris();
  session().settledScreenImage();
  session().screenshot("folder");

  // A tap on the first file plays from it.
  const QRect window = session().windowGeometry();
  session().click(272, 159);
  EXPECT_TRUE(DesktopSession::poll([&] {
    return session().mprisProperty("PlaybackStatus").toString() == "Playing";
  })) << session().programErrors().toStdString();
  EXPECT_TRUE(session().soundReachesSink());
  session().mprisCall("Pause");

  // A long press on the second one: the sheet, "Delete", then "OK".
  const QString second = session().libraryDir() + "/02 bare.flac";
  ASSERT_TRUE(QFileInfo::exists(second));
  session().pressAndHold(window.topLeft() + QPoint(262, 199), 1, "1.2");
  session().settledScreenImage();
  session().screenshot("sheet");
  session().click(300, window.height() - 24);
  session().settledScreenImage();
  session().screenshot("dialog");
  // "OK" of the dialog in the middle of the window.
  session().click(window.width() / 2 + 141, window.height() / 2 + 42);
  EXPECT_TRUE(DesktopSession::poll([&] { return !QFileInfo::exists(second); }))
      << "the file is still there";
  EXPECT_TRUE(QFileInfo::exists(session().libraryDir() + "/01 tagged.flac"));
  // The scan after the delete takes its track out of the catalogue.
  EXPECT_TRUE(DesktopSession::poll([&] {
    return session().queryCatalogue("SELECT id FROM tracks WHERE path = ?", {second}).isEmpty();
  }));
  EXPECT_EQ(session().queryCatalogue("SELECT id FROM tracks").size(), 1);
  session().settledScreenImage();
  session().screenshot("deleted");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
