/*
 * Checks how a stored window row becomes calls on a window service, how the window's geometry is
 * stored back, and which key presses count as play/pause. The restore cases give restoreWindow a
 * row and two fixed screen rectangles; a recording service notes the calls and passes them on, so
 * both their order and the resulting QWindow can be compared. Saving runs against a service with
 * fixed fractional values and ends in the fake shell's row. The WindowService test moves a real
 * QWindow through maximised, minimised and normal states and waits for signals or polls, because
 * the platform applies such changes asynchronously.
 */
#include <gtest/gtest.h>
#include <QWindow>

#include "features/root/root_view_state.h"
#include "features/root/window_restore.h"
#include "platform/channels/window_service.h"
#include "tests/app/features/root/fake_shell.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

// The four columns are set independently, so a case can leave out a single coordinate or
// dimension. The arguments are 64 bits wide, which lets cases hold values that no int can.
AppStatePersistenceData rowWith(std::optional<qint64> x, std::optional<qint64> y,
                                std::optional<qint64> w, std::optional<qint64> h) {
  AppStatePersistenceData row;
  row.windowX = x;
  row.windowY = y;
  row.windowWidth = w;
  row.windowHeight = h;
  return row;
}

TEST(WindowRestore, Cases) {
  const struct {
    const char* name;
    std::optional<AppStatePersistenceData> row;
    // Width and height fall back separately: 1921 exceeds the widest screen (1920), so the width
    // becomes 1024 while the stored height of 700 is kept.
    QSize size;
    // A missing y counts as 0, but a missing x drops the position. A window partly outside is
    // still placed; 3300 lies beyond the right edge of the second screen (1920 + 1280 = 3200) and
    // 1100 below the bottom at 1080, so those two are not.
    std::optional<QPoint> position;  // none: left where the platform put it
  } cases[] = {
      {"no row", std::nullopt, {1024, 768}, std::nullopt},
      {"row without geometry", AppStatePersistenceData{}, {1024, 768}, std::nullopt},
      {"everything", rowWith(120, 80, 900, 700), {900, 700}, QPoint(120, 80)},
      {"x without y", rowWith(150, std::nullopt, 800, 600), {800, 600}, QPoint(150, 0)},
      {"y without x", rowWith(std::nullopt, 90, 800, 600), {800, 600}, std::nullopt},
      {"width only",
       rowWith(std::nullopt, std::nullopt, 700, std::nullopt),
       {700, 768},
       std::nullopt},
      // Two screens side by side, 1920 × 1080 and 1280 × 1024: what does not fit is not used.
      {"on the second screen", rowWith(2000, 100, 800, 600), {800, 600}, QPoint(2000, 100)},
      {"partly off a screen", rowWith(-300, -20, 800, 600), {800, 600}, QPoint(-300, -20)},
      {"wider than every screen", rowWith(10, 10, 1921, 700), {1024, 700}, QPoint(10, 10)},
      {"taller than every screen", rowWith(10, 10, 800, 5000), {800, 768}, QPoint(10, 10)},
      {"no size", rowWith(10, 10, 0, -4), {1024, 768}, QPoint(10, 10)},
      {"off every screen", rowWith(3300, 40, 800, 600), {800, 600}, std::nullopt},
      {"below every screen", rowWith(100, 1100, 800, 600), {800, 600}, std::nullopt},
      {"beyond the integer range",
       rowWith(qint64(1) << 33, 10, qint64(1) << 40, 600),
       {1024, 600},
       std::nullopt},
      {"y beyond the integer range",
       rowWith(10, -(qint64(1) << 33), 800, 600),
       {800, 600},
       std::nullopt},
  };
  for (const auto& c : cases) {
    struct Recording : platform::WindowService {
      using WindowService::WindowService;
      // Entries are added before the call is passed on, so the list shows the order in which
      // restoreWindow asked.
      QStringList calls;
      QCoro::Task<void> setSize(QSizeF size) override {
        // A whole double is printed without a decimal point, so 800.0 gives "800" and matches the
        // expected text built from ints.
        calls << QString("size %1x%2").arg(size.width()).arg(size.height());
        co_await WindowService::setSize(size);
      }
      QCoro::Task<void> setPosition(QPointF p) override {
        calls << QString("position %1,%2").arg(p.x()).arg(p.y());
        co_await WindowService::setPosition(p);
      }
      QCoro::Task<void> show() override {
        calls << "show";
        co_await WindowService::show();
      }
      QCoro::Task<void> focus() override {
        calls << "focus";
        co_await WindowService::focus();
      }
    };
    QWindow window;
    // This size is expected by none of the cases, so a restore that left the window alone would
    // fail the size check.
    window.setGeometry(33, 44, 300, 200);
    Recording service(&window);
    test::await(
        restoreWindow(service, c.row, {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)}));
    QStringList expected{QString("size %1x%2").arg(c.size.width()).arg(c.size.height())};
    // Without an expected position the list has no such entry, so a needless setPosition call
    // fails the case too.
    if (c.position) expected << QString("position %1,%2").arg(c.position->x()).arg(c.position->y());
    expected << "show"
             << "focus";
    EXPECT_EQ(service.calls, expected) << c.name;
    EXPECT_TRUE(window.isVisible()) << c.name;
    EXPECT_EQ(window.size(), c.size) << c.name;
    EXPECT_EQ(service.titleBarStyle(), platform::TitleBarStyle::hidden);
  }
}

