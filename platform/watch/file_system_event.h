// One change under a watched folder, as a DirectoryWatcher reports it.
#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace sorvella::platform {

struct FileSystemEvent {
  enum class Type {
    // A file or folder appeared: created in place, or moved in from outside the watched root.
    Create,
    // A file's content was written (`contentChanged`), or only its attributes changed.
    Modify,
    // A file or folder is gone: deleted, or moved to somewhere outside the watched root.
    Delete,
    // A file or folder was renamed or moved within the watched root, from `path` to `destination`.
    Move,
  };

  Type type = Type::Create;
  // Absolute path: the watched root as given, followed by the names below it.
  QString path;
  bool isDirectory = false;
  // Modify only: true when the file was written, false when only its attributes changed.
  bool contentChanged = false;
  // Move only: where the file or folder went. Consumers must accept a move without one (treat
  // the source as deleted); this watcher always knows it, since moves that leave the root are
  // reported as deletes.
  std::optional<QString> destination;

  bool operator==(const FileSystemEvent&) const = default;

  static FileSystemEvent create(const QString& path, bool isDirectory) {
    return {Type::Create, path, isDirectory, false, std::nullopt};
  }
  static FileSystemEvent modify(const QString& path, bool isDirectory, bool contentChanged) {
    return {Type::Modify, path, isDirectory, contentChanged, std::nullopt};
  }
  static FileSystemEvent remove(const QString& path, bool isDirectory) {
    return {Type::Delete, path, isDirectory, false, std::nullopt};
  }
  static FileSystemEvent move(const QString& path, const QString& destination, bool isDirectory) {
    return {Type::Move, path, isDirectory, false, destination};
  }
};

// "create /a/b (dir)", "move /a -> /b", "modify /a (content)": for logs and test failures.
QString describe(const FileSystemEvent& event);
QDebug operator<<(QDebug debug, const FileSystemEvent& event);

}  // namespace sorvella::platform

Q_DECLARE_METATYPE(sorvella::platform::FileSystemEvent)
