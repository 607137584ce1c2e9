#include "db/migrations/migration_strategy.h"

#include <QSet>

#include "core/logger.h"
#include "db/schema.h"

namespace sorvella::db {

using platform::Connection;

void addMissingColumns(Connection& c) {
  for (const platform::TableInfo* table : allTables()) {
    QSet<QString> stored;
    c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
            std::vector<platform::SqlValue>{table->name},
            [&](const platform::Statement& s) { stored.insert(s.textAt(0)); });
    for (const auto& column : table->columns) {
      if (stored.contains(column.name)) continue;
      // Only a file that skipped a column on its way up gets here (a version-9 file never
      // received `last_fm_user`).
      logger().d("Catalogue table " + table->name + " lacked column " + column.name +
                 ", adding it");
      c.executeScript("ALTER TABLE \"" + table->name + "\" ADD COLUMN " + columnDefinition(column) +
                      ';');
    }
  }
}

MigrationStrategy buildMigrationStrategy(StepDispatcher dispatcher) {
  MigrationStrategy strategy;
  strategy.onCreate = [](Connection& c) {
    for (const auto& entity : allSchemaEntities()) c.executeScript(entity.createStatement());
  };
  strategy.onUpgrade = [dispatcher = std::move(dispatcher)](Connection& c, int from, int to) {
    // Has no effect inside a transaction, so it comes before the first step's.
    c.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    int current = from;
    while (current < to) {
      // A step commits together with its version, so a failure leaves the file at the last
      // completed version, without the failed step's earlier statements.
      current = c.transaction([&] {
        const int reached = dispatcher(c, current);
        if (reached >= to) addMissingColumns(c);
        c.setUserVersion(reached);
        return reached;
      });
    }
  };
  strategy.beforeOpen = [](Connection& c) {
    c.executeScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
  };
  return strategy;
}

void openCatalogue(Connection& c, const MigrationStrategy& strategy) {
  // Read before the set-up statements: a file this program cannot handle must stay as it is,
  // and switching it to write-ahead journalling would already change it.
  const int stored = c.userVersion();
  if (stored > kSchemaVersion) {
    throw SchemaVersionError(
        QStringLiteral("The catalogue database has schema version %1, but this "
                       "Sorvella knows versions up to %2 only: it was written "
                       "by a newer Sorvella and is left unchanged.")
            .arg(stored)
            .arg(kSchemaVersion)
            .toStdString());
  }
  if (stored < 0) {
    strategy.onUpgrade(c, stored, kSchemaVersion);  // fails at once: no step leads from there
  }
  c.executeScript(QStringLiteral("PRAGMA foreign_keys = ON;"));
  c.executeScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
  c.executeScript(QStringLiteral("PRAGMA synchronous = normal;"));
  if (stored == 0) {
    c.transaction([&] {
      strategy.onCreate(c);
      c.setUserVersion(kSchemaVersion);
    });
  } else if (stored < kSchemaVersion) {
    strategy.onUpgrade(c, stored, kSchemaVersion);
  }
  strategy.beforeOpen(c);
}

}  // namespace sorvella::db
