// Shared set-up of the catalogue tests: folders in a temporary directory, the paths service
// pointed at them, and small readers of a database file's schema.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "core/paths.h"
#include "db/db.h"
#include "db/schema.h"
#include "tests/harness/app_folders.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { useFoldersUnder(dir.path()); }
  void TearDown() override { Paths::resetForTesting(); }

  void setUpPaths() { await(Paths::setupPaths()); }
  QString catalogueFile() const { return dir.filePath("support/db/db.sqlite"); }

  TempDir dir;
};

struct ColumnShape {
  QString name;
  QString type;
  bool notNull = false;
  QString defaultValue;
  bool primaryKey = false;
  bool operator==(const ColumnShape&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ColumnShape& c) {
  return os << c.name.toStdString() << ' ' << c.type.toStdString() << (c.notNull ? " NOT NULL" : "")
            << " default=" << c.defaultValue.toStdString() << (c.primaryKey ? " pk" : "");
}

// Column shapes of each table, sorted by name (stored order differs between upgraded and new
// files; nothing addresses columns by position).
inline std::map<QString, std::vector<ColumnShape>> columnShapes(platform::Connection& c) {
  std::map<QString, std::vector<ColumnShape>> tables;
  QStringList names;
  c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
          [&](const platform::Statement& s) { names << s.textAt(0); });
  for (const QString& table : names) {
    auto& shapes = tables[table];
    c.query(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY name",
        std::vector<platform::SqlValue>{table}, [&](const platform::Statement& s) {
          shapes.push_back({s.textAt(0), s.textAt(1), s.intAt(2) != 0,
                            s.isNull(3) ? QString() : s.textAt(3), s.intAt(4) != 0});
        });
  }
  return tables;
}

// Names of the schema's own indexes (SQLite's automatic ones left out), in creation order.
inline QStringList indexNames(platform::Connection& c) {
  QStringList names;
  c.query(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY "
      "rowid",
      {}, [&](const platform::Statement& s) { names << s.textAt(0); });
  return names;
}

inline int userVersionOf(const QString& path) {
  platform::Connection c(path);
  return c.userVersion();
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The indexes of `tracks` as the file holds them, and as the schema declares them: by name,
// with their statements.
inline QMap<QString, QString> storedTracksIndexes(platform::Connection& c) {
  QMap<QString, QString> out;
  c.query(
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'tracks' AND "
      "sql IS NOT NULL",
      {}, [&](const platform::Statement& s) { out.insert(s.textAt(0), s.textAt(1)); });
  return out;
}
inline QMap<QString, QString> declaredTracksIndexes() {
  QMap<QString, QString> out;
  for (const db::SchemaEntity* index : db::tracksIndexes())
    out.insert(index->name, index->createStatement());
  return out;
}
// SQLite's whole check of the file, rows against indexes included: "ok" when it finds nothing.
inline QString integrityCheck(platform::Connection& c) {
  QStringList problems;
  c.query("PRAGMA integrity_check", {},
          [&](const platform::Statement& s) { problems << s.textAt(0); });
  return problems.join("; ");
}

}  // namespace sorvella::test