TEST(SaveWindowPosition, StoresTruncatedGeometry) {
  test::FakeShell fake;
  platform::ProviderContainer container{fake.overrides()};
  struct Reporting : platform::WindowService {
    // Fixed fractional values take the place of a real window, whose geometry would be whole
    // numbers chosen by the platform.
    QCoro::Task<QSizeF> getSize() override { co_return QSizeF(801.9, 600.2); }
    QCoro::Task<QPointF> getPosition() override { co_return QPointF(100.7, -3.5); }
  } service;
  test::await(saveWindowPosition(service, container));
  // Truncation goes towards zero: -3.5 is stored as -3, where rounding down would give -4, and
  // 801.9 as 801, where rounding to nearest would give 802.
  EXPECT_EQ(fake.row->windowX, 100);
  EXPECT_EQ(fake.row->windowY, -3);
  EXPECT_EQ(fake.row->windowWidth, 801);
  EXPECT_EQ(fake.row->windowHeight, 600);
}

// A maximised or minimised window reports (and so stores) the geometry it comes back to.
TEST(WindowService, ReportsTheNormalGeometryWhileMaximisedOrMinimised) {
  QWindow window;
  platform::WindowService service(&window);
  service.setSettleInterval(10);
  window.setGeometry(100, 60, 640, 480);
  window.show();
  // The service has to know the normal size before the window is maximised, otherwise there is
  // nothing for it to come back to.
  test::waitUntil([&] { return test::await(service.getSize()) == QSizeF(640, 480); });
  QSignalSpy maximized(&service, &platform::WindowService::maximized);
  QSignalSpy resized(&service, &platform::WindowService::resized);
  resized.clear();
  window.showMaximized();
  test::waitForSignal(maximized);
  // Events still queued behind the signal are handled first, so a late resize to the maximised
  // size would show up in the checks below.
  test::drainEvents();
  EXPECT_EQ(test::await(service.getSize()), QSizeF(640, 480));
  EXPECT_EQ(test::await(service.getPosition()), QPointF(100, 60));
  QSignalSpy minimized(&service, &platform::WindowService::minimized);
  // Minimised straight from the maximised state: the size must still be the normal one, not that
  // of the state just left.
  window.showMinimized();
  test::waitForSignal(minimized);
  EXPECT_EQ(test::await(service.getSize()), QSizeF(640, 480));
  // A resize in the normal state counts, once it has settled.
  window.showNormal();
  test::drainEvents();
  window.resize(700, 500);
  test::waitUntil([&] { return test::await(service.getSize()) == QSizeF(700, 500); });
}

TEST(RootViewState, SpaceWithoutModifiersIsPlayPause) {
  const struct {
    int key;
    // KeypadModifier tells where a key sits and is not a key held down, so it does not stop the
    // toggle, unlike Shift, Control, Alt and Meta.
    Qt::KeyboardModifiers modifiers;
    bool toggles;
  } cases[] = {
      {Qt::Key_Space, Qt::NoModifier, true},     {Qt::Key_Space, Qt::KeypadModifier, true},
      {Qt::Key_Space, Qt::ShiftModifier, false}, {Qt::Key_Space, Qt::ControlModifier, false},
      {Qt::Key_Space, Qt::AltModifier, false},   {Qt::Key_Space, Qt::MetaModifier, false},
      {Qt::Key_Return, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RootViewState::isPlayPauseKey(c.key, c.modifiers), c.toggles)
        << c.key << " " << c.modifiers;
  }
}

}  // namespace
}  // namespace sorvella
