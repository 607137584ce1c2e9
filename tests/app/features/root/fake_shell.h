// The shell's neighbours over an in-memory settings row, for the shell's tests.
#pragma once

#include <QList>
#include <memory>
#include <vector>

#include "features/root/shell_wiring.h"

namespace sorvella::test {

// Answers the shell's calls from plain fields: tests set the rows and the failure flag, and read
// the counters afterwards. A settings update goes through set(), which stores the new row and
// tells each listener before it returns. `databaseRow` is separate and does not follow those
// updates.
struct FakeShell : shell::ShellNeighbours {
  std::optional<AppStatePersistenceData> row = AppStatePersistenceData{};
  std::optional<AppStatePersistenceData> databaseRow;
  int updates = 0;
  int playPauseToggles = 0;
  int queueRestores = 0;
  bool readSettingsRowFails = false;
  QList<shell::SettingsListener*> listeners;

  // Listeners run inside the loop over `listeners`, so they must not subscribe or unsubscribe from
  // there.
  void set(std::optional<AppStatePersistenceData> next) {
    row = std::move(next);
    for (auto* l : listeners) (*l)(row);
  }

  // What a container needs to reach this fake as the shell's neighbours; the fake must outlive it.
  std::vector<platform::Override> overrides() {
    // The empty deleter leaves ownership with the test.
    return {
        platform::overrideWithValue(shell::shellNeighboursProvider,
                                    std::shared_ptr<shell::ShellNeighbours>(this, [](auto*) {}))};
  }

  void updateSettings(platform::ProviderContainer&, shell::SettingsChange change) override {
    ++updates;
    set(change(row.value_or(AppStatePersistenceData{})));
  }
  QCoro::Task<AppStatePersistenceData> loadedSettings(platform::ProviderContainer&) override {
    // Thrown inside a coroutine, this reaches the caller when the task is awaited.
    if (!row) throw std::runtime_error("settings failed");
    co_return *row;
  }
  platform::Subscription watchSettings(platform::ProviderContainer&,
                                       shell::SettingsListener fn) override {
    // The shared holder gives the listener a fixed address, by which it is removed again, and the
    // subscription keeps it alive.
    auto holder = std::make_shared<shell::SettingsListener>(std::move(fn));
    listeners.append(holder.get());
    (*holder)(row);
    return platform::Subscription([this, holder] { listeners.removeAll(holder.get()); });
  }
  QCoro::Task<std::optional<AppStatePersistenceData>> readSettingsRow(
      platform::ProviderContainer&) override {
    if (readSettingsRowFails) throw std::runtime_error("settings row unreadable");
    co_return databaseRow;
  }
  QCoro::Task<void> loadCatalogue(platform::ProviderContainer&) override { co_return; }
  QCoro::Task<void> togglePlayPause(platform::ProviderContainer&) override {
    ++playPauseToggles;
    co_return;
  }
  QCoro::Task<void> restorePlayQueue(platform::ProviderContainer&) override {
    ++queueRestores;
    co_return;
  }
};

}  // namespace sorvella::test
