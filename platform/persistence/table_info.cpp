/*
 * Builds SQL text from a table's column metadata and checks rows against it before they are
 * written. Insert and update text hold one ? per value, in the order of the ColumnValues, so the
 * parameters must come from boundValues on that same list. The SQL builders do not check their
 * input; a caller that wants the check calls validate first.
 */
#include "platform/persistence/table_info.h"

namespace sorvella::platform {

namespace {
QString quoted(const QString& identifier) { return '"' + identifier + '"'; }
}  // namespace

QString sqlTypeName(SqlType type) {
  switch (type) {
    case SqlType::Integer:
      return QStringLiteral("INTEGER");
    case SqlType::Text:
      return QStringLiteral("TEXT");
    case SqlType::Blob:
      return QStringLiteral("BLOB");
    case SqlType::Real:
      return QStringLiteral("REAL");
  }
  return {};
}

// The match is case-sensitive. The result points into columns, so it stays valid only while that
// vector is unchanged.
const ColumnInfo* TableInfo::column(const QString& columnName) const {
  for (const auto& c : columns) {
    if (c.name == columnName) return &c;
  }
  return nullptr;
}

QString TableInfo::createStatement() const {
  QStringList parts;
  for (const auto& c : columns) {
    QString def = quoted(c.name) + ' ' + sqlTypeName(c.type);
    // The flags nullable and autoIncrement and the text in defaultSql are not turned into SQL
    // here, so a NOT NULL or DEFAULT clause reaches the database only through constraint text.
    // With type Integer and constraint "NOT NULL", column id becomes "id" INTEGER NOT NULL.
    if (!c.constraint.isEmpty()) def += ' ' + c.constraint;
    parts << def;
  }
  QString sql = "CREATE TABLE IF NOT EXISTS " + quoted(name) + " (" + parts.join(", ");
  for (const auto& constraint : tableConstraints) sql += ", " + constraint;
  sql += ");";
  return sql;
}

void TableInfo::validate(const ColumnValues& values, bool isInsert) const {
  QStringList failing;
  for (const auto& [columnName, value] : values) {
    const ColumnInfo* c = column(columnName);
    if (!c) {
      failing << columnName;
    } else if (!c->nullable && isNull(value)) {
      failing << columnName;
    }
  }
  if (isInsert) {
    // Looks only for absent columns. A required column given as NULL counts as present here and is
    // left to the loop above, so the two loops cannot report the same column.
    for (const auto& c : columns) {
      if (!c.requiredOnInsert) continue;
      const bool given = std::any_of(values.begin(), values.end(),
                                     [&](const auto& v) { return v.first == c.name; });
      if (!given) failing << c.name;
    }
  }
  if (!failing.isEmpty()) throw InvalidDataError(failing);
}

QString TableInfo::insertSql(const ColumnValues& values, const QString& conflictColumn,
                             const QStringList& updateColumns) const {
  QStringList names;
  QStringList marks;
  for (const auto& v : values) {
    names << quoted(v.first);
    marks << QStringLiteral("?");
  }
  QString sql = "INSERT INTO " + quoted(name);
  // SQLite does not accept an empty column list, so a row without values needs this form.
  if (names.isEmpty()) {
    sql += " DEFAULT VALUES";
  } else {
    sql += " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
  }
  if (!conflictColumn.isEmpty()) {
    sql += " ON CONFLICT(" + quoted(conflictColumn) + ")";
    if (updateColumns.isEmpty()) {
      sql += " DO NOTHING";
    } else {
      QStringList sets;
      // In an upsert, excluded is the row that could not be inserted, so the update reuses its
      // values and needs no further parameters.
      for (const auto& c : updateColumns) sets << quoted(c) + " = excluded." + quoted(c);
      sql += " DO UPDATE SET " + sets.join(", ");
    }
  }
  return sql;
}

QString TableInfo::updateSql(const ColumnValues& values, const QString& where) const {
  QStringList sets;
  for (const auto& v : values) sets << quoted(v.first) + " = ?";
  QString sql = "UPDATE " + quoted(name) + " SET " + sets.join(", ");
  // The SET parameters come first: after two values, the first plain ? in the where text is
  // parameter 3. An empty where updates every row.
  if (!where.isEmpty()) sql += " WHERE " + where;
  return sql;
}

QString TableInfo::selectColumns(const QString& prefix) const {
  QStringList cols;
  for (const auto& c : columns) {
    if (prefix.isEmpty()) {
      cols << quoted(c.name);
    } else {
      // With prefix "p", column id becomes "p"."id" AS "p.id", which keeps equal column names of
      // joined tables apart when Statement::columnIndex looks them up.
      cols << quoted(prefix) + '.' + quoted(c.name) + " AS " + quoted(prefix + '.' + c.name);
    }
  }
  return cols.join(", ");
}

// Keeps the order of the list, which is what ties each value to its ? in the built SQL.
std::vector<SqlValue> boundValues(const ColumnValues& values) {
  std::vector<SqlValue> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(v.second);
  return out;
}

}  // namespace sorvella::platform
