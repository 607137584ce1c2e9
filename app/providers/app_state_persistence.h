// The settings row in memory: the one source of truth for settings while the program runs.
// Readers watch selections of its value; writers replace the value through `updateValue`; the
// notifier writes every new value back to the row by itself.
#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/navigation_key.h"
#include "db/db_provider.h"
#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class AppStatePersistence : public platform::AsyncNotifier<AppStatePersistenceData> {
 public:
  using Update = std::function<AppStatePersistenceData(const AppStatePersistenceData&)>;

  // The one row: read, or on a first start inserted with its defaults and read back by id.
  QCoro::Task<AppStatePersistenceData> build(platform::Ref& ref) override;

  // Makes `update(current)` the new value. Returns at once, before the value is set; updates
  // are applied one after another in call order, each to the value the previous produced
  // (a value still loading is waited for). While the settings failed to load the update is
  // dropped and the failure logged.
  QCoro::Task<void> updateValue(Update update);

  // collapseSidebar 1 becomes 0, anything else 1.
  QCoro::Task<void> toggleSidebarCollapse();

  // Applies the queued changes at once and waits, up to `limit`, until the row holds the last
  // value (a write that fails is tried again meanwhile); false, and logged, when it does not.
  bool flushBlocking(std::chrono::milliseconds limit);

  // Whether the row holds the value in memory.
  bool written() const { return writtenVersion_ == version_; }

  // How long a failed write waits before it is tried again (it doubles up to 30 s).
  static void setRetryDelayForTesting(std::chrono::milliseconds first);

 private:
  void writeBack(const AppStatePersistenceData& row);
  void writeFailed(quint64 version);
  void retry();
  void applyOne();
  static QCoro::Task<void> applyPending(AppStatePersistence* self, std::weak_ptr<bool> alive);

  std::shared_ptr<Db> db_;
  std::optional<AppStatePersistenceData> read_;  // the row the build read, until it is the value
  std::deque<Update> pending_;
  bool applying_ = false;
  // Each value set is a version; the row holds `writtenVersion_`. A failed write of the last
  // version is tried again with the value in memory then, after `retryDelay_`.
  quint64 version_ = 0;
  quint64 writtenVersion_ = 0;
  int writesInFlight_ = 0;
  std::chrono::milliseconds retryDelay_{0};
  std::unique_ptr<QTimer> retryTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Before the program ends, the settings changes still queued or being written reach the row.
void installSettingsFlushOnQuit(platform::ProviderContainer* container,
                                std::chrono::milliseconds limit = std::chrono::seconds(10));

inline const auto appStatePersistenceProvider =
    platform::AsyncNotifierProvider<AppStatePersistence>::keepAlive("appStatePersistenceProvider");

// The characters of the default split set, taken literally: ",/>&;" then backslash-r and
// backslash-n (two characters each), which the tag splitter reads as line breaks.
inline const QString kDefaultSplitCharacters = QStringLiteral(",/>&;\\r\\n");

// The characters at which tags are split: empty when splitting is off; the stored characters
// with every "[]" removed when they hold something other than white space; else the default.
QString splitCharacters(const AppStatePersistenceData& row);

enum class Brightness { light, dark };

// "light" and "dark" as stored; anything else, or no row, follows the platform.
Brightness brightnessOf(const std::optional<AppStatePersistenceData>& row,
                        Brightness platformBrightness);

// The sections shown in the navigation: the default sections in the stored order (sections not
// stored after the stored ones, in default order); a window narrower than 600 shows the first
// four and `more`.
QList<NavigationKey> primaryKeysOf(const AppStatePersistenceData& row, double windowWidth);
// The default sections that the navigation does not show; none in a wide window.
QList<NavigationKey> overflowKeysOf(const AppStatePersistenceData& row, double windowWidth);

}  // namespace sorvella
