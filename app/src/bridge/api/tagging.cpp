#include "src/bridge/api/tagging.h"

#include "src/bridge/api/tag_bridge.h"

namespace sorvella {

QCoro::Task<std::optional<TagReadResponse>> readTag(QString path) {
  co_return co_await TagBridge::instance().api().taggingReadTag(std::move(path));
}

QCoro::Task<bool> writeTags(QStringList paths, Field field) {
  co_return co_await TagBridge::instance().api().taggingWriteTags(std::move(paths),
                                                                  std::move(field));
}

}  // namespace sorvella
