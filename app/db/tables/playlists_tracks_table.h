// The `playlists_tracks` table: one row per membership of a track in a collection. Both
// foreign keys cascade, so deleting a collection or a track removes its memberships.
#pragma once

#include "db/tables/table.h"

namespace sorvella {

struct PlaylistsTracksCompanion;

struct PlaylistsTrack {
  qint64 playlistId = 0;
  qint64 trackId = 0;
  qint64 sortOrder = 0;

  bool operator==(const PlaylistsTrack&) const = default;
  PlaylistsTrack copyWith(const PlaylistsTracksCompanion& changes) const;
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

struct PlaylistsTracksCompanion {
  platform::ColumnValue<qint64> playlistId;
  platform::ColumnValue<qint64> trackId;
  platform::ColumnValue<qint64> sortOrder;

  bool operator==(const PlaylistsTracksCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

size_t qHash(const PlaylistsTrack& row, size_t seed = 0);

namespace db {

class PlaylistsTracks : public Table<PlaylistsTracks, PlaylistsTrack, PlaylistsTracksCompanion> {
 public:
  static constexpr const char* tableName = "playlists_tracks";
  static constexpr const char* rowName = "PlaylistsTrack";
  static constexpr const char* companionName = "PlaylistsTracksCompanion";
  // Rows are identified only by SQLite's implicit row id.
  static constexpr const char* primaryKey = "";
  static constexpr std::array<const char*, 2> tableConstraints{
      "FOREIGN KEY(playlist_id)REFERENCES playlists(id)ON DELETE CASCADE",
      "FOREIGN KEY(track_id)REFERENCES tracks(id)ON DELETE CASCADE"};

  using R = PlaylistsTrack;
  using C = PlaylistsTracksCompanion;
  static constexpr auto fields = std::make_tuple(
      column("playlist_id", "playlistId", &R::playlistId, &C::playlistId, "NOT NULL", "",
             kRequiredOnInsert),
      column("track_id", "trackId", &R::trackId, &C::trackId, "NOT NULL", "", kRequiredOnInsert),
      column("sort_order", "sortOrder", &R::sortOrder, &C::sortOrder, "NOT NULL", "",
             kRequiredOnInsert));
};

}  // namespace db
}  // namespace sorvella

template <>
struct std::hash<sorvella::PlaylistsTrack> {
  size_t operator()(const sorvella::PlaylistsTrack& r) const noexcept { return sorvella::qHash(r); }
};
