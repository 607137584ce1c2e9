// The navigation rail on a real desktop: after a restart it highlights the restored section as
// if the user had chosen it (full and compact rail), and in a window too short for all its
// sections the wheel scrolls it to the hidden ones.
#include <gtest/gtest.h>
#include <QImage>
#include <QRect>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// Pixels in the theme's primary colour (a saturated blue in the light theme of the default
// seed): the highlighted button's icon and label. The rail's own greys and the pale logo are not.
int primaryPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) n += qBlue(p[x]) - qRed(p[x]) > 100 && qRed(p[x]) < 120;
  }
  return n;
}

struct RailCase {
  const char* name;
  int width, height;
};

class RailTest : public DesktopTest, public ::testing::WithParamInterface<RailCase> {
 protected:
  void startIn(const QString& section, int width, int height) {
    session().seedLibrary({"tagged.flac", "bare.flac"});
    auto settings = DesktopSession::lightWindow({width, height});
    settings.lastActiveRootSection = section;
    window = session().startWithWindow(settings);
    // The pointer away from the rail, so no button is lit by hovering.
    session().movePointer({window.right() - 20, window.top() + 20});
  }

  // The screen once it has stayed the same for two settled captures in a row (a page that
  // finishes loading after a first quiet moment changes it once more).
  QImage quietScreen() {
    QImage last = session().settledScreenImage();
    DesktopSession::poll([&] {
      QImage next = session().settledScreenImage();
      const bool same = next == last;
      last = std::move(next);
      return same;
    });
    return last;
  }

  // The rail's buttons: the left strip below the menu bar (icons of both forms are in it).
  QImage rail(const QImage& screen) const {
    return screen.copy(QRect(window.left(), window.top() + 40, 64, window.height() - 40));
  }
  QRect window;
};

TEST_P(RailTest, TheRestoredSectionIsHighlightedAsIfChosen) {
  startIn(QStringLiteral("albums"), GetParam().width, GetParam().height);
  QImage restored;
  EXPECT_TRUE(DesktopSession::poll([&] {
    restored = rail(quietScreen());
    return primaryPixels(restored) > 30;
  })) << "no section is highlighted";
  session().screenshot("restored");

  // Another section moves the highlight; choosing albums again (third in both rails) brings
  // back exactly the restored look.
  session().key("ctrl+1");
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("last_active_root_section").toString() == "home"; }));
  EXPECT_GT(DesktopSession::difference(restored, rail(session().settledScreenImage())), 0.002);
  session().key("ctrl+3");
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("last_active_root_section").toString() == "albums"; }));
  EXPECT_TRUE(DesktopSession::poll([&] {
    return DesktopSession::difference(restored, rail(session().settledScreenImage())) < 0.001;
  })) << "the restored rail differs from the rail with albums chosen";
  session().screenshot("chosen");
  EXPECT_EQ(session().quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rail, RailTest,
                         ::testing::Values(RailCase{"Full", 1024, 768},
                                           RailCase{"Compact", 560, 700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RailTest, AShortWindowScrollsTheRailToItsHiddenSections) {
  // "works" is far below what 420 pixels show under the logo.
  startIn(QStringLiteral("works"), 1024, 420);
  const QImage before = quietScreen();
  session().screenshot("top");
  EXPECT_EQ(primaryPixels(rail(before)), 0) << "the current section should be out of sight";

  session().movePointer({window.left() + 60, window.top() + 150});
  for (int i = 0; i < 10; ++i) session().runTool("xdotool", {"click", "5", "sleep", "0.05"});
  // Away again, so the button under the pointer is not lit by hovering.
  session().movePointer({window.right() - 20, window.top() + 20});
  QImage after;
  EXPECT_TRUE(DesktopSession::poll([&] {
    after = quietScreen();
    return primaryPixels(rail(after)) > 30;
  })) << "the wheel did not bring the current section into view";
  session().screenshot("scrolled");
  EXPECT_GT(DesktopSession::difference(rail(before), rail(after)), 0.02);
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
