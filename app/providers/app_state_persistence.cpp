#include "providers/app_state_persistence.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "core/layout.h"
#include "core/log.h"
#include "core/text_space.h"
#include "db/single_rows.h"
#include "platform/async/completer.h"

namespace sorvella {

using platform::Connection;

namespace {

// Resumes in a later turn of the event loop.
QCoro::Task<void> nextTurn() {
  platform::Completer<void> done;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [done]() mutable { done.complete(); }, Qt::QueuedConnection);
  co_await done.future();
}

}  // namespace

QCoro::Task<AppStatePersistenceData> AppStatePersistence::build(platform::Ref& ref) {
  listenSelf([this](const auto&, const platform::AsyncValue<AppStatePersistenceData>& next) {
    if (!next.hasData()) return;
    const bool asRead = read_ && *read_ == *next.value();
    read_.reset();
    if (!asRead) {
      writeBack(*next.value());
      return;
    }
    // The row as it was just read goes back a turn later, behind the reads that the value
    // lets start (the catalogue's load): until the catalogue's pages are checked, a write
    // waits for the check, and every statement after it waits too. A change before then
    // writes the whole row itself, and this write is dropped.
    const quint64 version = version_;
    const std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive, version, row = *next.value()] {
      if (!alive.expired() && version_ == version) writeBack(row);
    });
  });
  std::shared_ptr<Db> db = ref.watch(dbProvider);
  db_ = db;
  auto reading = db->run(&db::readOrInsertSettingsRow);
  AppStatePersistenceData row = co_await std::move(reading);
  read_ = row;
  co_return row;
}

namespace {
std::chrono::milliseconds g_firstRetryDelay{1000};
constexpr std::chrono::milliseconds kLongestRetryDelay{30000};
}  // namespace

void AppStatePersistence::setRetryDelayForTesting(std::chrono::milliseconds first) {
  g_firstRetryDelay = first;
}

void AppStatePersistence::writeBack(const AppStatePersistenceData& row) {
  if (!db_) return;
  const quint64 version = ++version_;
  ++writesInFlight_;
  // Not awaited: the worker runs writes in the order of the changes, so the row ends with
  // the last value. The write is queued here; what follows holds no reference to the database,
  // which joins its worker, every queued write done, when it goes.
  QCoro::Task<void> writing =
      db_->run([row](Connection& c) { db::AppStatePersistence::replace(c, row); });
  [](AppStatePersistence* self, std::weak_ptr<bool> alive, QCoro::Task<void> write,
     quint64 version) -> QCoro::Task<void> {
    std::exception_ptr error;
    try {
      co_await std::move(write);
    } catch (...) {
      error = std::current_exception();
    }
    if (alive.expired()) co_return;
    --self->writesInFlight_;
    if (!error) {
      self->writtenVersion_ = std::max(self->writtenVersion_, version);
      self->retryDelay_ = std::chrono::milliseconds(0);
      co_return;
    }
    qCCritical(lcSettings).noquote()
        << withError(QStringLiteral("Writing the settings row failed"), error);
    self->writeFailed(version);
  }(this, alive_, std::move(writing), version);
}

void AppStatePersistence::writeFailed(quint64 version) {
  // A later write carries the whole row as well; only the last one's failure needs a retry.
  if (version != version_ || written()) return;
  if (!retryTimer_) {
    retryTimer_ = std::make_unique<QTimer>();
    retryTimer_->setSingleShot(true);
    QObject::connect(retryTimer_.get(), &QTimer::timeout, retryTimer_.get(), [this] { retry(); });
  }
  retryDelay_ =
      retryDelay_.count() == 0 ? g_firstRetryDelay : std::min(retryDelay_ * 2, kLongestRetryDelay);
  qCCritical(lcSettings).noquote()
      << QStringLiteral("The settings row keeps its earlier values; trying again in %1 ms")
             .arg(retryDelay_.count());
  retryTimer_->start(retryDelay_);
}

void AppStatePersistence::retry() {
  if (written() || writesInFlight_ > 0) return;
  const auto& current = state();
  if (current.hasValue()) writeBack(*current.value());
}

void AppStatePersistence::applyOne() {
  Update update = std::move(pending_.front());
  pending_.pop_front();
  const auto& current = state();
  if (current.hasError() || !current.hasValue()) {
    qCCritical(lcSettings).noquote() << withError(
        QStringLiteral("A settings change was dropped: the settings could not be loaded"),
        current.errorValue());
    return;
  }
  // A change that throws is that change's failure alone: the value stays and the changes
  // after it still apply.
  try {
    setData(update(*current.value()));
  } catch (...) {
    qCCritical(lcSettings).noquote() << withError(
        QStringLiteral("A settings change failed and was not applied"), std::current_exception());
  }
}

