// Which tables a write touched, and how; announced after each write so watched queries re-run.
#pragma once

#include <QSet>
#include <QString>
#include <functional>

namespace sorvella::platform {

enum class UpdateKind { Insert, Update, Delete, Unknown };

struct TableUpdate {
  QString table;
  UpdateKind kind = UpdateKind::Unknown;
  bool operator==(const TableUpdate&) const = default;
};

inline size_t qHash(const TableUpdate& u, size_t seed = 0) {
  return ::qHash(u.table, seed) ^ size_t(u.kind);
}

using TableUpdates = QSet<TableUpdate>;

// Adds the updates that SQLite performs without a statement of their own (foreign-key
// cascades) to an announcement.
using UpdateRule = std::function<void(TableUpdates&)>;

inline QSet<QString> tablesOf(const TableUpdates& updates) {
  QSet<QString> names;
  for (const auto& u : updates) names.insert(u.table);
  return names;
}

}  // namespace sorvella::platform
