/*
 * Computes the library's totals from the loaded catalogue. One pass over the tracks sums counts,
 * sizes and bitrates, overall and by format; one over the albums collects the distinct artists,
 * genres and labels.
 */
#include "providers/library_stats.h"

#include <QSet>

#include "providers/lookups.h"
#include "providers/tracks.h"

namespace sorvella::library_stats {

QCoro::Task<LibraryStats> build(platform::Ref& ref) {
  // Both watched before either is awaited, so this build depends on both whichever settles first.
  auto loadTracks = ref.watchFuture(tracksProvider);
  auto loadAlbums = ref.watchFuture(albumsProvider);
  const TracksState catalogue = co_await std::move(loadTracks);
  const AlbumMap albums = co_await std::move(loadAlbums);

  LibraryStats stats;
  FormatMap<qint64> bitrateSums;
  qint64 bitrateSum = 0;
  for (const Track& track : catalogue.tracksById) {
    stats.countByFormat.add(track.format, 1);
    bitrateSums.add(track.format, track.bitrate);
    stats.sizeByFormat.add(track.format, track.size);
    stats.totalSize += track.size;
    bitrateSum += track.bitrate;
  }
  // The mean is per track, whatever the track's length: 320 and 128 give 224. Only formats met in
  // the pass above are keys, so no count is zero.
  for (const QString& format : stats.countByFormat.keys()) {
    stats.bitrateByFormat.set(
        format, double(bitrateSums.value(format)) / double(stats.countByFormat.value(format)));
  }

  QSet<QString> artists;
  QSet<QString> genres;
  QSet<QString> labels;
  for (const Album& album : albums) {
    // Lowered names make "Rock" on one album and "rock" on another count as one.
    for (const QString& name : album.allArtists.lowered()) artists.insert(name);
    for (const QString& genre : album.genres.lowered()) genres.insert(genre);
    for (const QString& label : album.labels.lowered()) labels.insert(label);
  }
  const qint64 n = catalogue.tracksById.size();
  stats.countAlbums = albums.size();
  stats.countArtists = artists.size();
  stats.countGenres = genres.size();
  stats.countLabels = labels.size();
  stats.countTracks = n;
  stats.totalCount = n;
  // Holds the mean over all tracks, not a sum. An empty catalogue divides 0 by 1 and gives 0
  // instead of NaN.
  stats.totalBitrate = double(bitrateSum) / double(n == 0 ? 1 : n);
  co_return stats;
}

}  // namespace sorvella::library_stats
