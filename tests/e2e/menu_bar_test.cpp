// The menu bar worked with the real pointer: a menu opens at the first click also after one was
// closed with Escape or the about dialog was closed, stays open while the settings row is
// written under it, is as wide as its widest entry, and is reachable over the now-playing view.
#include <gtest/gtest.h>
#include <QFont>
#include <QFontMetrics>

#include "db/playlists_store.h"
#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

using namespace std::chrono_literals;

// Long enough to be cut in a menu of the toolkit's default width.
constexpr const char* kLongTitle = "Songs for the long drive north along the coast at night";

class MenuBarTest : public DesktopTest {
 protected:
  // Clicks the menu bar's "Go" once and waits for its "Back" entry; false when the menu does
  // not open (the click was lost).
  bool goMenuOpensAtFirstClick() {
    session().clickControl("Go", 1, "menu bar");
    return DesktopSession::poll([&] { return session().controlShows("Back", "menu item"); }, 5s);
  }
};

TEST_F(MenuBarTest, AMenuOpensAtTheFirstClickAfterEscapeOrTheAboutDialogAndStaysOpen) {
  session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("albums");
  session().startWithWindow(settings);
  session().waitForControl("Go", kLongWait, "menu bar");

  // Closed with Escape, again and again.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(goMenuOpensAtFirstClick()) << "the click on the menu bar was lost";
    session().key("Escape");
    ASSERT_TRUE(DesktopSession::poll([&] { return !session().controlShows("Back", "menu item"); }));
  }

  // The about dialog, opened from the menu and closed with its button.
  session().clickControl("Sorvella", 1, "menu bar");
  session().clickControl("About", 1, "menu item");
  session().clickControl("OK");
  session().waitForControlGone("OK");
  EXPECT_TRUE(goMenuOpensAtFirstClick()) << "the first click after the about dialog was lost";

  // A section switch writes the settings row while the menu is open; the menu stays.
  for (const char* keys : {"ctrl+5", "ctrl+3"}) {
    SCOPED_TRACE(keys);
    const QString before = session().storedSetting("last_active_root_section").toString();
    session().key(keys);
    ASSERT_TRUE(DesktopSession::poll(
        [&] { return session().storedSetting("last_active_root_section").toString() != before; }));
    // Given the time a rebuild of the menus would take.
    EXPECT_FALSE(
        DesktopSession::poll([&] { return !session().controlShows("Back", "menu item"); }, 2s))
        << "the open menu closed when the settings row was written";
  }
  session().key("Escape");
  EXPECT_TRUE(DesktopSession::poll([&] { return !session().controlShows("Back", "menu item"); }));
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(MenuBarTest, AMenuIsAsWideAsItsWidestEntry) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac"});
  session().writeCatalogue(
      [&](platform::Connection& c) { db::insertPlaylist(c, QString::fromUtf8(kLongTitle)); });
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("collections");
  session().startWithWindow(settings);
  const auto title = session().queryCatalogue("SELECT title FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(title.size(), 1);
  // The collections are loaded once their section has shown them.
  session().waitForControl(kLongTitle);
  session().clickControl("Tracks", 1, "push button");

  session().clickAt(session().waitForControlContaining(title.front().value(0).toString()), 3);
  session().hoverControl("Collections", "menu item");
  const QRect entry = session().waitForControl(kLongTitle, kLongWait, "menu item");
  session().screenshot("collections-menu");
  // The entry's text at the menu's 14-pixel body size, give or take the font the machine has.
  QFont font;
  font.setPixelSize(14);
  const int textWidth = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(kLongTitle));
  EXPECT_GE(entry.width(), textWidth * 9 / 10)
      << "the entry is " << entry.width() << " pixels wide for a text of about " << textWidth;
  const QRect create = session().waitForControl("Create new collection", kLongWait, "menu item");
  EXPECT_EQ(create.width(), entry.width()) << "the entries of one menu differ in width";
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(MenuBarTest, TheMenusAreReachableOverTheNowPlayingView) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "bare.flac"});
  session().seedQueue(ids, ids[0], 0);
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("albums");
  const QRect window = session().startWithWindow(settings);
  const QRect menu = session().waitForControl("Go", kLongWait, "menu bar");

  // The player bar's cover opens the view.
  session().click(232, window.height() - 64);
  session().waitForControl("Clear Queue");
  session().screenshot("now-playing");
  const QRect clear = session().waitForControl("Clear Queue");
  EXPECT_GE(clear.top(), menu.bottom()) << "the view's app bar lies under the menu bar";

  EXPECT_TRUE(goMenuOpensAtFirstClick()) << "the menu bar is covered by the view";
  session().clickControl("Back", 1, "menu item");
  session().waitForControlGone("Clear Queue");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
