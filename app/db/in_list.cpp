/*
 * Supplies forEachInList with the run size and the placeholder text of its statements.
 */
#include "db/in_list.h"

#include <sqlite3.h>

namespace sorvella::db {

QString placeholders(qsizetype n) {
  QString s;
  s.reserve(n * 3);
  for (qsizetype i = 0; i < n; ++i) s += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
  return s;
}

int variableLimit(platform::Connection& c) {
  // A new limit of -1 reads the current one without changing it.
  return sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

}  // namespace sorvella::db
