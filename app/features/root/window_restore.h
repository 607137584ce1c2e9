// The application element's window restore: the stored size (1024 × 768 when none), the
// stored position only when windowX is stored, then the window shown and focused.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/app_state_persistence_table.h"

namespace sorvella {

namespace platform {
class WindowService;
}

// `_restoreDesktopWindowPosition` after its first step: `row` is the settings row read straight
// from the database, none when there is none.
QCoro::Task<void> restoreWindow(platform::WindowService& window, const std::optional<AppStatePersistenceData>& row);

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
