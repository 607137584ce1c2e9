// A prepared SQLite statement, used only on the database worker.
#pragma once

#include <QHash>
#include <QString>
#include <span>

#include "platform/persistence/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sorvella::platform {

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds values to ?1..?n; the statement is reset first, so a cached statement can be reused.
  void bindAll(std::span<const SqlValue> values);
  void bind(int index, const SqlValue& value);  // 1-based
  // Steps once: true while a row is available.
  bool step();
  void reset();

  int columnCount() const;
  QString columnName(int i) const;
  // Index of a result column by name, -1 when absent. Resolve once per query, not per row.
  int columnIndex(const QString& name) const;

  bool isNull(int i) const;
  qint64 intAt(int i) const;
  double realAt(int i) const;
  QString textAt(int i) const;
  QByteArray blobAt(int i) const;
  SqlValue valueAt(int i) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  void check(int rc) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  mutable QHash<QString, int> names_;
};

}  // namespace sorvella::platform
