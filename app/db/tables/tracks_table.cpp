/*
 * Builds and runs the SQL for the `tracks` table. The row methods at the top only forward to the
 * table class, so copying, text, hashing and column output share one column list. Work on lists of
 * ids or paths goes through forEachInList, whose callbacks append or act on one part at a time and
 * so hold if a list is split. For reading in pieces, idBounds gives the ends, while countIdRange
 * and readIdRange take the same inclusive bounds.
 */
#include "db/tables/tracks_table.h"

#include <iterator>

#include "db/in_list.h"

namespace sorvella {

Track Track::copyWith(const TracksCompanion& changes) const {
  return db::Tracks::copyWith(*this, changes);
}
platform::ColumnValues Track::toColumns(bool nullsLeftOut) const {
  return db::Tracks::columnsOf(*this, nullsLeftOut);
}
QString Track::toString() const {
  return db::Tracks::text(*this);
}
platform::ColumnValues TracksCompanion::toColumns() const {
  return db::Tracks::columnsOf(*this);
}
QString TracksCompanion::toString() const {
  return db::Tracks::text(*this);
}
size_t qHash(const Track& track, size_t seed) {
  return db::Tracks::hash(track, seed);
}

namespace db {

// The lambda runs on the first call only, and C++ guarantees that one run even when threads arrive
// together; later calls return the same string.
const QString& Tracks::scanConflictClause() {
  // The 25 refreshed columns, in this order; `rating` keeps the stored row's own value (a
  // rating in a file's tag never reaches the catalogue).
  static const QString clause = [] {
    // A column missing from this list keeps its stored value on a rescan, so a new tag column must
    // be added here to be refreshed.
    static const char* const refreshed[] = {"album",
                                            "album_artist",
                                            "artist",
                                            "bitrate",
                                            "composer",
                                            "disc_number",
                                            "disc_number_total",
                                            "duration",
                                            "format",
                                            "flag_compilation",
                                            "genre",
                                            "label",
                                            "last_modified",
                                            "movement",
                                            "movement_number",
                                            "movement_number_total",
                                            "performer",
                                            "rating",
                                            "sample_rate",
                                            "size",
                                            "title",
                                            "track_number",
                                            "track_number_total",
                                            "work",
                                            "year"};
    QStringList sets;
    for (const char* name : refreshed) {
      const QString column = QLatin1String(name);
      if (column == QLatin1String("rating")) {
        // In an upsert the table's name means the stored row, so this sets the column to itself.
        sets << "\"rating\" = \"tracks\".\"rating\"";
      } else {
        // `excluded` is the row that could not be inserted. A null there overwrites the stored
        // value, so a tag removed from the file also disappears here.
        sets << '"' + column + "\" = excluded.\"" + column + '"';
      }
    }
    // Only a clash on `path` becomes an update; a clash on another constraint, such as the id, is
    // not covered by this clause.
    return "ON CONFLICT(\"path\") DO UPDATE SET " + sets.join(", ");
  }();
  return clause;
}

void Tracks::insertOrUpdateScanned(Connection& c, std::span<const TracksCompanion> rows) {
  insertAll(c, rows, scanConflictClause());
}

// An id without a row adds nothing, so the result can be shorter than `ids`. A caller that needs
// its own order must match the rows by id.
std::vector<Track> Tracks::selectByIds(Connection& c, const QList<qint64>& ids) {
  std::vector<Track> rows;
  forEachInList(c, ids, 0, [&](const QString& list, std::vector<SqlValue> args) {
    std::vector<Track> part =
        select(c, QStringLiteral("SELECT * FROM \"tracks\" WHERE \"id\" IN (%1)").arg(list), args);
    // Each part is appended, so SQLite's order holds only within one part.
    std::move(part.begin(), part.end(), std::back_inserter(rows));
  });
  return rows;
}

void Tracks::deleteByIds(Connection& c, const QList<qint64>& ids) {
  forEachInList(c, ids, 0, [&](const QString& list, std::vector<SqlValue> args) {
    deleteWhere(c, QStringLiteral("\"id\" IN (%1)").arg(list), args);
  });
}

// Matches whole stored paths only; the rows below a folder need deleteAtOrBelow.
void Tracks::deleteByPaths(Connection& c, const QStringList& paths) {
  forEachInList(c, paths, 0, [&](const QString& list, std::vector<SqlValue> args) {
    c.execute(QStringLiteral("DELETE FROM \"tracks\" WHERE \"path\" IN (%1)").arg(list), args);
  });
}

// For "Music/A" this takes "Music/A/x.mp3" but leaves "Music/AB/x.mp3" and "Music/A.mp3". `path`
// must have no trailing slash, or the lower bound would end in two and miss the folder's rows.
void Tracks::deleteAtOrBelow(Connection& c, const QString& path) {
  // In byte order the paths below are exactly the range from "<path>/" up to "<path>0" ("0"
  // follows "/"), which the index on `path` serves.
  c.execute(QStringLiteral(
                "DELETE FROM \"tracks\" WHERE \"path\" = ? OR (\"path\" >= ? AND \"path\" < ?)"),
            {SqlValue(path), SqlValue(path + u'/'), SqlValue(path + u'0')});
}

void Tracks::setRating(Connection& c, const QList<qint64>& ids, std::optional<qint64> rating) {
  const SqlValue value = rating ? SqlValue(*rating) : SqlValue();
  forEachInList(c, ids, 1, [&](const QString& list, std::vector<SqlValue> args) {
    // Placeholders bind in text order and the rating's comes before the list, so its value goes
    // first: rating 204 for ids 7 and 9 gives 204, 7, 9.
    args.insert(args.begin(), value);
    c.execute(QStringLiteral("UPDATE \"tracks\" SET \"rating\" = ? WHERE \"id\" IN (%1)").arg(list),
              args);
  });
}

// The addition is done in SQL on the stored number, so a count the caller read earlier cannot
// overwrite a newer one. An unknown id changes nothing.
void Tracks::incrementPlayCount(Connection& c, qint64 id, qint64 playedAtSeconds) {
  c.execute(QStringLiteral("UPDATE \"tracks\" SET \"play_count\" = \"play_count\" + 1, "
                           "\"last_played\" = ? WHERE \"id\" = ?"),
            {playedAtSeconds, id});
}

qint64 Tracks::count(Connection& c) {
  qint64 n = 0;
  c.query(QStringLiteral("SELECT COUNT(*) FROM \"tracks\""), {},
          [&](const Statement& s) { n = s.intAt(0); });
  return n;
}

void Tracks::readAll(Connection& c, const std::function<void(const Statement&)>& onRow) {
  // Naming the columns fixes their order for `onRow`, whatever order the database file holds.
  // There is no ORDER BY: the id order comes from SQLite walking the table by its integer key.
  const QString sql =
      QStringLiteral("SELECT ") + info().selectColumns() + QStringLiteral(" FROM \"tracks\"");
  c.query(sql, {}, onRow);
}

std::optional<std::pair<qint64, qint64>> Tracks::idBounds(Connection& c) {
  std::optional<std::pair<qint64, qint64>> bounds;
  // Each end comes from an end of the table's tree, without a scan (which both in one
  // SELECT would take).
  c.query(QStringLiteral("SELECT (SELECT MIN(\"id\") FROM \"tracks\"), "
                         "(SELECT MAX(\"id\") FROM \"tracks\")"),
          {}, [&](const Statement& s) {
            // An empty table still gives one row, with both values null, so testing the first is
            // enough.
            if (!s.isNull(0)) bounds.emplace(s.intAt(0), s.intAt(1));
          });
  return bounds;
}

// The number has meaning only against an earlier one read on the same connection.
qint64 Tracks::dataVersion(Connection& c) {
  qint64 version = 0;
  c.query(QStringLiteral("PRAGMA data_version"), {},
          [&](const Statement& s) { version = s.intAt(0); });
  return version;
}

// BETWEEN includes both ends: 5 to 5 counts at most one row, and `from` above `to` gives 0.
qint64 Tracks::countIdRange(Connection& c, qint64 from, qint64 to) {
  qint64 n = 0;
  const SqlValue bounds[] = {from, to};
  c.query(QStringLiteral("SELECT COUNT(*) FROM \"tracks\" WHERE \"id\" BETWEEN ? AND ?"), bounds,
          [&](const Statement& s) { n = s.intAt(0); });
  return n;
}

// Adjoining ranges must not share an end: 1 to 1000, then 1001 to 2000, reads no row twice.
void Tracks::readIdRange(Connection& c, qint64 from, qint64 to,
                         const std::function<void(const Statement&)>& onRow) {
  const QString sql = QStringLiteral("SELECT ") + info().selectColumns() +
                      QStringLiteral(" FROM \"tracks\" WHERE \"id\" BETWEEN ? AND ?");
  const SqlValue bounds[] = {from, to};
  c.query(sql, bounds, onRow);
}

}  // namespace db
}  // namespace sorvella
