#include "providers/lookups.h"

#include <QStringList>

#include "db/track_io.h"
#include "providers/app_state_persistence.h"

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

QString TrackIdList::toString() const {
  QStringList parts;
  for (qint64 id : ids) parts << QString::number(id);
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

namespace lookups {

QCoro::Task<AlbumMap> buildAlbums(platform::Ref& ref) {
  SameAlbums selected =
      co_await ref.selectFuture(tracksProvider, [](const TracksState& s) { return SameAlbums{s.albums}; });
  co_return selected.albums;
}

QCoro::Task<std::optional<Album>> buildAlbumByKey(platform::Ref& ref, const AlbumKey& keyArgument) {
  const AlbumKey key = keyArgument;
  co_return co_await ref.selectFuture(albumsProvider, [key](const AlbumMap& albums) { return albums.value(key); });
}

QCoro::Task<Album> buildAlbumOfTrack(platform::Ref& ref, const qint64& trackIdArgument) {
  const qint64 trackId = trackIdArgument;
  const std::optional<Track> track = co_await ref.selectFuture(
      tracksProvider, [trackId](const TracksState& s) { return s.tracksById.value(trackId); });
  if (!track) co_return Album::nullAlbum();
  const bool groupByAlbumArtist = co_await ref.selectFuture(
      appStatePersistenceProvider, [](const AppStatePersistenceData& row) { return row.groupByAlbumArtist == 1; });
  const AlbumKey key = TrackIO::toAlbumKey(*track, groupByAlbumArtist);
  const std::optional<Album> album =
      co_await ref.selectFuture(albumsProvider, [key](const AlbumMap& albums) { return albums.value(key); });
  co_return album ? *album : Album::nullAlbum();
}

QCoro::Task<bool> buildAnyTracks(platform::Ref& ref) {
  co_return co_await ref.selectFuture(tracksProvider, [](const TracksState& s) { return !s.tracksById.isEmpty(); });
}

}  // namespace lookups

QCoro::Task<std::optional<Track>> SingleTrack::build(platform::Ref& ref) {
  const qint64 trackId = trackId_;
  co_return co_await ref.selectFuture(tracksProvider,
                                      [trackId](const TracksState& s) { return s.tracksById.value(trackId); });
}

QCoro::Task<std::vector<Track>> TracksById::build(platform::Ref& ref) {
  const QList<qint64> ids = ids_.ids;
  const SameTracks selected =
      co_await ref.selectFuture(tracksProvider, [](const TracksState& s) { return SameTracks{s.tracksById}; });
  std::vector<Track> tracks;
  tracks.reserve(size_t(ids.size()));
  for (qint64 id : ids) {
    if (const Track* t = selected.tracks.find(id)) tracks.push_back(*t);
  }
  co_return tracks;
}

}  // namespace sorvella
