/*
 * Holds the table configuration, starting from the default and replacing it once the stored text
 * has been read. `build` registers `changed`, which starts the load when there is no previous
 * value and writes to the settings row on later changes. The edit methods only set a new state, so
 * their result is stored through that same listener.
 */
#include "features/tracks_table/tracks_table_config_provider.h"

#include "core/log.h"
#include "features/tracks_table/held_modifiers.h"
#include "providers/app_state_persistence.h"

namespace sorvella {

TracksTableConfiguration TracksTableConfig::build(platform::Ref& ref) {
  // Each build makes its own flag. The dispose callback and the load share ownership of it, so it
  // can be read after the notifier is gone.
  alive_ = std::make_shared<bool>(true);
  ref.onDispose([alive = alive_] { *alive = false; });
  listenSelf([this](const auto& previous, const auto& next) { changed(previous, next); });
  return TracksTableConfiguration::defaultConfiguration();
}

void TracksTableConfig::changed(const std::optional<TracksTableConfiguration>& previous,
                                const TracksTableConfiguration& next) {
  // With no previous value, `next` is the default from `build`; storing it would overwrite the
  // saved text before it is read.
  if (!previous) {
    load(this, alive_);
    return;
  }
  if (*previous != next) store(next);
}

QCoro::Task<void> TracksTableConfig::load(TracksTableConfig* self, std::shared_ptr<bool> alive) {
  try {
    const AppStatePersistenceData row =
        co_await self->ref().readFuture(appStatePersistenceProvider);
    // The notifier may have been disposed during the wait, so the flag is tested before `self` is
    // used again. An absent stored text keeps the default.
    if (!*alive || !row.tracksTableState) co_return;
    // A configuration that cannot be used leaves the default in place; the stored text stays
    // until an edit replaces it.
    TracksTableConfiguration loaded =
        TracksTableConfiguration::fromStoredText(*row.tracksTableState);
    self->setState(std::move(loaded));
  } catch (const TracksTableConfigurationError& e) {
    qCCritical(lcSettings).noquote()
        << withError(QStringLiteral("The stored tracks-table configuration is not used"), e);
  } catch (...) {
    if (*alive)
      qCCritical(lcSettings).noquote()
          << withError(QStringLiteral("Loading the tracks-table configuration failed"),
                       std::current_exception());
  }
}

void TracksTableConfig::store(const TracksTableConfiguration& config) {
  const QString text = config.toJsonText();
  // Returns before the value is set; nothing waits for the write.
  ref()
      .notifier(appStatePersistenceProvider)
      .updateValue([text](const AppStatePersistenceData& row) {
        // The whole row is copied and one field replaced, so the other settings keep their values.
        AppStatePersistenceData next = row;
        next.tracksTableState = text;
        return next;
      });
}

void TracksTableConfig::resizeColumn(int index, const TracksTableKey& tableKey, double dx) {
  const std::optional<double> width = TracksTableViews::widthOf(tableKey);
  if (!width) return;
  setState(state().resized(index, *width, dx));
}

void TracksTableConfig::toggleColumn(TrackTableColumn column) {
  setState(state().toggled(column));
}

void TracksTableConfig::dropColumn(TrackTableColumn dragged, TrackTableColumn target) {
  setState(state().dropped(dragged, target));
}

void TracksTableConfig::setSortField(TrackTableColumn column) {
  // Shift is read during this call, so it must run while the click is being handled.
  setState(state().sortedBy(column, shiftHeld()));
}

}  // namespace sorvella
