// A first start with an empty catalogue, as a new user meets it: the home page invites to set
// up the library; "Setup Your Library" opens the library screen (in a narrow window on the
// "More" section, with a way back), the folder is named in the real folder chooser, "Scan"
// reads its files, and the home page then shows their albums.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

class LibrarySetupTest : public DesktopTest {
 protected:
  // Music on disk that no catalogue knows yet: two albums in folders of their own.
  QString copyMusic() {
    const QString music = session().home() + "/My Music";
    const std::vector<std::pair<QString, QString>> files = {
        {"tagged.flac", "Tagged/01 tagged.flac"},
        {"tagged_v23.mp3", "Ångström/01 ångström.mp3"},
    };
    for (const auto& [fixture, target] : files) {
      const QString path = music + "/" + target;
      QDir().mkpath(QFileInfo(path).absolutePath());
      EXPECT_TRUE(QFile::copy(test::fixturePath("audio/" + fixture), path)) << path.toStdString();
    }
    return music;
  }

  void startEmpty(int width) {
    session().startWithWindow(DesktopSession::lightWindow({width, 700}));
    ASSERT_TRUE(DesktopSession::poll([&] { return session().windowGeometry().width() == width; }));
    session().waitForControl("Your library is empty.");
    session().waitForControl("Setup Your Library");
  }

  // On the library screen: the folder named in the real folder chooser, then a quick scan.
  void addFolderAndScan(const QString& folder) {
    session().clickControl("Add Location");
    const QString chooser = session().waitForWindowOfClass("zenity");
    // Keys typed before the chooser has built its controls are lost.
    session().waitForControl("OK");
    // The chooser opens on recent files: Alt+Home shows the home folder, where the music is.
    session().keyIn(chooser, "alt+Home");
    session().clickControl(QFileInfo(folder).fileName());
    session().clickControl("OK");
    ASSERT_TRUE(DesktopSession::poll([&] {
      return session().queryCatalogue("SELECT path FROM library_locations") ==
             QList<QVariantList>{{folder}};
    })) << "the chosen folder did not become the library location";
    session().waitForControl(folder);
    session().clickControl("Scan", 1, "push button");
    ASSERT_TRUE(DesktopSession::poll([&] {
      return session().queryCatalogue("SELECT count(*) FROM tracks").value(0).value(0).toInt() == 2;
    })) << "the scan did not store the folder's two tracks";
  }

  // The home page with an album strip holding both albums.
  void expectHomeShowsTheAlbums() {
    session().waitForControl("Recently Added");
    session().waitForControl("Tagged Album");
    session().waitForControl("Ångström");
    EXPECT_FALSE(session().controlShows("Setup Your Library"));
  }
};

TEST_F(LibrarySetupTest, TheHomePageLeadsAnEmptyLibraryToItsFirstScan) {
  const QString music = copyMusic();
  startEmpty(1024);
  session().screenshot("empty-wide");

  session().clickControl("Setup Your Library");
  session().waitForControl("Locations");
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("last_active_root_section").toString() == "library"; }));
  addFolderAndScan(music);
  session().screenshot("scanned");

  session().clickControl("Home", 1, "push button");
  expectHomeShowsTheAlbums();
  session().screenshot("home-wide");
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(LibrarySetupTest, InANarrowWindowTheLibraryScreenOpensOnMore) {
  const QString music = copyMusic();
  startEmpty(480);
  // Below 600 pixels the bar shows four sections and "More".
  session().waitForControl("More", kLongWait, "push button");
  EXPECT_FALSE(session().controlShows("Library"));
  session().screenshot("empty-narrow");

  session().clickControl("Setup Your Library");
  session().waitForControl("Locations");
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("last_active_root_section").toString() == "more"; }));
  session().screenshot("library-narrow");
  addFolderAndScan(music);

  // The library screen lies on the "More" page: Back leads there.
  session().clickControl("Back");
  session().waitForControl("Library");
  session().waitForControlGone("Add Location");

  session().clickControl("Home", 1, "push button");
  expectHomeShowsTheAlbums();
  session().screenshot("home-narrow");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
