#include "db/tables/tracks_table.h"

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

const QString& Tracks::scanConflictClause() {
  // The 25 refreshed columns, in this order; `rating` keeps the stored row's own value (a
  // rating in a file's tag never reaches the catalogue).
  static const QString clause = [] {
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
        sets << "\"rating\" = \"tracks\".\"rating\"";
      } else {
        sets << '"' + column + "\" = excluded.\"" + column + '"';
      }
    }
    return "ON CONFLICT(\"path\") DO UPDATE SET " + sets.join(", ");
  }();
  return clause;
}

void Tracks::insertOrUpdateScanned(Connection& c, std::span<const TracksCompanion> rows) {
  insertAll(c, rows, scanConflictClause());
}

}  // namespace db
}  // namespace sorvella
