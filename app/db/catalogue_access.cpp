/*
 * Finds out why a catalogue cannot be used and words it for the user. checkCatalogueAccess() asks
 * the file system before SQLite opens the file; after a failed open, isDamage() tells damage from
 * other causes, and refuseInaccessible() throws the message that fits the others.
 */
#include "db/catalogue_access.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace sorvella::db {

namespace {

bool writable(const QString& path, int mode) {
  return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

[[noreturn]] void refuseFolder(const QString& folder) {
  throw CatalogueAccessError(
      QStringLiteral("The catalogue folder %1 is not writable: Sorvella keeps its catalogue and "
                     "the catalogue's journal there. Make the folder writable and start Sorvella "
                     "again; the catalogue in it is intact and left unchanged.")
          .arg(folder)
          .toStdString());
}

[[noreturn]] void refuseFile(const QString& file) {
  throw CatalogueAccessError(
      QStringLiteral("The catalogue file %1 is not writable. Make it writable and start Sorvella "
                     "again; it is intact and left unchanged.")
          .arg(file)
          .toStdString());
}

}  // namespace

void checkCatalogueAccess(const QString& file) {
  const QString folder = QFileInfo(file).absolutePath();
  // SQLite creates and removes journal files beside the catalogue, so a writable file in a
  // read-only folder is not enough.
  if (!writable(folder, W_OK | X_OK)) refuseFolder(folder);
  for (const QString& path : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
    // A file that does not exist passes: SQLite creates the catalogue and its journal files when
    // it needs them.
    if (QFileInfo::exists(path) && !writable(path, R_OK | W_OK)) refuseFile(path);
  }
}

bool isDamage(int code) {
  // Extended codes carry the primary one in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
  // 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void refuseInaccessible(const QString& file, int code, const QString& detail) {
  const int primary = code & 0xff;
  if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM) {
    // A medium mounted read-only, or permissions that changed under the checks before.
    checkCatalogueAccess(file);
    // Reached when the repeated check finds nothing to name. One arg() call fills both places, so
    // a "%2" within the path is not taken for a placeholder.
    throw CatalogueAccessError(
        QStringLiteral("The catalogue database %1 cannot be written (%2). Make its folder "
                       "writable and start Sorvella again; the catalogue is left unchanged.")
            .arg(file, detail)
            .toStdString());
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    throw CatalogueAccessError(
        QStringLiteral("The catalogue database %1 is locked by another program (%2). Close it "
                       "and start Sorvella again; the catalogue is left unchanged.")
            .arg(file, detail)
            .toStdString());
  }
  throw CatalogueAccessError(
      QStringLiteral("The catalogue database %1 cannot be read (%2); it is left unchanged.")
          .arg(file, detail)
          .toStdString());
}

}  // namespace sorvella::db
