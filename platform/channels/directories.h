// The directories service: where the application keeps its support files and its documents.
// The runner installs the real one; tests install their own folders.
#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

struct DirectoriesService {
  std::function<QCoro::Task<QString>()> applicationSupportDirectory;
  std::function<QCoro::Task<QString>()> applicationDocumentsDirectory;
};

// The process-wide service; the default answers from the desktop's standard locations:
// the application-data folder, and a folder "Sorvella" inside the user's Documents folder
// (never the Documents folder itself: files under it are deleted by the application).
DirectoriesService& directoriesService();
void setDirectoriesService(DirectoriesService service);

}  // namespace sorvella::platform
