// A synthetic music library shaped like a real one, for benchmarks: albums of 1 to 20 tracks
// (some on several discs), multi-valued artists and genres, accented names, "The " prefixes,
// compilations, classical albums with composers and works, realistic text lengths.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "db/tables/tracks_table.h"

namespace sorvella::bench {

// `count` tracks with ids 1 to count, in about count / 10 albums, mostly album by album in
// the order a scan finds them. The same count always gives the same tracks.
std::vector<Track> syntheticTracks(int count);

// A catalogue database file at `path` (created with the current schema) holding
// syntheticTracks(count), ids included.
void writeSyntheticCatalogue(const QString& path, int count);
// The same with every track's folder moved from the generator's "/home/listener/Music" to
// `musicFolder`, and `extra` run in the same transaction after the tracks (a settings row, a
// library folder).
void writeSyntheticCatalogue(const QString& path, int count, const QString& musicFolder,
                             const std::function<void(platform::Connection&)>& extra);
// Where syntheticTracks puts its files.
inline constexpr const char* kSyntheticMusicFolder = "/home/listener/Music";

}  // namespace sorvella::bench
