// The home screen and the two order editors on a real desktop: the program opens on the home
// screen showing the library's albums; a section switched off in "Home Settings" stays off after
// a restart; the rail order dragged into place in "Interface Sections" stays after a restart;
// sections and strips scrolled out of the page stay out of the rail and the bars above it.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/tables/app_state_persistence_table.h"
#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

void seedWindow(DesktopSession& s, const std::optional<QString>& section, int height = 768) {
  auto row = DesktopSession::lightWindow({1024, height});
  if (section) row.lastActiveRootSection = *section;
  s.seedSettings(row);
}

TEST_F(DesktopTest, TheProgramOpensOnHomeAndKeepsTheSectionsChosenThere) {
  const auto ids = session().seedLibrary({"tagged.flac", "Ünïcödé 東京.flac"});
  session().writeCatalogue([&](platform::Connection& c) {
    c.execute("UPDATE tracks SET album = ? WHERE id = ?", {QStringLiteral("Tagged Album"), ids[0]});
    c.execute("UPDATE tracks SET album = ? WHERE id = ?", {QStringLiteral("Ωμέγα"), ids[1]});
  });
  seedWindow(session(), std::nullopt);
  session().start();
  session().waitForWindow();
  // The library's albums under the first section's header.
  session().waitForControl("Recently Added");
  session().waitForControl("Tagged Album");
  session().waitForControl("Ωμέγα");
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("last_active_root_section").toString() == "home"; }));
  session().screenshot("home");

  session().clickControl("Home Settings");
  session().waitForControl("Home Screen Sections");
  session().screenshot("editor");
  session().clickControl("Recently Added");  // its switch
  ASSERT_TRUE(DesktopSession::poll([&] {
    return session()
        .storedSetting("home_screen_sections")
        .toString()
        .startsWith("recentlyAdded|false,recentlyPlayed|true");
  })) << session().storedSetting("home_screen_sections").toString().toStdString();
  session().clickControl("Back");
  session().waitForControl("Recently Played");
  session().waitForControlGone("Recently Added");
  EXPECT_EQ(session().quit(), 0);

  session().start();
  session().waitForWindow();
  session().waitForControl("Recently Played");
  session().waitForControl("Tagged Album");
  EXPECT_FALSE(session().controlShows("Recently Added"));
  session().screenshot("after-restart");
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(DesktopTest, ARailOrderDraggedInTheInterfaceEditorSurvivesARestart) {
  session().seedLibrary({"tagged.flac"});
  seedWindow(session(), QStringLiteral("interface"), 800);  // every row in view
  session().start();
  session().waitForWindow();
  session().waitForControl("Interface Sections");
  const auto railY = [&](const QString& label) {
    return session().waitForControl(label, kLongWait, "push button").center().y();
  };
  ASSERT_LT(railY("Home"), railY("Years"));

  // "Home" dragged by its handle below "Years", the last row.
  const QRect home = session().waitForControl("Move Home");
  const QRect years = session().waitForControl("Move Years");
  session().drag(home.center(), years.center() + QPoint(0, years.height()));
  ASSERT_TRUE(DesktopSession::poll([&] {
    return session().storedSetting("root_sections").toString().endsWith(",home");
  })) << session().storedSetting("root_sections").toString().toStdString();
  EXPECT_EQ(session().storedSetting("root_sections").toString().split(',').size(), 14);
  EXPECT_TRUE(DesktopSession::poll([&] { return railY("Home") > railY("Years"); }));
  session().screenshot("reordered");
  EXPECT_EQ(session().quit(), 0);

  session().start();
  session().waitForWindow();
  session().waitForControl("Interface Sections");
  EXPECT_GT(railY("Home"), railY("Years"));
  EXPECT_TRUE(session().storedSetting("root_sections").toString().endsWith(",home"));

  // "Reset" gives the default order back, stored as none.
  session().clickControl("Reset");
  EXPECT_TRUE(
      DesktopSession::poll([&] { return session().storedSetting("root_sections").isNull(); }));
  EXPECT_TRUE(DesktopSession::poll([&] { return railY("Home") < railY("Years"); }));
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(DesktopTest, ScrolledHomeSectionsStayWithinThePage) {
  // Twelve albums: more than a strip shows at once.
  const std::vector<qint64> ids = session().seedLibrary(QStringList(12, "tagged.flac"));
  session().writeCatalogue([&](platform::Connection& c) {
    for (size_t i = 0; i < ids.size(); ++i)
      c.execute(
          "UPDATE tracks SET album = ? WHERE id = ?",
          {platform::SqlValue(QStringLiteral("Album %1").arg(i + 1)), platform::SqlValue(ids[i])});
  });
  const QRect window = session().startWithWindow(DesktopSession::lightWindow({1024, 768}));
  session().waitForControl("Recently Added");
  const QRect random = session().waitForControl("Play Random Album");
  const QRect rail = session().waitForControl("Home", kLongWait, "push button");
  // Outside the page's sections: the rail beside them (up to the page's left edge, the rail's
  // right edge plus its margin), the menu bar and the app bar down to its buttons (the bar's
  // shadow below it comes and goes with the scrolling).
  const QRect beside(window.left(), random.bottom(), rail.right() + 8 - window.left(),
                     window.bottom() - random.bottom());
  const QRect above(window.left(), window.top(), window.width(), random.top() - window.top());
  const QImage screen = session().settledScreenImage();
  const QImage besideBefore = screen.copy(beside), aboveBefore = screen.copy(above);

  // The first strip dragged sideways, then the page scrolled down.
  const QRect first = session().waitForControl("Album 1", kLongWait, "push button");
  session().drag({window.right() - 40, first.center().y()},
                 {rail.right() + 40, first.center().y()});
  // Other strips have an "Album 1" of their own; this one's has left its place.
  ASSERT_TRUE(DesktopSession::poll([&] {
    const auto tiles = session().controls([](const QString& n) { return n == "Album 1"; });
    return std::none_of(tiles.begin(), tiles.end(),
                        [&](const AccessibleControl& t) { return t.extents == first; });
  })) << "the strip did not scroll";
  session().wheelAt(window.center(), 2);
  // The pointer off the page, so no hover changes what is compared.
  session().movePointer({window.right() - 4, window.bottom() - 4});
  const QImage after = session().settledScreenImage();
  session().screenshot("scrolled");
  EXPECT_LT(DesktopSession::difference(besideBefore, after.copy(beside)), 0.002)
      << "the strip's albums are drawn over the rail";
  EXPECT_LT(DesktopSession::difference(aboveBefore, after.copy(above)), 0.002)
      << "the scrolled sections are drawn over the bars above them";
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
