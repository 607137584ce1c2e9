#include "features/root/shell_wiring.h"

#include <stdexcept>

#include "core/logger.h"
#include "db/db_provider.h"

namespace sorvella::shell {

namespace {
std::runtime_error missing(const char* what) {
  return std::runtime_error(std::string("The shell has no ") + what + " installed");
}
}  // namespace

ShellHooks& shellHooks() {
  static ShellHooks hooks;
  return hooks;
}

void updateSettings(platform::ProviderContainer& container, SettingsChange change) {
  if (!shellHooks().updateSettings) {
    logger().e(QStringLiteral("A settings change was dropped: no settings notifier"));
    return;
  }
  shellHooks().updateSettings(container, std::move(change));
}

void toggleSidebarCollapse(platform::ProviderContainer& container) {
  updateSettings(container, [](AppStatePersistenceData s) {
    s.collapseSidebar = s.collapseSidebar == 1 ? 0 : 1;
    return s;
  });
}

QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer& container) {
  if (!shellHooks().loadedSettings) throw missing("settings notifier");
  co_return co_await shellHooks().loadedSettings(container);
}

platform::Subscription watchSettings(platform::ProviderContainer& container, SettingsListener fn) {
  if (!shellHooks().watchSettings) {
    fn(std::nullopt);
    return {};
  }
  return shellHooks().watchSettings(container, std::move(fn));
}

QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(platform::ProviderContainer& container) {
  if (shellHooks().readSettingsRow) co_return co_await shellHooks().readSettingsRow(container);
  const std::shared_ptr<Db> db = container.read(dbProvider);
  co_return co_await db->run([](platform::Connection& c) -> std::optional<AppStatePersistenceData> {
    const auto rows = db::AppStatePersistence::all(c);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  });
}

}  // namespace sorvella::shell

namespace sorvella::shell {

void installShellHooks() {
  // The settings notifier, the catalogue, the player and the play-queue restore are reached
  // through their providers; see shell_hooks_install.cpp.
  installNeighbourHooks(shellHooks());
}

}  // namespace sorvella::shell
