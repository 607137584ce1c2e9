// The stored window geometry on a real X screen (1280 × 800): used where it fits, else the
// default, so the window always comes up on the screen.
#include <gtest/gtest.h>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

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

// The X server's own record of the top-level windows: every window's geometry as each
// CreateNotify and ConfigureNotify leaves it, and for each window the geometry it had when it
// was first mapped. With no window manager, the client's own requests are all there is.
class MapRecorder {
 public:
  explicit MapRecorder(DesktopSession& session) {
    xev_.setProcessEnvironment(session.environment());
    xev_.start("xev", {"-root", "-event", "substructure"});
    if (!xev_.waitForStarted(10000)) ADD_FAILURE() << "xev did not start";
    // xev prints nothing until it has its mask selected; a moment's wait gets it past that.
    DesktopSession::poll([] { return false; }, 500ms);
  }
  ~MapRecorder() {
    xev_.terminate();
    xev_.waitForFinished(5000);
  }
  // The geometry `window` (an X id, decimal as xdotool gives it) had when first mapped.
  std::optional<QRect> firstMapped(const QString& window) {
    read();
    const auto it = firstMapped_.find(window.toULongLong());
    if (it == firstMapped_.end()) return std::nullopt;
    return *it;
  }

 private:
  void read() {
    pending_ += xev_.readAllStandardOutput();
    static const QRegularExpression subject(QStringLiteral(R"(window 0x([0-9a-f]+))"));
    static const QRegularExpression place(
        QStringLiteral(R"(\((-?\d+),(-?\d+)\), width (\d+), height (\d+))"));
    qsizetype end;
    while ((end = pending_.indexOf("\n\n")) >= 0) {
      const QString block = QString::fromUtf8(pending_.left(end)).trimmed();
      pending_.remove(0, end + 2);
      // The block's last window is the one it is about; the first is the root it came through.
      quint64 window = 0;
      for (auto m = subject.globalMatch(block); m.hasNext();)
        window = m.next().captured(1).toULongLong(nullptr, 16);
      if (block.startsWith(QLatin1String("CreateNotify")) ||
          block.startsWith(QLatin1String("ConfigureNotify"))) {
        const auto m = place.match(block);
        if (m.hasMatch())
          geometry_[window] = QRect(m.captured(1).toInt(), m.captured(2).toInt(),
                                    m.captured(3).toInt(), m.captured(4).toInt());
      } else if (block.startsWith(QLatin1String("MapNotify")) && !firstMapped_.contains(window)) {
        firstMapped_[window] = geometry_.value(window);
      }
    }
  }

  QProcess xev_;
  QByteArray pending_;
  QHash<quint64, QRect> geometry_;
  QHash<quint64, QRect> firstMapped_;
};

// The stored size and place are the window's from the start: it is never mapped at the
// default and moved there afterwards.
TEST_F(DesktopTest, TheStoredGeometryIsTheFirstGeometryTheWindowIsMappedWith) {
  session().writeCatalogue([&](platform::Connection& c) {
    AppStatePersistenceCompanion row;
    row.windowX = 120;
    row.windowY = 70;
    row.windowWidth = 900;
    row.windowHeight = 620;
    db::AppStatePersistence::insert(c, row);
  });
  MapRecorder recorder(session());
  session().start();
  const QString window = session().waitForWindow();
  std::optional<QRect> mapped;
  DesktopSession::poll([&] { return (mapped = recorder.firstMapped(window)).has_value(); }, 10s);
  ASSERT_TRUE(mapped.has_value()) << "no MapNotify seen for window " << window.toStdString();
  EXPECT_EQ(*mapped, QRect(120, 70, 900, 620))
      << "first mapped at " << mapped->x() << "," << mapped->y() << " " << mapped->width() << "x"
      << mapped->height();
  EXPECT_EQ(session().windowGeometry(), QRect(120, 70, 900, 620));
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
