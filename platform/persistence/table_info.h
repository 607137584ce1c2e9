// Fixed metadata of a table: its columns and constraints. All SQL that the layer builds comes
// from this metadata; values are always bound parameters.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/persistence/sql_value.h"

namespace sorvella::platform {

enum class SqlType { Integer, Text, Blob, Real };

struct ColumnInfo {
  QString name;
  SqlType type = SqlType::Text;
  bool nullable = true;
  bool requiredOnInsert = false;
  bool autoIncrement = false;
  QString constraint;  // the column's constraint text, possibly empty
  QString defaultSql;  // the default as an SQL expression, empty when none
};

// Present columns of a partial row, in column order.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;

struct TableInfo {
  QString name;
  std::vector<ColumnInfo> columns;
  QStringList tableConstraints;
  QString primaryKey;  // empty when none

  const ColumnInfo* column(const QString& columnName) const;

  // CREATE TABLE IF NOT EXISTS "name" ("col" TYPE constraint, ..., table constraints);
  QString createStatement() const;

  // Throws InvalidDataError naming every failing field: on insert, a required column absent;
  // on any write, a present NULL for a NOT NULL column; any column unknown to the table.
  void validate(const ColumnValues& values, bool isInsert) const;

  // INSERT INTO "t" ("a", "b") VALUES (?, ?) [ON CONFLICT("c") DO UPDATE SET "x" = excluded."x", ...]
  QString insertSql(const ColumnValues& values, const QString& conflictColumn = {},
                    const QStringList& updateColumns = {}) const;
  // UPDATE "t" SET "a" = ?, "b" = ? WHERE <where>  (the where text is the caller's fixed SQL)
  QString updateSql(const ColumnValues& values, const QString& where) const;
  // SELECT "a", "b", ... FROM "t" [alias]  with every column, aliased "prefix.col" when a prefix is given
  QString selectColumns(const QString& prefix = {}) const;
};

QString sqlTypeName(SqlType type);

// Values of ColumnValues in order, for binding.
std::vector<SqlValue> boundValues(const ColumnValues& values);

}  // namespace sorvella::platform
