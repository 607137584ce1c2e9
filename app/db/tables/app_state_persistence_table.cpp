/*
 * Defines the members of the settings row and its companion by forwarding to the table class,
 * which works from its column list. They cannot be defined inside the structs, because the table
 * class is declared after them and refers to their members.
 */
#include "db/tables/app_state_persistence_table.h"

namespace sorvella {

using db::AppStatePersistence;

AppStatePersistenceData AppStatePersistenceData::copyWith(
    const AppStatePersistenceCompanion& changes) const {
  return AppStatePersistence::copyWith(*this, changes);
}
platform::ColumnValues AppStatePersistenceData::toColumns(bool nullsLeftOut) const {
  return AppStatePersistence::columnsOf(*this, nullsLeftOut);
}
QString AppStatePersistenceData::toString() const {
  return AppStatePersistence::text(*this);
}
platform::ColumnValues AppStatePersistenceCompanion::toColumns() const {
  return AppStatePersistence::columnsOf(*this);
}
QString AppStatePersistenceCompanion::toString() const {
  return AppStatePersistence::text(*this);
}
size_t qHash(const AppStatePersistenceData& row, size_t seed) {
  return AppStatePersistence::hash(row, seed);
}

}  // namespace sorvella
