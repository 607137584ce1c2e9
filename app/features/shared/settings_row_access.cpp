/*
 * Gives settings pages a one-time read and a fire-and-forget change of the settings row, both
 * through appStatePersistenceProvider. Each starts a detached task and returns at once, with the
 * context string naming the task.
 */
#include "features/shared/settings_row_access.h"

#include "platform/channels/crash_reports.h"
#include "providers/app_state_persistence.h"

namespace sorvella {

namespace {

QCoro::Task<void> showWhenLoaded(platform::ProviderContainer* container, std::weak_ptr<bool> alive,
                                 std::function<void(const AppStatePersistenceData&)> show) {
  auto rowTask = container->readFuture(appStatePersistenceProvider);
  const AppStatePersistenceData row = co_await std::move(rowTask);
  // Tested after the wait, not before it, because the page behind `show` may have gone while the
  // row was loading.
  if (!alive.expired()) show(row);
}

}  // namespace

void whenSettingsLoaded(platform::ProviderContainer* container, std::weak_ptr<bool> alive,
                        std::function<void(const AppStatePersistenceData&)> show,
                        const QString& context) {
  // Without a container `show` is never called.
  if (!container) return;
  platform::runDetached(showWhenLoaded(container, std::move(alive), std::move(show)), context);
}

void changeSettings(platform::ProviderContainer* container,
                    std::function<void(AppStatePersistenceData&)> change, const QString& context) {
  if (!container) return;
  platform::runDetached(container->notifier(appStatePersistenceProvider)
                            .updateValue([change](const AppStatePersistenceData& row) {
                              // The row arrives as const, so the change is made on a copy, and
                              // fields that `change` leaves alone keep their current values.
                              AppStatePersistenceData next = row;
                              change(next);
                              return next;
                            }),
                        context);
}

}  // namespace sorvella
