// Shell hooks over an in-memory settings row, for the shell's tests.
#pragma once

#include <QList>
#include <memory>

#include "features/root/shell_wiring.h"

namespace sorvella::test {

struct FakeShell {
  std::optional<AppStatePersistenceData> row = AppStatePersistenceData{};
  std::optional<AppStatePersistenceData> databaseRow;
  int updates = 0;
  int playPauseToggles = 0;
  int queueRestores = 0;
  bool readSettingsRowFails = false;
  QList<shell::SettingsListener*> listeners;

  void set(std::optional<AppStatePersistenceData> next) {
    row = std::move(next);
    for (auto* l : listeners) (*l)(row);
  }

  // Installs itself as the shell's hooks until destroyed.
  FakeShell() {
    saved_ = shell::shellHooks();
    auto& h = shell::shellHooks();
    h.updateSettings = [this](platform::ProviderContainer&, shell::SettingsChange change) {
      ++updates;
      set(change(row.value_or(AppStatePersistenceData{})));
    };
    h.loadedSettings =
        [this](platform::ProviderContainer&) -> QCoro::Task<AppStatePersistenceData> {
      if (!row) throw std::runtime_error("settings failed");
      co_return *row;
    };
    h.watchSettings = [this](platform::ProviderContainer&, shell::SettingsListener fn) {
      auto holder = std::make_shared<shell::SettingsListener>(std::move(fn));
      listeners.append(holder.get());
      (*holder)(row);
      return platform::Subscription([this, holder] { listeners.removeAll(holder.get()); });
    };
    h.readSettingsRow =
        [this](
            platform::ProviderContainer&) -> QCoro::Task<std::optional<AppStatePersistenceData>> {
      if (readSettingsRowFails) throw std::runtime_error("settings row unreadable");
      co_return databaseRow;
    };
    h.loadCatalogue = [](platform::ProviderContainer&) -> QCoro::Task<void> { co_return; };
    h.togglePlayPause = [this](platform::ProviderContainer&) -> QCoro::Task<void> {
      ++playPauseToggles;
      co_return;
    };
    h.restorePlayQueue = [this](platform::ProviderContainer&) -> QCoro::Task<void> {
      ++queueRestores;
      co_return;
    };
  }
  ~FakeShell() { shell::shellHooks() = saved_; }
  FakeShell(const FakeShell&) = delete;

 private:
  shell::ShellHooks saved_;
};

}  // namespace sorvella::test
