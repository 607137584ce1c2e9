// The `tracks` table: one row per audio file of the library.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

#include "core/compact_optional.h"
#include "core/path_text.h"
#include "db/tables/table.h"

namespace sorvella {

struct TracksCompanion;

// One stored track. The catalogue in memory holds one per file of the library, so the fields
// are compact: a nullable column takes no more room than its value, the numbers of tags take
// four bytes each, the texts that repeat across rows (album, artists, genre …) can share one
// copy, the path shares its folder with the other files of that folder, the title is kept as
// one byte a character when it is ASCII, and `lyrics` stays UTF-8 until read. The fields lie
// by size, the small ones together (the table's column order is that of Tracks::fields).
struct Track {
  qint64 id = 0;
  SharedText album;
  OptionalText albumArtist;
  SharedText artist;
  qint64 bitrate = 0;
  OptionalText comment;
  OptionalText composer;
  OptionalReal duration;
  OptionalDateTime favoriteAt;
  SharedText format;
  OptionalText genre;
  OptionalText label;
  QDateTime lastModified;
  OptionalDateTime lastPlayed;
  OptionalUtf8Text lyrics;
  OptionalText movement;
  PathText path;
  OptionalText performer;
  qint64 playCount = 0;
  qint64 sampleRate = 0;
  qint64 size = 0;
  PackedText title;
  OptionalText work;
  QDateTime createdAt;
  OptionalInt discNumber;
  OptionalInt discNumberTotal;
  OptionalInt flagCompilation;
  OptionalInt movementNumber;
  OptionalInt movementNumberTotal;
  OptionalInt rating;
  OptionalInt trackNumber;
  OptionalInt trackNumberTotal;
  OptionalInt year;
  MediaLocation location = MediaLocation::internal;

  bool operator==(const Track&) const = default;
  // e.g. track.copyWith({.lastPlayed = now, .playCount = track.playCount + 1}); a nullable
  // field given as ColumnValue<T>::null() is cleared.
  Track copyWith(const TracksCompanion& changes) const;
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

// A partial `tracks` row: each column absent, or present with a value (null where allowed).
struct TracksCompanion {
  platform::ColumnValue<qint64> id;
  platform::ColumnValue<QString> album;
  platform::ColumnValue<QString> albumArtist;
  platform::ColumnValue<QString> artist;
  platform::ColumnValue<qint64> bitrate;
  platform::ColumnValue<QString> comment;
  platform::ColumnValue<QString> composer;
  platform::ColumnValue<qint64> discNumber;
  platform::ColumnValue<qint64> discNumberTotal;
  platform::ColumnValue<double> duration;
  platform::ColumnValue<QDateTime> favoriteAt;
  platform::ColumnValue<QString> format;
  platform::ColumnValue<qint64> flagCompilation;
  platform::ColumnValue<QString> genre;
  platform::ColumnValue<QString> label;
  platform::ColumnValue<QDateTime> lastModified;
  platform::ColumnValue<QDateTime> lastPlayed;
  platform::ColumnValue<MediaLocation> location;
  platform::ColumnValue<QString> lyrics;
  platform::ColumnValue<QString> movement;
  platform::ColumnValue<qint64> movementNumber;
  platform::ColumnValue<qint64> movementNumberTotal;
  platform::ColumnValue<QString> path;
  platform::ColumnValue<QString> performer;
  platform::ColumnValue<qint64> playCount;
  platform::ColumnValue<qint64> rating;
  platform::ColumnValue<qint64> sampleRate;
  platform::ColumnValue<qint64> size;
  platform::ColumnValue<QString> title;
  platform::ColumnValue<qint64> trackNumber;
  platform::ColumnValue<qint64> trackNumberTotal;
  platform::ColumnValue<QString> work;
  platform::ColumnValue<qint64> year;
  platform::ColumnValue<QDateTime> createdAt;