QCoro::Task<void> AppStatePersistence::updateValue(Update update) {
  pending_.push_back(std::move(update));
  if (!applying_) {
    applying_ = true;
    applyPending(this, alive_);
  }
  co_return;
}

QCoro::Task<void> AppStatePersistence::applyPending(AppStatePersistence* self,
                                                    std::weak_ptr<bool> alive) {
  // Clears the flag however this ends, so a later change starts a new round.
  struct Done {
    AppStatePersistence* self;
    std::weak_ptr<bool> alive;
    ~Done() {
      if (!alive.expired()) self->applying_ = false;
    }
  } done{self, alive};
  co_await nextTurn();
  while (!alive.expired() && !self->pending_.empty()) {
    if (self->state().isLoading()) {
      try {
        co_await self->future();
      } catch (...) {
        // The error state is handled below, update by update.
      }
      continue;
    }
    self->applyOne();
  }
}

bool AppStatePersistence::flushBlocking(std::chrono::milliseconds limit) {
  QElapsedTimer elapsed;
  elapsed.start();
  const std::weak_ptr<bool> alive = alive_;
  auto settled = [&] { return pending_.empty() && written() && writesInFlight_ == 0; };
  while (!alive.expired() && !settled() && elapsed.elapsed() < limit.count()) {
    if (!pending_.empty() && !state().isLoading()) {
      while (!pending_.empty()) applyOne();
      continue;
    }
    // A write that failed is tried again at once rather than after its delay.
    if (!written() && writesInFlight_ == 0) {
      if (retryTimer_) retryTimer_->stop();
      retry();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  if (alive.expired()) return true;
  if (!settled()) {
    qCCritical(lcSettings).noquote()
        << QStringLiteral("Quitting before the settings were written: the last changes are lost");
    return false;
  }
  return true;
}

QCoro::Task<void> AppStatePersistence::toggleSidebarCollapse() {
  return updateValue([](const AppStatePersistenceData& d) {
    AppStatePersistenceData next = d;
    next.collapseSidebar = d.collapseSidebar == 1 ? 0 : 1;
    return next;
  });
}

QString splitCharacters(const AppStatePersistenceData& row) {
  if (row.splitTags != 1) return {};
  if (row.splitTagsCharacters && !text::isBlank(*row.splitTagsCharacters)) {
    QString chars = *row.splitTagsCharacters;
    return chars.replace(QLatin1String("[]"), QString());
  }
  return kDefaultSplitCharacters;
}

Brightness brightnessOf(const std::optional<AppStatePersistenceData>& row,
                        Brightness platformBrightness) {
  if (row && row->theme) {
    if (*row->theme == QLatin1String("light")) return Brightness::light;
    if (*row->theme == QLatin1String("dark")) return Brightness::dark;
  }
  return platformBrightness;
}

QList<NavigationKey> primaryKeysOf(const AppStatePersistenceData& row, double windowWidth) {
  const QList<NavigationKey> stored =
      navigation_keys::keysFromString(row.rootSections.value_or(QString()));
  QList<NavigationKey> keys = navigation_keys::defaultAll();
  if (!stored.isEmpty()) {
    auto rank = [&stored](NavigationKey k) {
      const qsizetype at = stored.indexOf(k);
      return at < 0 ? stored.size() : at;
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&rank](NavigationKey a, NavigationKey b) { return rank(a) < rank(b); });
  }
  if (isMedium(windowWidth)) return keys;
  QList<NavigationKey> narrow = keys.first(4);
  narrow << NavigationKey::more;
  return narrow;
}

namespace {
// A width at which the navigation shows every section.
constexpr double kWideWindow = 600;
static_assert(isMedium(kWideWindow));
}  // namespace

QList<NavigationKey> overflowKeysOf(const AppStatePersistenceData& row, double windowWidth) {
  const QList<NavigationKey> primary = primaryKeysOf(row, windowWidth);
  QList<NavigationKey> rest;
  // In the user's order, as the rail and the bottom bar are.
  for (NavigationKey k : primaryKeysOf(row, kWideWindow)) {
    if (!primary.contains(k)) rest << k;
  }
  return rest;
}

void installSettingsFlushOnQuit(platform::ProviderContainer* container,
                                std::chrono::milliseconds limit) {
  auto* app = QCoreApplication::instance();
  if (!app || !container) return;
  QPointer<platform::ProviderContainer> guarded(container);
  QObject::connect(app, &QCoreApplication::aboutToQuit, container, [guarded, limit] {
    // Settings that were never loaded have nothing to write.
    if (!guarded || !guarded->exists(appStatePersistenceProvider)) return;
    guarded->notifier(appStatePersistenceProvider).flushBlocking(limit);
  });
}

}  // namespace sorvella
