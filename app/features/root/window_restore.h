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
}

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
