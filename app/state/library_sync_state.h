// The state of a library sync with the companion app, and one file of its listing.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "state/listed_file.h"
#include "platform/reactive/element.h"

namespace sorvella {

// A JSON member that is missing or of another type.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LibrarySyncFile {
  qint64 size = 0;          // bytes
  QString path;             // relative to the companion's library, as sent
  qint64 lastModified = 0;  // milliseconds since the Unix epoch

  // Reads "size", "path" and "last_modified"; numbers are truncated toward zero. Throws
  // JsonTypeError for a missing or mistyped member; other members are ignored.
  static LibrarySyncFile fromJson(const QJsonObject& json);
  // {"size":…,"path":…,"last_modified":…} in that order, compact.
  QByteArray toJson() const;

  bool operator==(const LibrarySyncFile&) const = default;
  QString toString() const;
};

enum class LibrarySyncPhase { idle, listing, syncing, canceled };
QString toString(LibrarySyncPhase phase);  // "LibrarySyncPhase.idle"

struct LibrarySyncState {
  QString host;
  std::optional<qint64> countLocal;
  std::optional<qint64> countRemote;
  qint64 errors = 0;
  std::optional<QString> errorMessage;
  std::optional<QList<LibrarySyncFile>> filesToSync;
  std::optional<QList<ListedFile>> filesToDelete;
  LibrarySyncPhase phase = LibrarySyncPhase::idle;
  // A remote file's path to the subscription of its download progress; closing the
  // subscription stops listening.
  QMap<QString, std::shared_ptr<platform::Subscription>> progressSubscriptions;

  // Files to delete or to download, an absent list counting as empty.
  bool hasWork() const;

  bool operator==(const LibrarySyncState&) const = default;
  QString toString() const;
};

}  // namespace sorvella
