// How the shell reaches its neighbours: the settings notifier (AppStatePersistence), the
// catalogue, the player and the play-queue restore. Everything of the shell goes through
// these functions; `shellHooks()` holds their implementations, which the App installs at
// start (installShellHooks) and tests replace with their own.
#pragma once

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella::shell {

using SettingsChange = std::function<AppStatePersistenceData(AppStatePersistenceData)>;
using SettingsListener = std::function<void(const std::optional<AppStatePersistenceData>&)>;

struct ShellHooks {
  // AppStatePersistence::updateValue: returns at once; the notifier writes the row itself.
  std::function<void(platform::ProviderContainer&, SettingsChange)> updateSettings;
  // The loaded settings row.
  std::function<QCoro::Task<AppStatePersistenceData>(platform::ProviderContainer&)> loadedSettings;
  // The current row (none while it loads or failed): now, and after every change.
  std::function<platform::Subscription(platform::ProviderContainer&, SettingsListener)> watchSettings;
  // The settings row straight from the database (none when there is no row yet).
  std::function<QCoro::Task<std::optional<AppStatePersistenceData>>(platform::ProviderContainer&)> readSettingsRow;
  // Loads the whole catalogue (the value of albumsProvider).
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> loadCatalogue;
  // Space: pauses a playing player, else tells it to play.
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> togglePlayPause;
  // AppState::restorePersistedState: the stored queue, without starting playback.
  std::function<QCoro::Task<void>(platform::ProviderContainer&)> restorePlayQueue;
};

ShellHooks& shellHooks();
// The App's own implementations, on the neighbours' providers.
void installShellHooks();
// Fills in what the neighbours' providers offer (shell_hooks_install.cpp).
void installNeighbourHooks(ShellHooks& hooks);

void updateSettings(platform::ProviderContainer& container, SettingsChange change);
// AppStatePersistence::toggleSidebarCollapse.
void toggleSidebarCollapse(platform::ProviderContainer& container);
QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer& container);
platform::Subscription watchSettings(platform::ProviderContainer& container, SettingsListener fn);
QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(platform::ProviderContainer& container);

}  // namespace sorvella::shell
