// The eighteen steps that bring a stored file from one schema version to the next, and the
// dispatcher that picks the step for a version.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/persistence/connection.h"
#include "platform/persistence/table_info.h"

namespace sorvella::db {

// Schema statements of one step. Every addition uses the version-19 definition of what it adds.
class Migrator {
 public:
  Migrator(platform::Connection& connection, int targetVersion)
      : connection_(connection), targetVersion_(targetVersion) {}

  int targetVersion() const { return targetVersion_; }
  // ALTER TABLE "table" ADD COLUMN with the column's definition (name, type, constraint text).
  void addColumn(const platform::TableInfo& table, const QString& column);
  void createTableIfMissing(const platform::TableInfo& table);
  void createIndex(const QString& statement);

 private:
  platform::Connection& connection_;
  int targetVersion_;
};

using MigrationStep = std::function<void(Migrator&)>;
// Runs the one step leading away from `currentVersion`; returns the version reached.
using StepDispatcher = std::function<int(platform::Connection&, int currentVersion)>;

// Step i (0-based) leads from version i + 1 to i + 2. A version without a step fails with
// std::invalid_argument "Unknown migration from <version>".
StepDispatcher migrationSteps(std::vector<MigrationStep> steps);

// Steps 1 -> 2 to 18 -> 19.
std::vector<MigrationStep> schemaSteps();

// "\"name\" TYPE constraint", as in a table definition.
QString columnDefinition(const platform::ColumnInfo& column);

}  // namespace sorvella::db
