// The albums of one filter, sorted: the list behind every album grid and album section.
#pragma once

#include <QList>

#include "platform/reactive/reactive.h"
#include "providers/lookups.h"
#include "state/album.h"
#include "state/albums_filter.h"

namespace sorvella {

// Whether an album meets every criterion of the filter that is present.
bool albumPassesFilter(const Album& album, const AlbumsFilter& filter);
// The albums that pass, in the filter's sort, cut to its limit. The input order is the
// catalogue order and breaks ties.
QList<Album> filterAndSortAlbums(const AlbumMap& albums, const AlbumsFilter& filter);

class FilteredAlbums : public platform::AsyncNotifier<QList<Album>> {
 public:
  explicit FilteredAlbums(AlbumsFilter filter) : filter_(std::move(filter)) {}
  QCoro::Task<QList<Album>> build(platform::Ref& ref) override;
  const AlbumsFilter& filter() const { return filter_; }

 private:
  AlbumsFilter filter_;
};

// Equal filters share one member; it rebuilds whenever the albums change.
inline const auto filteredAlbumsProvider =
    platform::AsyncNotifierProviderFamily<FilteredAlbums, AlbumsFilter>::autoDispose("filteredAlbumsProvider");

}  // namespace sorvella
