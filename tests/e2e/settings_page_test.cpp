// The settings page at the widths a window takes: its app bar is the one every page has (the
// title where the library page has its own), and the two check boxes of "Tagging" stand one above
// the other at the start of their column.
#include <gtest/gtest.h>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class SettingsPageTest : public DesktopTest {
 protected:
  QSize screenSize() const override { return {1500, 900}; }
};

const QString kGroupBox = QStringLiteral("Group albums by album artist.");
const QString kSplitBox = QStringLiteral(
    "Treat artist, genre, composer, and performer as multi-valued split by special characters.");

// The page title's place: of the texts of that name (the rail's button has one too), the one
// furthest right.
std::optional<QRect> titleOf(DesktopSession& s, const QString& title) {
  std::optional<QRect> found;
  for (const AccessibleControl& c : s.controls([&](const QString& n) { return n == title; })) {
    if (c.role == "push button" || c.role == "menu item") continue;
    if (!found || c.extents.left() > found->left()) found = c.extents;
  }
  return found;
}

TEST_F(SettingsPageTest, TheAppBarIsEveryPagesAndTheCheckBoxesAlignAtEveryWidth) {
  session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1400, 800});
  settings.lastActiveRootSection = QStringLiteral("library");
  session().startWithWindow(settings);

  for (const int width : {600, 1024, 1400}) {
    SCOPED_TRACE(width);
    session().resizeWindow({width, 800});
    session().clickControl("Library", 1, "push button");
    session().waitForControl("Add Location");
    std::optional<QRect> library;
    ASSERT_TRUE(DesktopSession::poll(
        [&] { return (library = titleOf(session(), "Library")).has_value(); }));

    session().clickControl("Settings", 1, "push button");
    session().waitForControl(kSplitBox, kLongWait, "check box");
    std::optional<QRect> title;
    ASSERT_TRUE(
        DesktopSession::poll([&] { return (title = titleOf(session(), "Settings")).has_value(); }));
    EXPECT_EQ(title->top(), library->top()) << "the app bar differs from the library page's";
    EXPECT_EQ(title->height(), library->height());
    EXPECT_EQ(title->left(), library->left());

    const QRect group = session().waitForControl(kGroupBox, kLongWait, "check box");
    const QRect split = session().waitForControl(kSplitBox, kLongWait, "check box");
    EXPECT_EQ(split.left(), group.left()) << "the check boxes do not stand one above the other";
    EXPECT_GT(split.top(), group.bottom());
    session().screenshot(QStringLiteral("settings-%1").arg(width));
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
