// `tracksTableIndexProvider`: the index every tracks-table view filters and sorts by, one per
// loaded catalogue and shared by the views. It lives below the screens so that a start can begin
// indexing the moment the catalogue is loaded, before the first table exists.
#pragma once

#include <QFuture>
#include <memory>
#include <optional>

#include "platform/reactive/reactive.h"
#include "providers/tracks_table/tracks_table_index.h"

namespace sorvella {

// A catalogue that a play or a rating changed gets the index before it patched (the changed
// tracks in place, the rest shared); any other catalogue is indexed anew on a worker, which then
// also makes the whole order of the stored sort: the rows a table asks for first.
//
// While the catalogue loads, its tracks come before its albums do (Tracks::tracksOfLoad): the
// index is made of them beside the grouping, and is the value once, and only if, the catalogue
// that becomes the value holds those very tracks.
class TracksTableIndexing
    : public platform::AsyncNotifier<std::shared_ptr<const TracksTableIndex>> {
 public:
  QCoro::Task<std::shared_ptr<const TracksTableIndex>> build(platform::Ref& ref) override;

 private:
  std::shared_ptr<const TracksTableIndex> last_;
  // The index being made of a load's tracks, for the build that sees them in the catalogue.
  struct Ahead {
    TrackMap tracks;
    QFuture<std::shared_ptr<const TracksTableIndex>> index;
  };
  std::optional<Ahead> ahead_;
};
inline const auto tracksTableIndexProvider =
    platform::AsyncNotifierProvider<TracksTableIndexing>::autoDispose("tracksTableIndexProvider");

// Starts indexing the catalogue now, for a table that is about to open, and keeps the index
// until a table has made rows from it (`tracksTableIndexTaken`). The index is otherwise made
// only once a table watches it, and goes when the last table does.
void prepareTracksTableIndex(platform::ProviderContainer& container);
// A table has its rows, and watches the index itself: a prepared index is kept no longer on its
// own account.
void tracksTableIndexTaken(platform::ProviderContainer& container);

}  // namespace sorvella
