#include "features/root/window_restore.h"

#include <QPointer>

#include "core/logger.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/window_service.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

QCoro::Task<void> restoreWindow(platform::WindowService& window, const std::optional<AppStatePersistenceData>& row) {
  const double width = row && row->windowWidth ? static_cast<double>(*row->windowWidth) : 1024.0;
  const double height = row && row->windowHeight ? static_cast<double>(*row->windowHeight) : 768.0;
  co_await window.setTitleBarStyle(platform::TitleBarStyle::hidden, true);
  co_await window.setSize(QSizeF(width, height));
  if (row && row->windowX) {
    co_await window.setPosition(QPointF(static_cast<double>(*row->windowX),
                                        row->windowY ? static_cast<double>(*row->windowY) : 0.0));
  }
  co_await window.show();
  co_await window.focus();
}

WindowRestore::WindowRestore(QObject* parent) : QObject(parent) {}

void WindowRestore::componentComplete() {
  if (started_) return;
  started_ = true;
  QPointer<WindowRestore> self(this);
  auto task = [](QPointer<WindowRestore> self) -> QCoro::Task<void> {
    try {
      auto* container = platform::containerForQml();
      if (!container) throw std::runtime_error("There is no root provider container");
      const auto row = co_await shell::readSettingsRow(*container);
      co_await restoreWindow(platform::windowService(), row);
      if (self) {
        self->restored_ = true;
        emit self->restoredChanged();
      }
    } catch (...) {
      logger().e(QStringLiteral("Restoring the window failed"), std::current_exception());
    }
  }(self);
  (void)task;
}

}  // namespace sorvella
