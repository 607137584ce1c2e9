#include "db/migrations/migration_strategy.h"

#include <QSet>

#include <sqlite3.h>

#include "core/log.h"
#include "db/catalogue_access.h"
#include "db/migrations/damaged_catalogue_error.h"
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
      qCDebug(lcDb).noquote() << "Catalogue table " + table->name + " lacked column " +
                                     column.name + ", adding it";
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

namespace {

// Leaves the file as it is on closing, too: a refused file may have a write-ahead log beside
// it, and the checkpoint that closing runs would write the log's pages into the file.
class NoCheckpointOnClose {
 public:
  explicit NoCheckpointOnClose(Connection& c) : c_(c) { set(1); }
  ~NoCheckpointOnClose() {
    if (!refused_) set(0);
  }
  void refuse() { refused_ = true; }

 private:
  void set(int on) {
    sqlite3_db_config(c_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on, nullptr);
  }
  Connection& c_;
  bool refused_ = false;
};

QString fileOf(Connection& c) {
  const char* name = sqlite3_db_filename(c.handle(), "main");
  return name ? QString::fromUtf8(name) : QString();
}

[[noreturn]] void refuseDamaged(Connection& c, const QString& problem) {
  throw DamagedCatalogueError(
      QStringLiteral("The catalogue database %1 is damaged (%2): it is left unchanged. Restore "
                     "it from a backup, or move it away to start with an empty library.")
          .arg(fileOf(c), problem)
          .toStdString());
}

// Only damage is called damage: a file SQLite cannot read for want of permission, or for a
// lock held elsewhere, is intact.
[[noreturn]] void refuseUnreadable(Connection& c, const platform::SqlError& e) {
  const QString detail = QString::fromUtf8(e.what());
  if (isDamage(e.code())) refuseDamaged(c, detail);
  refuseInaccessible(fileOf(c), e.code(), detail);
}

qint64 singleInteger(Connection& c, const QString& sql) {
  qint64 value = 0;
  c.query(sql, {}, [&](const platform::Statement& s) { value = s.intAt(0); });
  return value;
}

bool journalIsWal(Connection& c) {
  QString mode;
  c.query(QStringLiteral("PRAGMA journal_mode"), {},
          [&](const platform::Statement& s) { mode = s.textAt(0); });
  return mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void runQuickCheck(Connection& c) {
  QStringList problems;
  c.query(QStringLiteral("PRAGMA quick_check"), {},
          [&](const platform::Statement& s) { problems << s.textAt(0); });
  if (problems != QStringList{QStringLiteral("ok")})
    refuseDamaged(c, problems.mid(0, 3).join(QStringLiteral("; ")));
}

// A file that SQLite cannot read whole, or that holds pages but no version (a new file holds
// at most the page the journal mode wrote), is not a catalogue this program may build on:
// creating the schema inside it would bury what is left of the library. Every page is read
// here unless the caller checks them later and opening writes nothing to the file (no creation
// or upgrade, write-ahead journalling set already); then only every table's first rows are,
// which finds much damage at once for little. A file at this version that lacks indexes of
// `tracks` (left by a burst of writes that never ended) gets them in `missing`: building them
// writes, so its pages are read first. Returns whether the pages are left to check.
bool checkIntact(Connection& c, int stored, PageCheck pageCheck,
                 std::vector<const SchemaEntity*>& missing) {
  try {
    const qint64 pages = singleInteger(c, QStringLiteral("PRAGMA page_count"));
    const qint64 entities = singleInteger(c, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (stored == 0 && (pages > 1 || entities > 0))
      refuseDamaged(c, QStringLiteral("it holds %1 pages but no catalogue version").arg(pages));
    if (pages == 0 || stored == 0) return false;
    if (stored == kSchemaVersion) missing = missingTracksIndexes(c);
    if (pageCheck == PageCheck::now || stored != kSchemaVersion || !journalIsWal(c) ||
        !missing.empty()) {
      runQuickCheck(c);
      return false;
    }
    for (const platform::TableInfo* table : allTables()) {
      const std::vector<platform::SqlValue> name{table->name};
      bool present = false;
      c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), name,
              [&](const platform::Statement&) { present = true; });
      if (present)
        c.query("SELECT 1 FROM \"" + table->name + "\" LIMIT 1", {},
                [](const platform::Statement&) {});
    }
    return true;
  } catch (const platform::SqlError& e) {
    refuseUnreadable(c, e);
  }
}

bool openChecked(Connection& c, const MigrationStrategy& strategy, PageCheck pageCheck);

}  // namespace

void checkPages(Connection& c) {
  try {
    runQuickCheck(c);
  } catch (const platform::SqlError& e) {
    refuseUnreadable(c, e);
  }
}

std::exception_ptr damageMet(Connection& c, const QString& detail) {
  try {
    refuseDamaged(c, detail);
  } catch (...) {
    return std::current_exception();
  }
}

bool openCatalogue(Connection& c, const MigrationStrategy& strategy, PageCheck pageCheck) {
  NoCheckpointOnClose guard(c);
  try {
    return openChecked(c, strategy, pageCheck);
  } catch (const SchemaVersionError&) {
    guard.refuse();
    throw;
  } catch (const DamagedCatalogueError&) {
    guard.refuse();
    throw;
  } catch (const CatalogueAccessError&) {
    guard.refuse();
    throw;
  }
}

namespace {

bool openChecked(Connection& c, const MigrationStrategy& strategy, PageCheck pageCheck) {
  // Read before the set-up statements: a file this program cannot handle must stay as it is,
  // and switching it to write-ahead journalling would already change it.
  int stored = 0;
  try {
    stored = c.userVersion();
  } catch (const platform::SqlError& e) {
    refuseUnreadable(c, e);
  }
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
  std::vector<const SchemaEntity*> missingIndexes;
  const bool pagesLeft = checkIntact(c, stored, pageCheck, missingIndexes);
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
  if (!missingIndexes.empty()) {
    qCDebug(lcDb).noquote() << QStringLiteral("The catalogue lacked %1 indexes; building them")
                                   .arg(missingIndexes.size());
    c.transaction([&] { createIndexes(c, missingIndexes); });
  }
  strategy.beforeOpen(c);
  return pagesLeft;
}

}  // namespace

}  // namespace sorvella::db
