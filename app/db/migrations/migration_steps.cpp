/*
 * Turns a stored version into the schema statements that lead to the next one. migrationSteps
 * wraps the list from schemaSteps in a dispatcher, which hands a Migrator to one step per call and
 * returns the version reached; the upgrade loop in migration_strategy.cpp calls it again with that
 * result until the target is met. The dispatcher opens no transaction and stores no version: that
 * loop does both, so a step's statements and its version commit together.
 */
#include "db/migrations/migration_steps.h"

#include <stdexcept>

#include "core/log.h"
#include "db/schema.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/artist_images_table.h"
#include "db/tables/playlists_table.h"
#include "db/tables/tracks_table.h"

namespace sorvella::db {

QString columnDefinition(const platform::ColumnInfo& column) {
  QString definition = '"' + column.name + "\" " + platform::sqlTypeName(column.type);
  if (!column.constraint.isEmpty()) definition += ' ' + column.constraint;
  return definition;
}

void Migrator::addColumn(const platform::TableInfo& table, const QString& column) {
  const platform::ColumnInfo* info = table.column(column);
  if (!info) throw std::logic_error(("No column " + table.name + "." + column).toStdString());
  // SQLite adds a NOT NULL column only with a default other than NULL, and no PRIMARY KEY or
  // UNIQUE column at all, so the constraint text must keep to that.
  connection_.executeScript("ALTER TABLE \"" + table.name + "\" ADD COLUMN " +
                            columnDefinition(*info) + ';');
}

void Migrator::createTableIfMissing(const platform::TableInfo& table) {
  connection_.executeScript(table.createStatement());
}

void Migrator::createIndex(const QString& statement) {
  connection_.executeScript(statement + ';');
}

StepDispatcher migrationSteps(std::vector<MigrationStep> steps) {
  return [steps = std::move(steps)](platform::Connection& c, int current) {
    // With eighteen steps, versions 1 to 18 pass; 0, negative versions and 19 throw. openChecked
    // relies on this to reject a negative stored version.
    if (current < 1 || current > int(steps.size())) {
      throw std::invalid_argument("Unknown migration from " + std::to_string(current));
    }
    const int target = current + 1;
    Migrator migrator(c, target);
    // From version 5 this runs steps[4], the step "5 -> 6", and 6 is returned.
    steps[size_t(current - 1)](migrator);
    qCDebug(lcDb).noquote()
        << QStringLiteral("Catalogue schema upgraded from %1 to %2").arg(current).arg(target);
    return target;
  };
}

// A step's place in the list is its version, so inserting or removing one would shift all that
// follow. A new step goes at the end, together with a kSchemaVersion raised by one.
std::vector<MigrationStep> schemaSteps() {
  // Each step adds; none drops, renames or redefines anything, and none touches rows.
  return {
      /* 1 -> 2 */ [](Migrator& m) {
        m.addColumn(Tracks::info(), "rating");
        m.createIndex(kIdxTracksRating);
      },
      /* 2 -> 3 */
      [](Migrator& m) {
        m.addColumn(AppStatePersistence::info(), "split_tags");
        m.addColumn(AppStatePersistence::info(), "split_tags_characters");
      },
      /* 3 -> 4 */ [](Migrator& m) { m.addColumn(Playlists::info(), "mode"); },
      /* 4 -> 5 */
      [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "collapse_sidebar"); },
      /* 5 -> 6 */
      [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "group_by_album_artist"); },
      /* 6 -> 7 */ [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "sync_host"); },
      /* 7 -> 8 */ [](Migrator& m) { m.addColumn(Tracks::info(), "lyrics"); },
      /* 8 -> 9 */
      [](Migrator& m) {
        // A file already at version 9 does not run this step again; a column it lacks comes from
        // addMissingColumns, in the transaction of the last step.
        m.addColumn(AppStatePersistence::info(), "last_fm_session_key");
        m.addColumn(AppStatePersistence::info(), "last_fm_user");
      },
      /* 9 -> 10 */
      [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "tracks_table_state"); },
      /* 10 -> 11 */ [](Migrator& m) { m.addColumn(Tracks::info(), "comment"); },
      /* 11 -> 12 */
      [](Migrator& m) {
        m.addColumn(AppStatePersistence::info(), "last_active_root_section");
        m.addColumn(AppStatePersistence::info(), "last_album_sort_field");
        m.addColumn(AppStatePersistence::info(), "last_album_sort_order");
      },
      /* 12 -> 13 */
      [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "album_grid_size"); },
      /* 13 -> 14 */ [](Migrator& m) { m.addColumn(Tracks::info(), "flag_compilation"); },
      /* 14 -> 15 */ [](Migrator& m) { m.addColumn(Playlists::info(), "image"); },
      /* 15 -> 16 */ [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "root_sections"); },
      /* 16 -> 17 */
      [](Migrator& m) {
        m.addColumn(Tracks::info(), "movement");
        m.addColumn(Tracks::info(), "movement_number");
        m.addColumn(Tracks::info(), "movement_number_total");
        m.addColumn(Tracks::info(), "work");
      },
      /* 17 -> 18 */
      [](Migrator& m) {
        // The table comes first, since SQLite cannot index one that does not exist.
        m.createTableIfMissing(ArtistImages::info());
        m.createIndex(kIdxArtistImagesArtist);
      },
      /* 18 -> 19 */
      [](Migrator& m) { m.addColumn(AppStatePersistence::info(), "collapse_works"); },
  };
}

}  // namespace sorvella::db
