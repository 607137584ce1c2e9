/*
 * Turns a sort direction into its stored text and back; text other than exactly "asc" or "desc"
 * gives no mode, leaving the fallback to the caller.
 */
#include "core/sort_mode.h"

namespace sorvella {

QString nameOf(SortMode mode) {
  return mode == SortMode::asc ? QStringLiteral("asc") : QStringLiteral("desc");
}

QString toString(SortMode mode) {
  return QStringLiteral("SortMode.") + nameOf(mode);
}

std::optional<SortMode> sortModeFromName(const QString& name) {
  if (name == QLatin1String("asc")) return SortMode::asc;
  if (name == QLatin1String("desc")) return SortMode::desc;
  return std::nullopt;
}

}  // namespace sorvella
