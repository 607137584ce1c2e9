/*
 * Carries the shell's requests to the settings, catalogue, database and player providers. Each
 * free function reads shellNeighboursProvider from the container it is given and forwards the
 * call, so an override in that container takes effect without the callers knowing. The
 * ShellNeighbours methods are the default behind it and keep no state of their own: what they need
 * comes from the container. That container is passed by reference into coroutines, so it has to
 * outlive the tasks they return.
 */
#include "features/root/shell_wiring.h"

#include "db/db_provider.h"
#include "features/root/navigation_keys.h"
#include "platform/channels/crash_reports.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/player.h"
#include "providers/tracks_table/tracks_table_index_provider.h"

namespace sorvella::shell {

void ShellNeighbours::updateSettings(platform::ProviderContainer& c, SettingsChange change) {
  // The change runs on the row the notifier passes in, not on a copy the caller read earlier. The
  // caller gets no task back, so it cannot tell from this call when the update is finished.
  platform::runDetached(
      c.notifier(appStatePersistenceProvider)
          .updateValue([change](const AppStatePersistenceData& d) { return change(d); }),
      QStringLiteral("settings update"));
}

QCoro::Task<AppStatePersistenceData> ShellNeighbours::loadedSettings(
    platform::ProviderContainer& c) {
  co_return co_await c.readFuture(appStatePersistenceProvider);
}

platform::Subscription ShellNeighbours::watchSettings(platform::ProviderContainer& c,
                                                      SettingsListener fn) {
  return c.listen(
      appStatePersistenceProvider,
      [fn](const auto&, const platform::AsyncValue<AppStatePersistenceData>& v) { fn(v.value()); },
      true);
}

QCoro::Task<std::optional<AppStatePersistenceData>> ShellNeighbours::readSettingsRow(
    platform::ProviderContainer& c) {
  // The coroutine holds its own reference to the database, which keeps it alive until the awaited
  // query has returned.
  const std::shared_ptr<Db> db = c.read(dbProvider);
  co_return co_await db->run(
      [](platform::Connection& connection) -> std::optional<AppStatePersistenceData> {
        const auto rows = db::AppStatePersistence::all(connection);
        // An empty table is a normal answer here, not an error; otherwise the first row counts as
        // the settings.
        if (rows.empty()) return std::nullopt;
        return rows.front();
      });
}

QCoro::Task<void> ShellNeighbours::loadCatalogue(platform::ProviderContainer& c) {
  // Asked for before the settings are awaited, so the albums load meanwhile. They are awaited
  // last, so a failed load reaches the caller from there, after the index has been requested if
  // the stored section is the tracks table.
  auto albums = c.readFuture(albumsProvider);
  // A start that opens on the tracks table has its index made on workers from the moment the
  // catalogue's rows are read, beside their grouping into albums and the making of the root
  // view, rather than after the table asks for it.
  auto settings = c.readFuture(appStatePersistenceProvider);
  const AppStatePersistenceData row = co_await std::move(settings);
  if (sectionToRestore(row.lastActiveRootSection) == NavigationKey::tracks)
    prepareTracksTableIndex(c);
  co_await std::move(albums);
}

QCoro::Task<void> ShellNeighbours::checkCatalogue(platform::ProviderContainer& c) {
  const std::shared_ptr<Db> db = c.read(dbProvider);
  auto checked = db->pagesChecked();
  co_await std::move(checked);
}

QCoro::Task<void> ShellNeighbours::togglePlayPause(platform::ProviderContainer& c) {
  const std::shared_ptr<platform::AudioPlayer> player = c.read(playerProvider);
  // Without a player the request ends quietly.
  if (!player) co_return;
  if (player->playing()) {
    player->pause();
  } else {
    player->play();
  }
}

QCoro::Task<void> ShellNeighbours::restorePlayQueue(platform::ProviderContainer& c) {
  co_await c.notifier(appStateProvider).restorePersistedState();
}

void updateSettings(platform::ProviderContainer& container, SettingsChange change) {
  container.read(shellNeighboursProvider)->updateSettings(container, std::move(change));
}

void toggleSidebarCollapse(platform::ProviderContainer& container) {
  updateSettings(container, [](AppStatePersistenceData s) {
    // Works on the row being updated, so two toggles in a row cancel out: 0 becomes 1, then 0
    // again. A stored value other than 1 counts as expanded and becomes 1.
    s.collapseSidebar = s.collapseSidebar == 1 ? 0 : 1;
    return s;
  });
}

QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->loadedSettings(container);
}

platform::Subscription watchSettings(platform::ProviderContainer& container, SettingsListener fn) {
  return container.read(shellNeighboursProvider)->watchSettings(container, std::move(fn));
}

QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(
    platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->readSettingsRow(container);
}

QCoro::Task<void> loadCatalogue(platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->loadCatalogue(container);
}

QCoro::Task<void> checkCatalogue(platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->checkCatalogue(container);
}

QCoro::Task<void> togglePlayPause(platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->togglePlayPause(container);
}

QCoro::Task<void> restorePlayQueue(platform::ProviderContainer& container) {
  return container.read(shellNeighboursProvider)->restorePlayQueue(container);
}

}  // namespace sorvella::shell
