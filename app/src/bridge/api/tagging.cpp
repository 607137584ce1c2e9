#include "src/bridge/api/tagging.h"

#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tag_bridge_not_initialised.h"

namespace sorvella {

// Each hands over the API's own task, so a call costs no extra coroutine.

QCoro::Task<std::optional<TagReadResponse>> readTag(QString path) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<std::optional<TagReadResponse>>();
  return bridge.api().taggingReadTag(std::move(path));
}

QCoro::Task<bool> writeTags(QStringList paths, Field field) {
  auto& bridge = TagBridge::instance();
  if (!bridge.isInitialized()) return notInitialised<bool>();
  return bridge.api().taggingWriteTags(std::move(paths), std::move(field));
}

}  // namespace sorvella
