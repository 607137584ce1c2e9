/*
 * Works out where the main window belongs from the stored settings row and the screens, and drives
 * the window service to put it there. At start-up showWindowPlaced() reads the row, places and
 * shows the window, and leaves the row in placedRow(). WindowRestore, once its QML element is
 * complete, takes that row or reads its own, places the window again, then shows and focuses it.
 * Both paths get their geometry from fitGeometry() by way of placeWindow().
 */
#include "features/root/window_restore.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <utility>

#include "core/log.h"
#include "features/root/file_watch_shell.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/window_service.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

namespace {
// The settings row the start-up's first show read, for the window restore that follows it: read
// again, the row would wait on the database worker behind the catalogue's load.
std::optional<std::optional<AppStatePersistenceData>>& placedRow() {
  // The outer optional says whether a row was handed over at all, the inner one whether the
  // database held one. An empty inner value is thus a finished read and is not repeated.
  static std::optional<std::optional<AppStatePersistenceData>> row;
  return row;
}
}  // namespace

RestoredGeometry fitGeometry(const std::optional<AppStatePersistenceData>& row,
                             const QList<QRectF>& screens) {
  RestoredGeometry out;
  // The widest and the tallest room any screen offers; without screens, no bound but the type's.
  double roomWidth = std::numeric_limits<int>::max();
  double roomHeight = std::numeric_limits<int>::max();
  if (!screens.isEmpty()) {
    roomWidth = roomHeight = 0;
    // Width and height are taken separately: areas of 1920 × 1040 and 1080 × 1880 give a room of
    // 1920 × 1880.
    for (const QRectF& area : screens) {
      roomWidth = std::max(roomWidth, area.width());
      roomHeight = std::max(roomHeight, area.height());
    }
  }
  const auto usable = [](const std::optional<qint64>& v, double room) {
    return v && *v > 0 && *v <= std::numeric_limits<int>::max() && double(*v) <= room;
  };
  // Each dimension stands alone: a stored 5000 × 700 on a single 1920 × 1040 area becomes 1024 ×
  // 700.
  if (row && usable(row->windowWidth, roomWidth)) out.size.setWidth(int(*row->windowWidth));
  if (row && usable(row->windowHeight, roomHeight)) out.size.setHeight(int(*row->windowHeight));
  if (!row || !row->windowX) return out;
  const auto inRange = [](qint64 v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  };
  const qint64 x = *row->windowX;
  // A stored windowX without a windowY still gives a position, at the top edge.
  const qint64 y = row->windowY.value_or(0);
  // The check comes before the narrowing to int below, which would otherwise turn a huge stored
  // value into some other position.
  if (!inRange(x) || !inRange(y)) return out;
  const QPoint position{int(x), int(y)};
  // The overlap is tested with the size chosen above, not the stored one. With a width of 1024 and
  // a screen starting at 0, x = -900 reaches to 124 and is kept, while x = -1100 ends at -76 and
  // is dropped.
  const QRectF placed(QPointF(position), QSizeF(out.size));
  const bool onAScreen =
      screens.isEmpty() || std::any_of(screens.begin(), screens.end(),
                                       [&](const QRectF& area) { return area.intersects(placed); });
  if (onAScreen) out.position = position;
  return out;
}

QList<QRectF> screenAreas() {
  QList<QRectF> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas << QRectF(screen->availableGeometry());
  return areas;
}

QCoro::Task<void> restoreWindow(platform::WindowService& window,
                                const std::optional<AppStatePersistenceData>& row) {
  auto restore = restoreWindow(window, row, screenAreas());
  co_await std::move(restore);
}

QCoro::Task<void> restoreWindow(platform::WindowService& window,
                                const std::optional<AppStatePersistenceData>& row,
                                QList<QRectF> screens) {
  auto place = placeWindow(window, row, std::move(screens));
  co_await std::move(place);
  co_await window.show();
  co_await window.focus();
}

// `window` and `row` are references held across the waits, so the caller must keep both alive
// until the task ends; `screens` is taken by value and needs no such care.
QCoro::Task<void> placeWindow(platform::WindowService& window,
                              const std::optional<AppStatePersistenceData>& row,
                              QList<QRectF> screens) {
  const RestoredGeometry geometry = fitGeometry(row, screens);
  co_await window.setTitleBarStyle(platform::TitleBarStyle::hidden, true);
  co_await window.setSize(QSizeF(geometry.size));
  if (geometry.position) co_await window.setPosition(QPointF(*geometry.position));
}

QCoro::Task<void> showWindowPlaced(platform::ProviderContainer& container,
                                   bool readStoredGeometry) {
  platform::WindowService& window = platform::windowService();
  if (readStoredGeometry) {
    try {
      auto read = shell::readSettingsRow(container);
      const auto row = co_await std::move(read);
      // Stored before the placing, so the later restore has the row even when a window call below
      // throws. When the read itself throws, placedRow() stays empty and the restore reads for
      // itself.
      placedRow() = row;
      auto place = placeWindow(window, row, screenAreas());
      co_await std::move(place);
    } catch (...) {
      // The catalogue's own load meets the same failure and shows it; here it only costs the
      // stored geometry.
      qCDebug(lcUi).noquote() << withError(
          QStringLiteral("The stored window geometry could not be read"), std::current_exception());
    }
  }
  // Outside the try block, so it is reached after a failed read or placing too. Focus is left to
  // restoreWindow().
  co_await window.show();
  platform::timeline::mark(QStringLiteral("window shown"));
}

WindowRestore::WindowRestore(QObject* parent) : QObject(parent) {}

void WindowRestore::componentComplete() {
  // Set before the first wait, the flag keeps a second call from starting another restore.
  if (started_) return;
  started_ = true;
  QPointer<WindowRestore> self(this);
  // The lambda captures nothing and takes the pointer as a parameter: parameters are kept in the
  // coroutine's frame, while captures would go with the lambda object at the end of this
  // statement.
  auto task = [](QPointer<WindowRestore> self) -> QCoro::Task<void> {
    try {
      auto* container = platform::containerForQml();
      if (!container) throw std::runtime_error("There is no root provider container");
      std::optional<AppStatePersistenceData> row;
      // Taking the row also empties the slot, so a WindowRestore made later reads the database
      // afresh.
      if (auto placed = std::exchange(placedRow(), std::nullopt)) {
        row = std::move(*placed);
      } else {
        auto read = shell::readSettingsRow(*container);
        row = co_await std::move(read);
      }
      auto restore = restoreWindow(platform::windowService(), row);
      co_await std::move(restore);
      platform::timeline::mark(QStringLiteral("window restored"));
      // The element can be destroyed during the waits. The window is restored all the same; only
      // the flag and its signal are skipped.
      if (self) {
        self->restored_ = true;
        emit self->restoredChanged();
      }
    } catch (...) {
      qCCritical(lcUi).noquote() << withError(QStringLiteral("Restoring the window failed"),
                                              std::current_exception());
      // No root view comes now: the start-up scan waits for nothing more.
      StartupScanGate::release();
    }
  }(self);
  (void)task;
}

}  // namespace sorvella
