// The `play_state_persistence` table: the single play-state row (queue, current track and
// position) that playback writes as it goes and reads once at start-up.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "db/tables/table.h"

namespace sorvella {

struct PlayStatePersistenceCompanion;

struct PlayStatePersistenceData {
  qint64 id = 0;
  std::optional<qint64> currentTrackId;
  std::optional<qint64> currentTrackPosition;  // whole seconds into the current track
  std::optional<QString> queueTrackIds;        // see encodeQueueTrackIds

  bool operator==(const PlayStatePersistenceData&) const = default;
  PlayStatePersistenceData copyWith(const PlayStatePersistenceCompanion& changes) const;
  // Leaves null values out unless asked otherwise.
  platform::ColumnValues toColumns(bool nullsLeftOut = true) const;
  QString toString() const;
};

struct PlayStatePersistenceCompanion {
  platform::ColumnValue<qint64> id;
  platform::ColumnValue<qint64> currentTrackId;
  platform::ColumnValue<qint64> currentTrackPosition;
  platform::ColumnValue<QString> queueTrackIds;

  bool operator==(const PlayStatePersistenceCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

size_t qHash(const PlayStatePersistenceData& row, size_t seed = 0);

// The queue as stored: the ids in order, in decimal, joined by "," without blanks; an empty
// queue is the empty text.
QString encodeQueueTrackIds(const QList<qint64>& ids);
// The stored queue read back: NULL and the empty text are an empty queue, and every piece that
// is not an integer is skipped.
QList<qint64> decodeQueueTrackIds(const std::optional<QString>& stored);

namespace db {

class PlayStatePersistence
    : public Table<PlayStatePersistence, PlayStatePersistenceData, PlayStatePersistenceCompanion> {
 public:
  static constexpr const char* tableName = "play_state_persistence";
  static constexpr const char* rowName = "PlayStatePersistenceData";
  static constexpr const char* companionName = "PlayStatePersistenceCompanion";

  using R = PlayStatePersistenceData;
  using C = PlayStatePersistenceCompanion;
  static constexpr auto fields = std::make_tuple(
      column("id", "id", &R::id, &C::id, "NOT NULL PRIMARY KEY AUTOINCREMENT", "", kAutoIncrement),
      column("current_track_id", "currentTrackId", &R::currentTrackId, &C::currentTrackId),
      column("current_track_position", "currentTrackPosition", &R::currentTrackPosition,
             &C::currentTrackPosition),
      column("queue_track_ids", "queueTrackIds", &R::queueTrackIds, &C::queueTrackIds));

  // The one row, or none before playback first made it.
  static std::optional<PlayStatePersistenceData> readRow(Connection& c);
  // Makes the row with every column at its default; returns its id.
  static qint64 insertDefaultRow(Connection& c);
  // Writes the present values of `changes` to the row `id`, leaving the others as they are.
  static int updateRow(Connection& c, qint64 id, const PlayStatePersistenceCompanion& changes);
};

}  // namespace db
}  // namespace sorvella

template <>
struct std::hash<sorvella::PlayStatePersistenceData> {
  size_t operator()(const sorvella::PlayStatePersistenceData& r) const noexcept {
    return sorvella::qHash(r);
  }
};
