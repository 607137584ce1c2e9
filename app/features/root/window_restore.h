// The application element's window restore: the stored size (1024 × 768 when none), the
// stored position only when windowX is stored, each where it fits on the screens, then the
// window shown and focused.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSize>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/app_state_persistence_table.h"

namespace sorvella {

namespace platform {
class WindowService;
class ProviderContainer;
}  // namespace platform

// The stored geometry where it fits: each stored dimension only when it is positive and no
// larger than the room of the largest screen area, else the default (1024 × 768); the stored
// position only when the window placed there overlaps a screen area. Values beyond the integer
// range count as not stored. With no screen areas known, only the range is checked.
struct RestoredGeometry {
  QSize size{1024, 768};
  std::optional<QPoint> position;
};
RestoredGeometry fitGeometry(const std::optional<AppStatePersistenceData>& row,
                             const QList<QRectF>& screens);

// Puts the window where the settings row says, once that row is read: `row` is the settings
// row read straight from the database, none when there is none.
QCoro::Task<void> restoreWindow(platform::WindowService& window,
                                const std::optional<AppStatePersistenceData>& row);
// The same against the given screen areas (the other reads them from the desktop's screens).
QCoro::Task<void> restoreWindow(platform::WindowService& window,
                                const std::optional<AppStatePersistenceData>& row,
                                QList<QRectF> screens);
// The stored title-bar style, size and position of restoreWindow, without showing the window.
QCoro::Task<void> placeWindow(platform::WindowService& window,
                              const std::optional<AppStatePersistenceData>& row,
                              QList<QRectF> screens);
// The start-up's first show: the window placed where the settings row says (read straight from
// the database when `readStoredGeometry`), then shown. A row that cannot be read leaves the
// default geometry: the window is shown whatever fails, so a failing start is seen. The window
// restore that follows takes the row read here (the next read would wait behind the catalogue's
// load), finds the window where this puts it, and nothing moves.
QCoro::Task<void> showWindowPlaced(platform::ProviderContainer& container, bool readStoredGeometry);
// The area each screen leaves to windows (its panels left out), in desktop coordinates.
QList<QRectF> screenAreas();

class WindowRestore : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool restored READ restored NOTIFY restoredChanged)

 public:
  explicit WindowRestore(QObject* parent = nullptr);
  bool restored() const { return restored_; }
  void classBegin() override {}
  void componentComplete() override;

 signals:
  void restoredChanged();

 private:
  bool restored_ = false;
  bool started_ = false;
};

}  // namespace sorvella
