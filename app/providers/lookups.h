// The questions screens and other subsystems ask most often of the catalogue in memory. Each
// follows `tracksProvider` (or `albumsProvider`) through a selection, so it is recomputed only
// when the part of the catalogue it selects changes. None reads the database.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "providers/tracks.h"
#include "state/album.h"
#include "state/album_key.h"

namespace sorvella {

// A list of track ids as a family key: equal when the same ids stand in the same order.
struct TrackIdList {
  QList<qint64> ids;
  bool operator==(const TrackIdList&) const = default;
  QString toString() const;
};

namespace lookups {

QCoro::Task<AlbumMap> buildAlbums(platform::Ref& ref);
QCoro::Task<std::optional<Album>> buildAlbumByKey(platform::Ref& ref, const AlbumKey& key);
QCoro::Task<Album> buildAlbumOfTrack(platform::Ref& ref, const qint64& trackId);
QCoro::Task<bool> buildAnyTracks(platform::Ref& ref);
}  // namespace lookups

// The track of one id, or none.
class SingleTrack : public platform::AsyncNotifier<std::optional<Track>> {
 public:
  explicit SingleTrack(qint64 trackId) : trackId_(trackId) {}
  QCoro::Task<std::optional<Track>> build(platform::Ref& ref) override;

 private:
  qint64 trackId_;
};

// The tracks of a list of ids in its order: ids without a track dropped, repeated ids giving
// repeated tracks. Recomputed on every new catalogue value.
class TracksById : public platform::AsyncNotifier<std::vector<Track>> {
 public:
  explicit TracksById(TrackIdList ids) : ids_(std::move(ids)) {}
  QCoro::Task<std::vector<Track>> build(platform::Ref& ref) override;

 private:
  TrackIdList ids_;
};

// Every album under its key; every new catalogue value (a reload or a counted play) gives new
// albums to its watchers.
inline const auto albumsProvider =
    platform::FutureProvider<AlbumMap>::keepAlive("albumsProvider", &lookups::buildAlbums);

// The album of a key, or none; changes when that album changes by value.
inline const auto albumsByKeyProvider =
    platform::FutureProviderFamily<std::optional<Album>, AlbumKey>::autoDispose(
        "albumsByKeyProvider", &lookups::buildAlbumByKey);

// The album holding a track (keyed with the settings' grouping), or a placeholder album when
// the catalogue holds no such track or album.
inline const auto albumProvider = platform::FutureProviderFamily<Album, qint64>::autoDispose(
    "albumProvider", &lookups::buildAlbumOfTrack);

inline const auto singleTrackProvider =
    platform::AsyncNotifierProviderFamily<SingleTrack, qint64>::autoDispose("singleTrackProvider");

inline const auto tracksByIdProvider =
    platform::AsyncNotifierProviderFamily<TracksById, TrackIdList>::autoDispose(
        "tracksByIdProvider");

// Whether the catalogue holds any track.
inline const auto anyTracksProvider =
    platform::FutureProvider<bool>::autoDispose("anyTracksProvider", &lookups::buildAnyTracks);

}  // namespace sorvella

template <>
struct std::hash<sorvella::TrackIdList> {
  size_t operator()(const sorvella::TrackIdList& l) const noexcept {
    return qHashRange(l.ids.begin(), l.ids.end());
  }
};
