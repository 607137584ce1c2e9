// The stored window geometry on a real X screen (1280 × 800): used where it fits, else the
// default, so the window always comes up on the screen.
#include <gtest/gtest.h>
#include <QRect>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

struct StoredGeometry {
  const char* name;
  qint64 x, y, width, height;
  QRect expected;  // an empty position part: anywhere, as long as it is on the screen
  bool positioned;
};

class WindowGeometryTest : public DesktopTest,
                           public ::testing::WithParamInterface<StoredGeometry> {};

TEST_P(WindowGeometryTest, ComesBackOnTheScreen) {
  const StoredGeometry& g = GetParam();
  session().writeCatalogue([&](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.windowX = g.x;
    row.windowY = g.y;
    row.windowWidth = g.width;
    row.windowHeight = g.height;
    db::AppStatePersistence::insert(c, row);
  });
  session().start();
  session().waitForWindow();
  QRect shown;
  const bool placed = DesktopSession::poll([&] {
    shown = session().windowGeometry();
    return shown.size() == g.expected.size() &&
           (!g.positioned || shown.topLeft() == g.expected.topLeft());
  });
  session().screenshot("window");
  EXPECT_TRUE(placed) << "shown at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                      << shown.height();
  EXPECT_TRUE(QRect(0, 0, 1280, 800).intersects(shown));
  EXPECT_EQ(session().quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowGeometryTest,
    ::testing::Values(StoredGeometry{"Fits", 100, 50, 700, 500, QRect(100, 50, 700, 500), true},
                      StoredGeometry{"LargerThanTheScreenAndOffIt", 50000, -40000, 100000, 90000,
                                     QRect(0, 0, 1024, 768), false},
                      StoredGeometry{"BeyondTheIntegerRange", qint64(1) << 40, 10, qint64(1) << 35,
                                     600, QRect(0, 0, 1024, 600), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvella::e2e
