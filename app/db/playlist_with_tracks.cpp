/*
 * Loads one playlist together with its tracks by running two statements on the same id. The row
 * statement renames each playlist column with a prefix, which the row reader is given as well; the
 * track statement yields plain `tracks` columns. The tracks are read only once the playlist itself
 * has been found.
 */
#include "db/playlist_with_tracks.h"

#include <QStringList>

namespace sorvella::db {

namespace {
// The aliases and the selectFirst call must use the same prefix: `title` is selected as
// `nested_0.title`, and a reader given another prefix would look for names that the result lacks.
const QString kPrefix = QStringLiteral("nested_0");
}

const QString& playlistWithTracksRowSql() {
  static const QString sql = [] {
    QStringList columns;
    for (const auto& column : Playlists::info().columns) {
      columns << "\"playlists\".\"" + column.name + "\" AS \"" + kPrefix + '.' + column.name + '"';
    }
    return "SELECT " + columns.join(", ") + " FROM playlists WHERE playlists.id = ?1";
  }();
  return sql;
}

const QString& playlistWithTracksTracksSql() {
  static const QString sql = QStringLiteral(
      "SELECT tracks.* FROM playlists INNER JOIN playlists_tracks ON playlists_tracks.playlist_id "
      "= "
      "playlists.id AND playlists.id = ?1 INNER JOIN tracks ON playlists_tracks.track_id = "
      "tracks.id "
      "ORDER BY playlists_tracks.sort_order");
  return sql;
}

const QSet<QString>& playlistWithTracksTables() {
  static const QSet<QString> tables = {
      QStringLiteral("playlists"), QStringLiteral("playlists_tracks"), QStringLiteral("tracks")};
  return tables;
}

std::optional<PlaylistWithTracksResult> readPlaylistWithTracks(Connection& c, qint64 playlistId) {
  const std::vector<SqlValue> args{SqlValue(playlistId)};
  std::optional<Playlist> playlist =
      Playlists::selectFirst(c, playlistWithTracksRowSql(), args, kPrefix);
  if (!playlist) return std::nullopt;
  return PlaylistWithTracksResult{std::move(*playlist),
                                  Tracks::select(c, playlistWithTracksTracksSql(), args)};
}

}  // namespace sorvella::db
