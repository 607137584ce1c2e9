/*
 * Turns track ids and album keys into catalogue values by awaiting `selectData` on another
 * provider. Albums come in two layers: `buildAlbums` lifts the album map out of the track state,
 * and the lookups by key and by track select from the provider built on it. A miss gives an empty
 * optional, a placeholder album or a shorter list.
 */
#include "providers/lookups.h"

#include <QStringList>

#include "db/track_io.h"
#include "providers/app_state_persistence.h"
#include "providers/select_data.h"

namespace sorvella {

namespace {

// Selections that change with every new map, whatever its content.
struct SameAlbums {
  AlbumMap albums;
  bool operator==(const SameAlbums& o) const { return albums.isSameAs(o.albums); }
};
struct SameTracks {
  TrackMap tracks;
  bool operator==(const SameTracks& o) const { return tracks.isSameAs(o.tracks); }
};

}  // namespace

// Ids 3 and 8 give "[3, 8]"; an empty list gives "[]".
QString TrackIdList::toString() const {
  QStringList parts;
  for (qint64 id : ids) parts << QString::number(id);
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

namespace lookups {

QCoro::Task<AlbumMap> buildAlbums(platform::Ref& ref) {
  auto task =
      selectData(ref, tracksProvider, [](const TracksState& s) { return SameAlbums{s.albums}; });
  const SameAlbums selected = co_await std::move(task);
  co_return selected.albums;
}

QCoro::Task<std::optional<Album>> buildAlbumByKey(platform::Ref& ref, const AlbumKey& keyArgument) {
  // Copied before the first suspension: the coroutine frame holds only a reference to the
  // argument, which may be gone on resuming.
  const AlbumKey key = keyArgument;
  auto task =
      selectData(ref, albumsProvider, [key](const AlbumMap& albums) { return albums.value(key); });
  co_return co_await std::move(task);
}

QCoro::Task<Album> buildAlbumOfTrack(platform::Ref& ref, const qint64& trackIdArgument) {
  const qint64 trackId = trackIdArgument;
  auto trackTask = selectData(
      ref, tracksProvider, [trackId](const TracksState& s) { return s.tracksById.value(trackId); });
  const std::optional<Track> track = co_await std::move(trackTask);
  // Without a track no key can be formed, so neither the setting nor the album map is selected.
  if (!track) co_return Album::nullAlbum();
  auto groupingTask =
      selectData(ref, appStatePersistenceProvider,
                 [](const AppStatePersistenceData& row) { return row.groupByAlbumArtist == 1; });
  const bool groupByAlbumArtist = co_await std::move(groupingTask);
  // The key must be formed with the grouping the album map was keyed by, or the lookup below
  // misses and yields the placeholder.
  const AlbumKey key = TrackIO::toAlbumKey(*track, groupByAlbumArtist);
  auto albumTask =
      selectData(ref, albumsProvider, [key](const AlbumMap& albums) { return albums.value(key); });
  const std::optional<Album> album = co_await std::move(albumTask);
  co_return album ? *album : Album::nullAlbum();
}

QCoro::Task<bool> buildAnyTracks(platform::Ref& ref) {
  auto task =
      selectData(ref, tracksProvider, [](const TracksState& s) { return !s.tracksById.isEmpty(); });
  co_return co_await std::move(task);
}

}  // namespace lookups

QCoro::Task<std::optional<Track>> SingleTrack::build(platform::Ref& ref) {
  const qint64 trackId = trackId_;
  auto task = selectData(ref, tracksProvider,
                         [trackId](const TracksState& s) { return s.tracksById.value(trackId); });
  co_return co_await std::move(task);
}

QCoro::Task<std::vector<Track>> TracksById::build(platform::Ref& ref) {
  const QList<qint64> ids = ids_.ids;
  auto task = selectData(ref, tracksProvider,
                         [](const TracksState& s) { return SameTracks{s.tracksById}; });
  const SameTracks selected = co_await std::move(task);
  std::vector<Track> tracks;
  // An upper bound: ids 5, 9, 5 without a track 9 reserve three places and fill two, both with
  // track 5.
  tracks.reserve(size_t(ids.size()));
  for (qint64 id : ids) {
    if (const Track* t = selected.tracks.find(id)) tracks.push_back(*t);
  }
  co_return tracks;
}

}  // namespace sorvella
