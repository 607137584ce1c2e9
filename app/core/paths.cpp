#include "core/paths.h"

#include <QDir>
#include <optional>

#include "core/log.h"
#include "platform/channels/directories.h"
#include "state/located_media.h"

namespace sorvella {

namespace {
std::optional<QString> g_supportDir;
std::optional<QString> g_docsDir;

void assign(std::optional<QString>& field, const char* name, QString value) {
  if (field) throw PathsError(std::string("Field '") + name + "' has already been initialized.");
  field = std::move(value);
}

const QString& read(const std::optional<QString>& field, const char* name) {
  if (!field) throw PathsError(std::string("Field '") + name + "' has not been initialized.");
  return *field;
}

// Joins like a path library: an absolute second part replaces what precedes it.
QString join(const QString& base, const QString& part) {
  if (part.startsWith('/')) return part;
  if (base.endsWith('/')) return base + part;
  return base + '/' + part;
}
}  // namespace

QCoro::Task<void> Paths::setupPaths() {
  auto& service = platform::directoriesService();
  assign(g_supportDir, "_supportDir", co_await service.applicationSupportDirectory());
  assign(g_docsDir, "_docsDir", co_await service.applicationDocumentsDirectory());
  qCDebug(lcStartup).noquote() << "docs dir " + *g_docsDir;
  if (!QDir().mkpath(dbRootPath())) {
    throw std::runtime_error(("Cannot create the database folder " + dbRootPath()).toStdString());
  }
  // The documents folder is library sync's target only: it is made when a sync needs it, so a
  // Documents folder that cannot hold it (read-only, unmounted, a file in its place) costs the
  // sync and not the start.
}

QString Paths::dbRootPath() {
  return join(read(g_supportDir, "_supportDir"), "db");
}
QString Paths::mediaRootPath() {
  return read(g_docsDir, "_docsDir");
}
QString Paths::supportDir() {
  return read(g_supportDir, "_supportDir");
}

QString Paths::resolvedPath(MediaLocation location, const QString& storedPath) {
  if (location == MediaLocation::external) return storedPath;
  return join(read(g_docsDir, "_docsDir"), storedPath);
}

QString Paths::relativePath(MediaLocation location, const QString& absolutePath) {
  if (location == MediaLocation::external) return absolutePath;
  return QDir(read(g_docsDir, "_docsDir")).relativeFilePath(absolutePath);
}

QString Paths::resolvedPath(const LocatedMedia& media) {
  return resolvedPath(media.location, media.path);
}

QString Paths::relativePath(const LocatedMedia& media) {
  return relativePath(media.location, media.path);
}

void Paths::resetForTesting() {
  g_supportDir.reset();
  g_docsDir.reset();
}

}  // namespace sorvella