  bool operator==(const TracksCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

size_t qHash(const Track& track, size_t seed = 0);

namespace db {

class Tracks : public Table<Tracks, Track, TracksCompanion> {
 public:
  static constexpr const char* tableName = "tracks";
  static constexpr const char* rowName = "Track";
  static constexpr const char* companionName = "TracksCompanion";

  // `location` is not checked before an insert: an insert without it is refused by the
  // database's NOT NULL constraint.
  static constexpr auto fields = std::make_tuple(
      column("id", "id", &Track::id, &TracksCompanion::id, "NOT NULL PRIMARY KEY AUTOINCREMENT", "",
             kAutoIncrement),
      column("album", "album", &Track::album, &TracksCompanion::album, "NOT NULL", "",
             kRequiredOnInsert),
      column("album_artist", "albumArtist", &Track::albumArtist, &TracksCompanion::albumArtist),
      column("artist", "artist", &Track::artist, &TracksCompanion::artist, "NOT NULL", "",
             kRequiredOnInsert),
      column("bitrate", "bitrate", &Track::bitrate, &TracksCompanion::bitrate, "NOT NULL DEFAULT 0",
             "0"),
      column("comment", "comment", &Track::comment, &TracksCompanion::comment),
      column("composer", "composer", &Track::composer, &TracksCompanion::composer),
      column("disc_number", "discNumber", &Track::discNumber, &TracksCompanion::discNumber),
      column("disc_number_total", "discNumberTotal", &Track::discNumberTotal,
             &TracksCompanion::discNumberTotal),
      column("duration", "duration", &Track::duration, &TracksCompanion::duration),
      column("favorite_at", "favoriteAt", &Track::favoriteAt, &TracksCompanion::favoriteAt),
      column("format", "format", &Track::format, &TracksCompanion::format, "NOT NULL", "",
             kRequiredOnInsert),
      column("flag_compilation", "flagCompilation", &Track::flagCompilation,
             &TracksCompanion::flagCompilation),
      column("genre", "genre", &Track::genre, &TracksCompanion::genre),
      column("label", "label", &Track::label, &TracksCompanion::label),
      column("last_modified", "lastModified", &Track::lastModified, &TracksCompanion::lastModified,
             "NOT NULL", "", kRequiredOnInsert),
      column("last_played", "lastPlayed", &Track::lastPlayed, &TracksCompanion::lastPlayed),
      column("location", "location", &Track::location, &TracksCompanion::location, "NOT NULL"),
      column("lyrics", "lyrics", &Track::lyrics, &TracksCompanion::lyrics),
      column("movement", "movement", &Track::movement, &TracksCompanion::movement),
      column("movement_number", "movementNumber", &Track::movementNumber,
             &TracksCompanion::movementNumber),
      column("movement_number_total", "movementNumberTotal", &Track::movementNumberTotal,
             &TracksCompanion::movementNumberTotal),
      column("path", "path", &Track::path, &TracksCompanion::path, "NOT NULL UNIQUE", "",
             kRequiredOnInsert),
      column("performer", "performer", &Track::performer, &TracksCompanion::performer),
      column("play_count", "playCount", &Track::playCount, &TracksCompanion::playCount,
             "NOT NULL DEFAULT 0", "0"),
      column("rating", "rating", &Track::rating, &TracksCompanion::rating),
      column("sample_rate", "sampleRate", &Track::sampleRate, &TracksCompanion::sampleRate,
             "NOT NULL DEFAULT 0", "0"),
      column("size", "size", &Track::size, &TracksCompanion::size, "NOT NULL DEFAULT 0", "0"),
      column("title", "title", &Track::title, &TracksCompanion::title, "NOT NULL", "",
             kRequiredOnInsert),
      column("track_number", "trackNumber", &Track::trackNumber, &TracksCompanion::trackNumber),
      column("track_number_total", "trackNumberTotal", &Track::trackNumberTotal,
             &TracksCompanion::trackNumberTotal),
      column("work", "work", &Track::work, &TracksCompanion::work),
      column("year", "year", &Track::year, &TracksCompanion::year),
      column("created_at", "createdAt", &Track::createdAt, &TracksCompanion::createdAt,
             "NOT NULL DEFAULT (strftime('%s', 'now'))", "strftime('%s', 'now')"));

  // The library scan's write of one chunk of read files, in one transaction: a new path is
  // inserted; a stored path gets its tag and audio-property columns refreshed from the new row
  // while its id, statistics, rating, comment, lyrics, location and creation time stay.
  static void insertOrUpdateScanned(Connection& c, std::span<const TracksCompanion> rows);
  // The conflict clause of that write (fixed SQL).
  static const QString& scanConflictClause();

  // The stored rows of those ids, in the order SQLite returns them.
  static std::vector<Track> selectByIds(Connection& c, const QList<qint64>& ids);
  static void deleteByIds(Connection& c, const QList<qint64>& ids);
  static void deleteByPaths(Connection& c, const QStringList& paths);
  // Deletes the row of `path` and every row below the folder `path`: exactly the paths that
  // begin with it and a "/" (no wildcards, letter case counting).
  static void deleteAtOrBelow(Connection& c, const QString& path);
  // Writes only the rating of those rows (none clears it).
  static void setRating(Connection& c, const QList<qint64>& ids, std::optional<qint64> rating);
  // Writes only the two counted columns of the row: one play more, last played at that time.
  static void incrementPlayCount(Connection& c, qint64 id, qint64 playedAtSeconds);

  // The number of rows.
  static qint64 count(Connection& c);
  // Calls `onRow` with each row, its columns in table order (Tracks::info().selectColumns()),
  // the rows in id order.
  static void readAll(Connection& c, const std::function<void(const Statement&)>& onRow);
  // The lowest and the highest id, none when the table is empty.
  static std::optional<std::pair<qint64, qint64>> idBounds(Connection& c);
  // A number that changes whenever a connection other than `c` commits to the file.
  static qint64 dataVersion(Connection& c);
  // The number of rows whose id lies in [from, to].
  static qint64 countIdRange(Connection& c, qint64 from, qint64 to);
  // As readAll, for the rows whose id lies in [from, to].
  static void readIdRange(Connection& c, qint64 from, qint64 to,
                          const std::function<void(const Statement&)>& onRow);
};

}  // namespace db
}  // namespace sorvella

template <>
struct std::hash<sorvella::Track> {
  size_t operator()(const sorvella::Track& t) const noexcept { return sorvella::qHash(t); }
};
