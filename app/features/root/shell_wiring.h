// How the shell reaches its neighbours: the settings notifier (AppStatePersistence), the
// catalogue, the player and the play-queue restore. Everything of the shell goes through
// these functions, which ask `shellNeighboursProvider`; its default works on the neighbours'
// own providers, and tests override it with their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella::shell {

using SettingsChange = std::function<AppStatePersistenceData(AppStatePersistenceData)>;
using SettingsListener = std::function<void(const std::optional<AppStatePersistenceData>&)>;

class ShellNeighbours {
 public:
  virtual ~ShellNeighbours() = default;

  // AppStatePersistence::updateValue: returns at once; the notifier writes the row itself.
  virtual void updateSettings(platform::ProviderContainer& c, SettingsChange change);
  // The loaded settings row.
  virtual QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer& c);
  // The current row (none while it loads or failed): now, and after every change.
  virtual platform::Subscription watchSettings(platform::ProviderContainer& c, SettingsListener fn);
  // The settings row straight from the database (none when there is no row yet).
  virtual QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(
      platform::ProviderContainer& c);
  // Loads the whole catalogue (the value of albumsProvider).
  virtual QCoro::Task<void> loadCatalogue(platform::ProviderContainer& c);
  // Checks every page of the catalogue for damage, which refuses it (Db::pagesChecked).
  virtual QCoro::Task<void> checkCatalogue(platform::ProviderContainer& c);
  // Space: pauses a playing player, else tells it to play.
  virtual QCoro::Task<void> togglePlayPause(platform::ProviderContainer& c);
  // AppState::restorePersistedState: the stored queue, without starting playback.
  virtual QCoro::Task<void> restorePlayQueue(platform::ProviderContainer& c);
};

inline const auto shellNeighboursProvider =
    platform::Provider<std::shared_ptr<ShellNeighbours>>::keepAlive(
        "shellNeighboursProvider",
        [](platform::Ref&) { return std::make_shared<ShellNeighbours>(); });

void updateSettings(platform::ProviderContainer& container, SettingsChange change);
// AppStatePersistence::toggleSidebarCollapse.
void toggleSidebarCollapse(platform::ProviderContainer& container);
QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer& container);
platform::Subscription watchSettings(platform::ProviderContainer& container, SettingsListener fn);
QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(
    platform::ProviderContainer& container);
QCoro::Task<void> loadCatalogue(platform::ProviderContainer& container);
QCoro::Task<void> checkCatalogue(platform::ProviderContainer& container);
QCoro::Task<void> togglePlayPause(platform::ProviderContainer& container);
QCoro::Task<void> restorePlayQueue(platform::ProviderContainer& container);

}  // namespace sorvella::shell
