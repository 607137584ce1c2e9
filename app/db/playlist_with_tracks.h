// The collection query: one collection with its tracks in collection order.
#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "db/tables/playlists_table.h"
#include "db/tables/tracks_table.h"

namespace sorvella {

struct PlaylistWithTracksResult {
  Playlist playlist;
  std::vector<Track> tracks;  // ascending sort order; a track standing twice is listed twice

  bool operator==(const PlaylistWithTracksResult&) const = default;
};

namespace db {

// Two statements: the collection's row, then its tracks joined and ordered by SQLite. None when
// no collection has the id.
std::optional<PlaylistWithTracksResult> readPlaylistWithTracks(Connection& c, qint64 playlistId);

// The tables the query reads, for watching it.
const QSet<QString>& playlistWithTracksTables();

// The statements as they run, each binding the id as ?1.
const QString& playlistWithTracksRowSql();
const QString& playlistWithTracksTracksSql();

}  // namespace db
}  // namespace sorvella
