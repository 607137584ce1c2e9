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

}  // namespace

QCoro::Task<std::shared_ptr<const TracksTableIndex>> TracksTableIndexing::build(
    platform::Ref& ref) {
  CatalogueTracks catalogue = co_await ref.selectFuture(
      tracksProvider, [](const TracksState& s) { return CatalogueTracks{s.tracksById}; });
  std::shared_ptr<const TracksTableIndex> index =
      TracksTableIndex::patched(last_, catalogue.tracksById);
  if (!index) {
    // Lower-casing and sorting a catalogue's texts is work for a worker thread. The order is a
    // guess read once, not watched: a table sorted otherwise makes its own order from the index.
    // (The future is a named local: GCC 12 destroys a lambda's captures twice when the lambda
    // is a temporary inside a co_await expression.)
    auto indexing = QtConcurrent::run(
        [tracks = std::move(catalogue.tracksById), sort = storedSort(ref)]() mutable {
          std::shared_ptr<const TracksTableIndex> made =
              makeFreedElsewhere<TracksTableIndex>(std::move(tracks));
          made->rows(QString(), sort);
          return made;
        });
    index = co_await indexing;
  }
  // A build that a newer one superseded is not what the next patch starts from.
  if (ref.mounted()) last_ = index;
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
