#include "providers/tracks_table/tracks_table_index_provider.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include "core/freed_elsewhere.h"
#include "providers/app_state_persistence.h"
#include "providers/tracks.h"
#include "providers/tracks_table/tracks_table_configuration.h"

namespace sorvella {

namespace {

// The catalogue's tracks, compared by identity: every load or patch of the catalogue makes a
// new map, and comparing 100,000 tracks by content would cost more than it saves.
struct CatalogueTracks {
  TrackMap tracksById;
  bool operator==(const CatalogueTracks& o) const { return tracksById.isSameAs(o.tracksById); }
};

// The sort keys stored with the table's configuration, as the table will load them.
QList<TrackTableColumnSort> storedSort(platform::Ref& ref) {
  const auto row = ref.read(appStatePersistenceProvider);
  if (row.value() && row.value()->tracksTableState) {
    try {
      return TracksTableConfiguration::fromStoredText(*row.value()->tracksTableState).sort();
    } catch (const TracksTableConfigurationError&) {
      // The table falls back to the default and says why; so does this guess, silently.
    }
  }
  return TracksTableConfiguration::defaultConfiguration().sort();
}

// What keeps a prepared index until a table takes it.
struct PreparedIndex {
  platform::Subscription held;
};
const auto preparedTracksTableIndexProvider =
    platform::Provider<std::shared_ptr<PreparedIndex>>::keepAlive(
        "preparedTracksTableIndexProvider",
        [](platform::Ref&) { return std::make_shared<PreparedIndex>(); });

// Lower-casing and sorting a catalogue's texts is work for a worker thread. The order is a
// guess read once, not watched: a table sorted otherwise makes its own order from the index.
QFuture<std::shared_ptr<const TracksTableIndex>> startIndexing(TrackMap tracks,
                                                               QList<TrackTableColumnSort> sort) {
  return QtConcurrent::run([tracks = std::move(tracks), sort = std::move(sort)]() mutable {
    std::shared_ptr<const TracksTableIndex> made =
        makeFreedElsewhere<TracksTableIndex>(std::move(tracks));
    made->rows(QString(), sort);
    return made;
  });
}

}  // namespace

// (Futures are named locals: GCC 12 destroys a lambda's captures twice when the lambda is a
// temporary inside a co_await expression.)
QCoro::Task<std::shared_ptr<const TracksTableIndex>> TracksTableIndexing::build(
    platform::Ref& ref) {
  auto loaded = ref.selectFuture(
      tracksProvider, [](const TracksState& s) { return CatalogueTracks{s.tracksById}; });
  const std::optional<platform::SharedFuture<TrackMap>> load =
      ref.notifier(tracksProvider).tracksOfLoad();
  if (load) {
    try {
      const TrackMap tracks = co_await *load;
      if (ref.mounted() && !(ahead_ && ahead_->tracks.isSameAs(tracks)))
        ahead_ = Ahead{tracks, startIndexing(tracks, storedSort(ref))};
    } catch (...) {
      // The load ended without its rows: what the catalogue became follows.
    }
  }
  CatalogueTracks catalogue = co_await std::move(loaded);
  // A build superseded meanwhile, or of a provider gone meanwhile (with this notifier), is
  // dropped: it touches nothing of the notifier's.
  if (!ref.mounted()) co_return std::shared_ptr<const TracksTableIndex>();
  std::shared_ptr<const TracksTableIndex> index =
      TracksTableIndex::patched(last_, catalogue.tracksById);
  if (!index) {
    auto indexing = ahead_ && ahead_->tracks.isSameAs(catalogue.tracksById)
                        ? ahead_->index
                        : startIndexing(std::move(catalogue.tracksById), storedSort(ref));
    index = co_await indexing;
  }
  // A build that a newer one superseded is not what the next patch starts from.
  if (ref.mounted()) {
    last_ = index;
    ahead_.reset();
  }
  co_return index;
}

void prepareTracksTableIndex(platform::ProviderContainer& container) {
  container.read(preparedTracksTableIndexProvider)->held =
      container.listen(tracksTableIndexProvider, [](const auto&, const auto&) {});
}

void tracksTableIndexTaken(platform::ProviderContainer& container) {
  if (!container.exists(preparedTracksTableIndexProvider)) return;
  container.read(preparedTracksTableIndexProvider)->held = {};
}

}  // namespace sorvella
