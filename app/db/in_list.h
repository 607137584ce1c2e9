// Statements over a list of values, "... IN (?, ?, ...)": the list is cut into runs small
// enough for SQLite's limit on bound variables, one statement per run.
#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/persistence/connection.h"

namespace sorvella::db {

// "?, ?, ?" for n values.
QString placeholders(qsizetype n);

// The most values one statement on `c` may bind.
int variableLimit(platform::Connection& c);

// Runs `statement` once per run of `values`, with the run's placeholders ("?, ?") and its
// values bound in order; `reserved` variables of each statement are taken by values bound
// before the list, which `statement` puts in front itself.
template <typename T>
void forEachInList(platform::Connection& c, const QList<T>& values, int reserved,
                   const std::function<void(const QString& placeholders,
                                            std::vector<platform::SqlValue> args)>& statement) {
  const qsizetype size = std::max(1, variableLimit(c) - reserved);
  for (qsizetype start = 0; start < values.size(); start += size) {
    const qsizetype n = std::min(size, values.size() - start);
    std::vector<platform::SqlValue> args;
    args.reserve(size_t(n));
    for (qsizetype i = start; i < start + n; ++i) args.emplace_back(values[i]);
    statement(placeholders(n), std::move(args));
  }
}

}  // namespace sorvella::db
