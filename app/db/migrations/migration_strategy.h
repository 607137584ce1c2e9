// What opening the catalogue does with the file it finds: create a new file's schema, bring an
// older file to version 19 step by step, and what runs on every open.
#pragma once

#include <functional>
#include <stdexcept>

#include "db/migrations/migration_steps.h"
#include "platform/persistence/connection.h"

namespace sorvella::db {

struct MigrationStrategy {
  // Creates every entity of the version-19 schema, in creation order.
  std::function<void(platform::Connection&)> onCreate;
  // Brings a file from `from` to `to`, one step per transaction together with its user version.
  std::function<void(platform::Connection&, int from, int to)> onUpgrade;
  // Runs on every open.
  std::function<void(platform::Connection&)> beforeOpen;
};

MigrationStrategy buildMigrationStrategy(StepDispatcher dispatcher = migrationSteps(schemaSteps()));

// A file whose stored version this program does not know (written by a newer Sorvella).
class SchemaVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether opening reads every page for damage itself (`now`), or leaves that to the caller
// where opening writes nothing (`later`): the caller then runs checkPages on a connection of
// its own while the catalogue is already read, and holds the writes until it passes.
enum class PageCheck { now, later };

// The opening sequence, run once on the freshly opened connection: the set-up statements, then
// creation, upgrade or nothing by the stored version, then the before-open step. A file at a
// version above 19, or one that is not whole, is refused before anything is written to it.
// Every table's first page is read either way; with `later`, a file that opening leaves as it
// is has its pages left to check, and this returns true.
bool openCatalogue(platform::Connection& c, const MigrationStrategy& strategy,
                   PageCheck pageCheck = PageCheck::now);

// Reads every page of the file for damage (SQLite's quick check); throws DamagedCatalogueError
// naming what it found, or the access error for a file it cannot read.
void checkPages(platform::Connection& c);
// The error that a statement meeting damage (SQLite result `code`, message `detail`) stands
// for: the DamagedCatalogueError that opening would have raised, naming the file.
std::exception_ptr damageMet(platform::Connection& c, const QString& detail);

// Adds every version-19 column that a stored table lacks, with its version-19 definition.
void addMissingColumns(platform::Connection& c);

}  // namespace sorvella::db
