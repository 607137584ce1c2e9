// The channel's calls: each writes its arguments, dispatches one numbered native call on a
// port of its own, and reads the reply.
#pragma once

#include <functional>
#include <memory>

#include "native/quillon/quillon_interface.h"
#include "src/bridge/api/tag_bridge_api.h"
#include "src/bridge/api/tag_bridge_binding.h"
#include "src/bridge/api/tag_bridge_codec.h"

namespace sorvella {

class TagBridgeApiImpl : public TagBridgeApi {
 public:
  explicit TagBridgeApiImpl(std::shared_ptr<TagBridgeBinding> binding)
      : binding_(std::move(binding)) {}

  QCoro::Task<std::optional<QByteArray>> picturesGetPictureFromPath(QString path) override;
  QCoro::Task<void> simpleInitApp() override;
  QCoro::Task<std::optional<TagReadResponse>> taggingReadTag(QString path) override;
  QCoro::Task<bool> picturesRemovePictureAtPath(QString path) override;
  QCoro::Task<bool> picturesWritePictureToPath(QString path, QByteArray bytes) override;
  QCoro::Task<bool> taggingWriteTags(QStringList paths, Field field) override;

 private:
  // Dispatches one call and gives a reader at its result; throws the reply's failure.
  QCoro::Task<ReplyReader> call(quillon::FunctionNumber function,
                                std::function<void(ArgumentWriter&)> writeArguments);

  std::shared_ptr<TagBridgeBinding> binding_;
};

}  // namespace sorvella
