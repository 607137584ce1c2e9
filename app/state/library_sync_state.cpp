/*
 * Gives the sync records their JSON and text forms and tells whether a sync has anything to do.
 * Member lookups and type checks go through the record_text helpers, so a bad listing entry
 * surfaces as JsonTypeError. The text form of the whole state nests those of its files and its
 * phase.
 */
#include "state/library_sync_state.h"

#include "state/record_text.h"

namespace sorvella {

using namespace record_text;

LibrarySyncFile LibrarySyncFile::fromJson(const QJsonObject& json) {
  LibrarySyncFile f;
  f.size = requireInteger(json, "size");
  f.path = requireString(json, "path");
  f.lastModified = requireInteger(json, "last_modified");
  return f;
}

QByteArray LibrarySyncFile::toJson() const {
  // Joined by hand to keep the member order, since QJsonObject would sort the keys. Only the path
  // needs escaping.
  return "{\"size\":" + QByteArray::number(size) + ",\"path\":" + jsonString(path) +
         ",\"last_modified\":" + QByteArray::number(lastModified) + "}";
}

QString LibrarySyncFile::toString() const {
  return record("LibrarySyncFile", {"size: " + QString::number(size), "path: " + path,
                                    "lastModified: " + QString::number(lastModified)});
}

QString toString(LibrarySyncPhase phase) {
  switch (phase) {
    case LibrarySyncPhase::idle:
      return QStringLiteral("LibrarySyncPhase.idle");
    case LibrarySyncPhase::listing:
      return QStringLiteral("LibrarySyncPhase.listing");
    case LibrarySyncPhase::syncing:
      return QStringLiteral("LibrarySyncPhase.syncing");
    case LibrarySyncPhase::canceled:
      return QStringLiteral("LibrarySyncPhase.canceled");
  }
  // Reached only for a value outside the enumerators. Without a default label the compiler can
  // warn when a new phase has no case.
  return {};
}

bool LibrarySyncState::hasWork() const {
  if (filesToDelete && !filesToDelete->isEmpty()) return true;
  return filesToSync && !filesToSync->isEmpty();
}

QString LibrarySyncState::toString() const {
  auto list = [](const auto& items) {
    if (!items) return QStringLiteral("null");
    QStringList parts;
    for (const auto& i : *items) parts << i.toString();
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
  };
  // Inside this member, toString names the member itself, so the phase needs the
  // namespace-qualified call.
  return record(
      "LibrarySyncState",
      {"host: " + host, "countLocal: " + numberText(countLocal),
       "countRemote: " + numberText(countRemote), "errors: " + QString::number(errors),
       "errorMessage: " + errorMessage.value_or(QStringLiteral("null")),
       "filesToSync: " + list(filesToSync), "filesToDelete: " + list(filesToDelete),
       "phase: " + sorvella::toString(phase),
       "progressSubscriptions: {" + progressSubscriptions.keys().join(QStringLiteral(", ")) + "}"});
}

}  // namespace sorvella
