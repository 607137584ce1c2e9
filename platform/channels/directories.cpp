/*
 * Holds one replaceable pair of functions that name the support and documents folders, preset with
 * the desktop's standard locations. The defaults only build paths; they create no folder.
 */
#include "platform/channels/directories.h"

#include <QStandardPaths>
#include <stdexcept>

namespace sorvella::platform {

namespace {

QCoro::Task<QString> standardSupportDirectory() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call.
  if (dir.isEmpty()) throw std::runtime_error("The platform names no application-support directory");
  co_return dir;
}

QCoro::Task<QString> standardDocumentsDirectory() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) throw std::runtime_error("The platform names no documents directory");
  co_return docs + QStringLiteral("/Sorvella");
}

DirectoriesService& current() {
  static DirectoriesService service{standardSupportDirectory, standardDocumentsDirectory};
  return service;
}

}  // namespace

DirectoriesService& directoriesService() { return current(); }
void setDirectoriesService(DirectoriesService service) { current() = std::move(service); }

}  // namespace sorvella::platform
