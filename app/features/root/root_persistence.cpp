#include "features/root/root_persistence.h"

#include "core/log.h"
#include "features/root/shell_wiring.h"
#include "features/root/startup_sequence.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

RootPersistence::RootPersistence(QObject* parent) : QObject(parent) {}

void RootPersistence::componentComplete() {
  if (started_) return;
  started_ = true;
  auto* container = platform::containerForQml();
  if (!container) return;
  auto task = [](platform::ProviderContainer* c) -> QCoro::Task<void> {
    try {
      // The root view is made while the catalogue loads; the restored queue, which the player
      // then stores again, waits until start-up is done.
      const auto started = StartupDoneGate::opened();
      co_await started;
      co_await shell::restorePlayQueue(*c);
    } catch (...) {
      qCCritical(lcAudio).noquote()
          << withError(QStringLiteral("Restoring the play queue failed"), std::current_exception());
    }
  }(container);
  (void)task;
}

}  // namespace sorvella
