// `tracksTableIndexProvider`: the index every tracks-table view filters and sorts by, one per
// loaded catalogue and shared by the views. It lives below the screens so that a start can begin
// indexing the moment the catalogue is loaded, before the first table exists.
#pragma once

#include <memory>

#include "platform/reactive/reactive.h"
#include "providers/tracks_table/tracks_table_index.h"

namespace sorvella {

// A catalogue that a play or a rating changed gets the index before it patched (the changed
// tracks in place, the rest shared); any other catalogue is indexed anew on a worker, which then
// also makes the whole order of the stored sort: the rows a table asks for first.
class TracksTableIndexing
    : public platform::AsyncNotifier<std::shared_ptr<const TracksTableIndex>> {
 public:
  QCoro::Task<std::shared_ptr<const TracksTableIndex>> build(platform::Ref& ref) override;

 private:
  std::shared_ptr<const TracksTableIndex> last_;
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
