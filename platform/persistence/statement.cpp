/*
 * Binds values to a prepared SQLite statement, steps it, and converts the columns of the current
 * row back to Qt types. The usual order is bindAll, then step until it returns false, with columns
 * read between the steps. Parameter indexes start at 1, column indexes at 0. Failures while
 * binding or stepping are thrown as SqlError.
 */
#include "platform/persistence/statement.h"

#include <sqlite3.h>

namespace sorvella::platform {

void Statement::check(int rc) const {
  // sqlite3_errmsg describes the connection's latest call, so check has to run right after the
  // call that gave rc.
  if (rc != SQLITE_OK) throw SqlError(QString::fromUtf8(sqlite3_errmsg(db_)), rc);
}

void Statement::bindAll(std::span<const SqlValue> values) {
  reset();
  // A reset keeps the old bindings; without this, a shorter list would leave the previous run's
  // values in the trailing parameters.
  sqlite3_clear_bindings(stmt_);
  int i = 1;
  for (const SqlValue& v : values) bind(i++, v);
}

void Statement::bind(int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (const auto* i = std::get_if<qint64>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else if (const auto* s = std::get_if<QString>(&value)) {
    const QByteArray utf8 = s->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, since utf8 is destroyed at the end of this
    // branch.
    rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  } else if (const auto* b = std::get_if<QByteArray>(&value)) {
    rc = sqlite3_bind_blob(stmt_, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
  }
  check(rc);
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Copied before the reset, which can itself change the connection's error text.
  const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
  sqlite3_reset(stmt_);
  throw SqlError(message, rc);
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int i) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

int Statement::columnIndex(const QString& name) const {
  // Filled on the first lookup and kept. When names repeat the last column wins: for id, name, id
  // the answer for "id" is 2.
  if (names_.isEmpty()) {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) names_.insert(columnName(i), i);
  }
  return names_.value(name, -1);
}

bool Statement::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
qint64 Statement::intAt(int i) const { return sqlite3_column_int64(stmt_, i); }
double Statement::realAt(int i) const { return sqlite3_column_double(stmt_, i); }

QString Statement::textAt(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  // The length is read after the text pointer, because sqlite3_column_text may convert the value
  // and so change its byte count.
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i)) : QString();
}

QByteArray Statement::blobAt(int i) const {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
  return p ? QByteArray(p, sqlite3_column_bytes(stmt_, i)) : QByteArray();
}

SqlValue Statement::valueAt(int i) const {
  // SQLite types each value, not each column, so the alternative can differ between rows of the
  // same column.
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return intAt(i);
    case SQLITE_FLOAT:
      return realAt(i);
    case SQLITE_TEXT:
      return textAt(i);
    case SQLITE_BLOB:
      return blobAt(i);
    default:
      return std::monostate{};
  }
}

}  // namespace sorvella::platform
