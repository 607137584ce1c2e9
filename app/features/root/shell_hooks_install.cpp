/*
 * Fills a ShellHooks table with lambdas that do the shell's work on the settings, albums, player
 * and app-state providers. Each lambda receives the container when it is called, so installing
 * reads no provider and keeps no container. The load and restore hooks finish when the provider
 * work they await does, while updateSettings hands its task to runDetached and gives the caller
 * nothing to wait for.
 */
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/player.h"
#include "features/root/shell_wiring.h"
#include "platform/channels/crash_reports.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"

namespace sorvella::shell {

void installNeighbourHooks(ShellHooks& hooks) {
  hooks.updateSettings = [](platform::ProviderContainer& c, SettingsChange change) {
    platform::runDetached(c.notifier(appStatePersistenceProvider)
                              .updateValue([change](const AppStatePersistenceData& d) { return change(d); }),
                          QStringLiteral("settings update"));
  };
  hooks.loadedSettings = [](platform::ProviderContainer& c) -> QCoro::Task<AppStatePersistenceData> {
    co_return co_await c.readFuture(appStatePersistenceProvider);
  };
  hooks.watchSettings = [](platform::ProviderContainer& c, SettingsListener fn) {
    return c.listen(
        appStatePersistenceProvider,
        [fn](const auto&, const platform::AsyncValue<AppStatePersistenceData>& v) { fn(v.value()); }, true);
  };
  hooks.loadCatalogue = [](platform::ProviderContainer& c) -> QCoro::Task<void> {
    // Waits for the albums alone; unlike ShellNeighbours::loadCatalogue, it prepares no tracks
    // table index.
    co_await c.readFuture(albumsProvider);
  };
  hooks.togglePlayPause = [](platform::ProviderContainer& c) -> QCoro::Task<void> {
    const std::shared_ptr<platform::AudioPlayer> player = c.read(playerProvider);
    if (!player) co_return;
    if (player->playing()) {
      player->pause();
    } else {
      player->play();
    }
  };
  hooks.restorePlayQueue = [](platform::ProviderContainer& c) -> QCoro::Task<void> {
    co_await c.notifier(appStateProvider).restorePersistedState();
  };
}

}  // namespace sorvella::shell
