// The albums of one filter, sorted: the list behind every album grid and album section.
#pragma once

#include <QList>
#include <memory>
#include <vector>

#include "platform/reactive/reactive.h"
#include "providers/lookups.h"
#include "state/album.h"
#include "state/album_list.h"
#include "state/albums_filter.h"

namespace sorvella {

// Whether an album meets every criterion of the filter that is present.
bool albumPassesFilter(const Album& album, const AlbumsFilter& filter);
// The albums that pass, in the filter's sort, cut to its limit. The input order is the
// catalogue order and breaks ties.
QList<Album> filterAndSortAlbums(const AlbumMap& albums, const AlbumsFilter& filter);
// The same list sharing the catalogue's albums.
AlbumList sharedFilteredAlbums(const AlbumMap& albums, const AlbumsFilter& filter);

// Whether `before` and `after` (two values of one album) pass the filter alike and take the same
// place in its sort: then a list made with one holds the other in the same place.
bool keepsPlaceInFilter(const Album& before, const Album& after, const AlbumsFilter& filter);

class FilteredAlbums : public platform::AsyncNotifier<AlbumList> {
 public:
  explicit FilteredAlbums(AlbumsFilter filter) : filter_(std::move(filter)) {}
  QCoro::Task<AlbumList> build(platform::Ref& ref) override;
  const AlbumsFilter& filter() const { return filter_; }

 private:
  struct Made {
    AlbumMap albums;
    AlbumList list;
    // By position in the albums' block: where that album lies in `list`, -1 when it is not
    // listed. A play finds its album's place with one lookup instead of a pass over the list.
    std::shared_ptr<const std::vector<qint32>> listAt;
  };
  static std::shared_ptr<const std::vector<qint32>> listPositions(const AlbumMap& albums,
                                                                  const AlbumList& list);
  static Made made(AlbumMap albums, const AlbumsFilter& filter);
  std::optional<Made> keptFrom(const AlbumMap& albums) const;

  AlbumsFilter filter_;
  // The last list made and the albums it was made of.
  std::optional<Made> made_;
};

// Equal filters share one member; it rebuilds whenever the albums change. A change of a few
// albums that moves none of them in or out of the list or within its order (a counted play
// under the "Recently Added" sort) patches the last list in place; otherwise the list is made
// again, off the UI thread for a big catalogue.
inline const auto filteredAlbumsProvider =
    platform::AsyncNotifierProviderFamily<FilteredAlbums, AlbumsFilter>::autoDispose(
        "filteredAlbumsProvider");

}  // namespace sorvella
