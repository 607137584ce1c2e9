/*
 * Reads and writes playlists and their memberships on a connection supplied by the caller.
 * Single-column changes go through a companion row with just that column set, while membership
 * lists are deleted and inserted afresh. No function here opens a transaction, so a caller that
 * needs several statements to succeed or fail together must wrap them itself.
 */
#include "db/playlists_store.h"

#include <QStringList>

#include "db/tables/playlists_tracks_table.h"

namespace sorvella::db {

std::vector<Playlist> readPlaylists(Connection& c) {
  return Playlists::select(
      c, QStringLiteral("SELECT * FROM playlists ORDER BY title COLLATE NOCASE ASC, id ASC"));
}

void readPlaylistMemberships(Connection& c, const std::function<void(qint64, qint64)>& row,
                             const std::function<bool()>& stop) {
  Statement& s = c.prepare(QStringLiteral(
      "SELECT playlist_id, track_id FROM playlists_tracks ORDER BY playlist_id, sort_order"));
  s.reset();
  int sinceCheck = 0;
  while (s.step()) {
    // Rows are counted only when a `stop` was given. The question comes on row 4096, 8192 and so
    // on, before that row is handed over, so a first true answer leaves 4095 rows delivered.
    if (stop && ++sinceCheck == 4096) {
      sinceCheck = 0;
      if (stop()) break;
    }
    row(s.intAt(0), s.intAt(1));
  }
  // Also reached after an early break, where the statement still stands on a row; an SQLite
  // statement left there would keep its read open.
  s.reset();
}

bool playlistExists(Connection& c, qint64 playlistId) {
  bool found = false;
  c.query(QStringLiteral("SELECT 1 FROM playlists WHERE id = ?"), std::vector<SqlValue>{playlistId},
          [&](const Statement&) { found = true; });
  return found;
}

std::optional<PlaylistMembers> playlistMembers(Connection& c, qint64 playlistId) {
  std::optional<PlaylistMembers> members;
  const std::vector<SqlValue> args{playlistId};
  c.query(QStringLiteral("SELECT mode FROM playlists WHERE id = ?"), args, [&](const Statement& s) {
    members = PlaylistMembers{StoredForm<PlaylistMode>::decode(s, 0), {}};
  });
  // A missing playlist gives none, while an existing playlist without tracks goes on and gives an
  // empty list.
  if (!members) return members;
  // Joined with `tracks` as the collection query is, so a dangling membership never counts.
  c.query(QStringLiteral("SELECT playlists_tracks.track_id FROM playlists_tracks INNER JOIN tracks "
                         "ON playlists_tracks.track_id = tracks.id WHERE "
                         "playlists_tracks.playlist_id = ? ORDER BY playlists_tracks.sort_order"),
          args, [&](const Statement& s) { members->trackIds.push_back(s.intAt(0)); });
  return members;
}

qint64 insertPlaylist(Connection& c, const QString& title) {
  PlaylistsCompanion row;
  row.title = title;
  return Playlists::insert(c, row);
}

// The old memberships go before the new ones are written, so without a surrounding transaction a
// failure midway would leave a shortened list.
void replacePlaylistTracks(Connection& c, qint64 playlistId, const std::vector<qint64>& trackIds) {
  PlaylistsTracks::deleteWhere(c, QStringLiteral("playlist_id = ?"), {playlistId});
  Statement& insert = c.prepare(QStringLiteral(
      "INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) VALUES (?, ?, ?)"));
  qint64 order = 0;
  for (qint64 trackId : trackIds) {
    // The sort order is the position in `trackIds`, counted from 0: tracks 7, 3, 7 get 0, 1, 2.
    insert.bindAll(std::vector<SqlValue>{playlistId, trackId, order++});
    insert.step();
  }
  insert.reset();
}

void updatePlaylistTitle(Connection& c, qint64 playlistId, const QString& title) {
  PlaylistsCompanion row;
  row.title = title;
  Playlists::update(c, row, QStringLiteral("id = ?"), {playlistId});
}

void updatePlaylistImage(Connection& c, qint64 playlistId, const std::optional<QByteArray>& image) {
  PlaylistsCompanion row;
  // An explicit null clears the stored image; leaving the field unset would leave the column as it
  // is.
  row.image = image ? ColumnValue<QByteArray>(*image) : ColumnValue<QByteArray>::null();
  Playlists::update(c, row, QStringLiteral("id = ?"), {playlistId});
}

void togglePlaylistMode(Connection& c, qint64 playlistId) {
  // SQLite works out the new value from the stored one, so no earlier read is needed. Anything but
  // 1, NULL included, becomes 1.
  c.execute(QStringLiteral("UPDATE playlists SET mode = CASE mode WHEN 1 THEN 0 ELSE 1 END "
                           "WHERE id = ?"),
            {playlistId});
}

void deletePlaylist(Connection& c, qint64 playlistId) {
  Playlists::deleteWhere(c, QStringLiteral("id = ?"), {playlistId});
}

}  // namespace sorvella::db
