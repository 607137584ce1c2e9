#include "src/bridge/api/pictures.h"

#include "src/bridge/api/tag_bridge.h"

namespace sorvella {

QCoro::Task<std::optional<QByteArray>> getPictureFromPath(QString path) {
  co_return co_await TagBridge::instance().api().picturesGetPictureFromPath(std::move(path));
}

QCoro::Task<bool> writePictureToPath(QString path, QByteArray bytes) {
  co_return co_await TagBridge::instance().api().picturesWritePictureToPath(std::move(path),
                                                                            std::move(bytes));
}

QCoro::Task<bool> removePictureAtPath(QString path) {
  co_return co_await TagBridge::instance().api().picturesRemovePictureAtPath(std::move(path));
}

}  // namespace sorvella
