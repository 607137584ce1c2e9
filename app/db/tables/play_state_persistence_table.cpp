/*
 * Connects the play-state row to its table class, converts the queue between a list of ids and one
 * text column, and provides the row's statements. The row is found with readRow or made with
 * insertDefaultRow, and its id then goes to updateRow for later changes.
 */
#include "db/tables/play_state_persistence_table.h"

#include <QStringList>

namespace sorvella {

using db::PlayStatePersistence;

PlayStatePersistenceData PlayStatePersistenceData::copyWith(
    const PlayStatePersistenceCompanion& changes) const {
  return PlayStatePersistence::copyWith(*this, changes);
}
platform::ColumnValues PlayStatePersistenceData::toColumns(bool nullsLeftOut) const {
  return PlayStatePersistence::columnsOf(*this, nullsLeftOut);
}
QString PlayStatePersistenceData::toString() const {
  return PlayStatePersistence::text(*this);
}
platform::ColumnValues PlayStatePersistenceCompanion::toColumns() const {
  return PlayStatePersistence::columnsOf(*this);
}
QString PlayStatePersistenceCompanion::toString() const {
  return PlayStatePersistence::text(*this);
}
size_t qHash(const PlayStatePersistenceData& row, size_t seed) {
  return PlayStatePersistence::hash(row, seed);
}

// Order and repeats are kept: the ids 5, 12, 5 become "5,12,5".
QString encodeQueueTrackIds(const QList<qint64>& ids) {
  QStringList parts;
  parts.reserve(ids.size());
  for (qint64 id : ids) parts << QString::number(id);
  return parts.join(',');
}

QList<qint64> decodeQueueTrackIds(const std::optional<QString>& stored) {
  QList<qint64> ids;
  if (!stored) return ids;
  // Splitting an empty text yields one empty piece, which fails the number check and leaves the
  // queue empty. Likewise "5,,x,12" gives 5 and 12.
  for (const QString& piece : stored->split(',')) {
    bool ok = false;
    const qint64 id = piece.toLongLong(&ok);
    if (ok) ids << id;
  }
  return ids;
}

namespace db {

// Ordering by id makes the choice stable: should there be several rows, the lowest id wins.
std::optional<PlayStatePersistenceData> PlayStatePersistence::readRow(Connection& c) {
  return selectFirst(
      c, QStringLiteral("SELECT * FROM \"play_state_persistence\" ORDER BY \"id\" LIMIT 1"));
}

qint64 PlayStatePersistence::insertDefaultRow(Connection& c) {
  return insert(c, PlayStatePersistenceCompanion{});
}

int PlayStatePersistence::updateRow(Connection& c, qint64 id,
                                    const PlayStatePersistenceCompanion& changes) {
  return update(c, changes, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
}

}  // namespace db
}  // namespace sorvella
