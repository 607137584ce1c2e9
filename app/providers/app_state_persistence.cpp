#include "providers/app_state_persistence.h"

#include <QCoreApplication>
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
    if (next.hasData()) writeBack(*next.value());
  });
  std::shared_ptr<Db> db = ref.watch(dbProvider);
  db_ = db;
  co_return co_await db->run(&db::readOrInsertSettingsRow);
}

void AppStatePersistence::writeBack(const AppStatePersistenceData& row) {
  if (!db_) return;
  // Not awaited: the worker runs writes in the order of the changes, so the row ends with
  // the last value. A failure keeps the new value in memory and the old one in the row.
  platform::detach(db_->run([row](Connection& c) { db::AppStatePersistence::replace(c, row); }),
                   [](std::exception_ptr error) {
                     qCCritical(lcSettings).noquote()
                         << withError(QStringLiteral("Writing the settings row failed"), error);
                   });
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
    Update update = std::move(self->pending_.front());
    self->pending_.pop_front();
    const auto& current = self->state();
    if (current.hasError() || !current.hasValue()) {
      qCCritical(lcSettings).noquote() << withError(
          QStringLiteral("A settings change was dropped: the settings could not be loaded"),
          current.errorValue());
      continue;
    }
    self->setData(update(*current.value()));
  }
  if (!alive.expired()) self->applying_ = false;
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

}  // namespace sorvella
