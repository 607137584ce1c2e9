// The support and documents directories, fixed once at start-up, and the conversion between
// a stored path and the absolute path of a file.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/media_location.h"

namespace sorvella {

struct LocatedMedia;

class Paths {
 public:
  Paths() = delete;

  // Asks the directories service for both folders, creates the database folder and the
  // documents folder. A second call fails naming `_supportDir`.
  static QCoro::Task<void> setupPaths();

  // Folder of the catalogue database: the support directory joined with "db".
  static QString dbRootPath();
  // The documents directory, root of `internal` media.
  static QString mediaRootPath();
  static QString supportDir();

  static QString resolvedPath(MediaLocation location, const QString& storedPath);
  static QString relativePath(MediaLocation location, const QString& absolutePath);
  static QString resolvedPath(const LocatedMedia& media);
  static QString relativePath(const LocatedMedia& media);

  // Tests only: forget the directories so a test can set them up again.
  static void resetForTesting();
};

// Reading a directory before setupPaths, or setting one twice.
class PathsError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace sorvella
