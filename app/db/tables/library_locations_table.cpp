/*
 * Connects the library folder row and its companion to the table class, which does the work for
 * both from one column list. A new column therefore needs no change here, only in the structs and
 * the list.
 */
#include "db/tables/library_locations_table.h"

namespace sorvella {

using db::LibraryLocations;

LibraryLocation LibraryLocation::copyWith(const LibraryLocationsCompanion& changes) const {
  return LibraryLocations::copyWith(*this, changes);
}
platform::ColumnValues LibraryLocation::toColumns(bool nullsLeftOut) const {
  return LibraryLocations::columnsOf(*this, nullsLeftOut);
}
QString LibraryLocation::toString() const {
  return LibraryLocations::text(*this);
}
platform::ColumnValues LibraryLocationsCompanion::toColumns() const {
  return LibraryLocations::columnsOf(*this);
}
QString LibraryLocationsCompanion::toString() const {
  return LibraryLocations::text(*this);
}
size_t qHash(const LibraryLocation& row, size_t seed) {
  return LibraryLocations::hash(row, seed);
}

}  // namespace sorvella
