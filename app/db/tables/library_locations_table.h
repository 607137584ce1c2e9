// The `library_locations` table: the folders that make up the music library.
#pragma once

#include <QDateTime>
#include <QString>

#include "db/tables/table.h"

namespace sorvella {

// Needed by copyWith, which takes the companion before it is defined.
struct LibraryLocationsCompanion;

struct LibraryLocation {
  qint64 id = 0;
  // Unique in the table, so inserting the same path a second time fails.
  QString path;
  // Invalid in a row built in memory until it is set; the database fills in its own time only when
  // an insert leaves the column out.
  QDateTime createdAt;

  bool operator==(const LibraryLocation&) const = default;
  LibraryLocation copyWith(const LibraryLocationsCompanion& changes) const;
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

// For an insert, `path` has to be set; `id` and `createdAt` may stay unset and are then filled in
// by the database.
struct LibraryLocationsCompanion {
  platform::ColumnValue<qint64> id;
  platform::ColumnValue<QString> path;
  platform::ColumnValue<QDateTime> createdAt;

  bool operator==(const LibraryLocationsCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

size_t qHash(const LibraryLocation& row, size_t seed = 0);

namespace db {

class LibraryLocations
    : public Table<LibraryLocations, LibraryLocation, LibraryLocationsCompanion> {
 public:
  static constexpr const char* tableName = "library_locations";
  static constexpr const char* rowName = "LibraryLocation";
  static constexpr const char* companionName = "LibraryLocationsCompanion";

  using R = LibraryLocation;
  using C = LibraryLocationsCompanion;
  // The time default is an expression, which SQLite accepts after DEFAULT only in parentheses; the
  // second copy stands without them. Both must stay the same expression, giving whole seconds
  // since 1970.
  static constexpr auto fields = std::make_tuple(
      column("id", "id", &R::id, &C::id, "NOT NULL PRIMARY KEY AUTOINCREMENT", "", kAutoIncrement),
      column("path", "path", &R::path, &C::path, "NOT NULL UNIQUE", "", kRequiredOnInsert),
      column("created_at", "createdAt", &R::createdAt, &C::createdAt,
             "NOT NULL DEFAULT (strftime('%s', 'now'))", "strftime('%s', 'now')"));
};

}  // namespace db
}  // namespace sorvella

template <>
struct std::hash<sorvella::LibraryLocation> {
  size_t operator()(const sorvella::LibraryLocation& r) const noexcept {
    return sorvella::qHash(r);
  }
};
