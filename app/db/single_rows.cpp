/*
 * Fetches the one row of the settings or play-state table, inserting it first when the table is
 * empty. A new row is read back by its id instead of being assembled in memory, so the caller sees
 * the defaults the database filled in.
 */
#include "db/single_rows.h"

#include <stdexcept>
#include <string>

namespace sorvella::db {

AppStatePersistenceData readOrInsertSettingsRow(platform::Connection& c) {
  std::vector<AppStatePersistenceData> rows = AppStatePersistence::all(c);
  if (rows.size() == 1) return rows.front();
  // With several rows there is no telling which holds the user's settings, so none is picked.
  if (rows.size() > 1) {
    throw std::runtime_error("The settings table holds " + std::to_string(rows.size()) +
                             " rows instead of one");
  }
  // An empty companion sets no column, which leaves the values to the column defaults.
  const qint64 id = AppStatePersistence::insert(c, AppStatePersistenceCompanion{});
  std::vector<AppStatePersistenceData> inserted = AppStatePersistence::select(
      c, QStringLiteral("SELECT * FROM \"app_state_persistence\" WHERE \"id\" = ?"), {id});
  if (inserted.size() != 1) throw std::runtime_error("The new settings row cannot be read back");
  return inserted.front();
}

PlayStatePersistenceData readOrInsertPlayStateRow(platform::Connection& c) {
  if (auto row = PlayStatePersistence::readRow(c)) return *row;
  const qint64 id = PlayStatePersistence::insertDefaultRow(c);
  auto inserted = PlayStatePersistence::selectFirst(
      c, QStringLiteral("SELECT * FROM \"play_state_persistence\" WHERE \"id\" = ?"),
      {platform::SqlValue(id)});
  if (!inserted) throw std::runtime_error("The new play-state row cannot be read back");
  return *inserted;
}

}  // namespace sorvella::db
