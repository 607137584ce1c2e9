/*
 * Forwards the picture operations to the process's TagBridge once it is known to be initialised.
 * Each function hands back the API's own task and adds no coroutine of its own.
 */
#include "src/bridge/api/pictures.h"

#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tag_bridge_not_initialised.h"

namespace sorvella {

QCoro::Task<std::optional<QByteArray>> getPictureFromPath(QString path) {
  auto& bridge = TagBridge::instance();
  // Tested before api() is called, as that would throw straight from this function instead of
  // giving the caller something to await.
  if (!bridge.isInitialized()) return notInitialised<std::optional<QByteArray>>();
  return bridge.api().picturesGetPictureFromPath(std::move(path));
}

QCoro::Task<WriteOutcome> writePictureToPath(QString path, QByteArray bytes) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<WriteOutcome>();
  return bridge.api().picturesWritePictureToPath(std::move(path), std::move(bytes));
}

QCoro::Task<WriteOutcome> removePictureAtPath(QString path) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<WriteOutcome>();
  return bridge.api().picturesRemovePictureAtPath(std::move(path));
}

}  // namespace sorvella
