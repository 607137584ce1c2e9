// The `playlists` table: one row per collection.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "db/tables/table.h"

namespace sorvella {

struct PlaylistsCompanion;

// The member types decide nullability: only the std::optional members accept NULL, and a NULL read
// into a plain member throws MappingError.
struct Playlist {
  qint64 id = 0;
  std::optional<QString> lastPlayed;
  // Stored as the enumerator's index, so reordering PlaylistMode would change the meaning of saved
  // rows.
  PlaylistMode mode = PlaylistMode::trackList;
  qint64 playCount = 0;
  QString title;
  std::optional<QByteArray> image;
  // Stored in whole seconds: a time ending in 12.750 s reads back as 12.000 s, and the reread row
  // no longer equals the original.
  QDateTime createdAt;
  // The SQL default applies on insert only; update() writes this column only when the companion
  // carries it.
  QDateTime updatedAt;

  bool operator==(const Playlist&) const = default;
  Playlist copyWith(const PlaylistsCompanion& changes) const;
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

// An insert needs only title; other absent fields are left out of the statement, so SQLite fills
// in their defaults, NULL or the next id.
struct PlaylistsCompanion {
  platform::ColumnValue<qint64> id;
  platform::ColumnValue<QString> lastPlayed;
  platform::ColumnValue<PlaylistMode> mode;
  platform::ColumnValue<qint64> playCount;
  platform::ColumnValue<QString> title;
  platform::ColumnValue<QByteArray> image;
  platform::ColumnValue<QDateTime> createdAt;
  platform::ColumnValue<QDateTime> updatedAt;

  bool operator==(const PlaylistsCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

size_t qHash(const Playlist& row, size_t seed = 0);

namespace db {

// Inherits "id" as primaryKey, the column replace() matches on.
class Playlists : public Table<Playlists, Playlist, PlaylistsCompanion> {
 public:
  static constexpr const char* tableName = "playlists";
  static constexpr const char* rowName = "Playlist";
  static constexpr const char* companionName = "PlaylistsCompanion";

  // An entry's position is also its bit in presentMask(): title is fifth, so a companion with only
  // a title gives 1 << 4 = 16.
  static constexpr auto fields = std::make_tuple(
      column("id", "id", &Playlist::id, &PlaylistsCompanion::id,
             "NOT NULL PRIMARY KEY AUTOINCREMENT", "", kAutoIncrement),
      column("last_played", "lastPlayed", &Playlist::lastPlayed, &PlaylistsCompanion::lastPlayed),
      column("mode", "mode", &Playlist::mode, &PlaylistsCompanion::mode, "NOT NULL DEFAULT 0", "0"),
      column("play_count", "playCount", &Playlist::playCount, &PlaylistsCompanion::playCount,
             "NOT NULL DEFAULT 0", "0"),
      column("title", "title", &Playlist::title, &PlaylistsCompanion::title, "NOT NULL", "",
             kRequiredOnInsert),
      column("image", "image", &Playlist::image, &PlaylistsCompanion::image),
      column("created_at", "createdAt", &Playlist::createdAt, &PlaylistsCompanion::createdAt,
             "NOT NULL DEFAULT (strftime('%s', 'now'))", "strftime('%s', 'now')"),
      column("updated_at", "updatedAt", &Playlist::updatedAt, &PlaylistsCompanion::updatedAt,
             "NOT NULL DEFAULT (strftime('%s', 'now'))", "strftime('%s', 'now')"));
};

}  // namespace db
}  // namespace sorvella

// Lets standard unordered containers key on whole rows, hashing with seed 0.
template <>
struct std::hash<sorvella::Playlist> {
  size_t operator()(const sorvella::Playlist& r) const noexcept { return sorvella::qHash(r); }
};
