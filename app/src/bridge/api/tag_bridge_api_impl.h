// The channel's calls: each writes its arguments, dispatches one numbered native call on a
// port of its own, and reads the reply.
#pragma once

#include <memory>

#include "native/quillon/quillon_interface.h"
#include "src/bridge/api/tag_bridge_api.h"
#include "src/bridge/api/tag_bridge_binding.h"
#include "src/bridge/api/tag_bridge_codec.h"
#include "src/bridge/api/tag_bridge_ports.h"

namespace sorvella {

class TagBridgeApiImpl : public TagBridgeApi {
 public:
  explicit TagBridgeApiImpl(std::shared_ptr<TagBridgeBinding> binding)
      : binding_(std::move(binding)) {}

  QCoro::Task<std::optional<QByteArray>> picturesGetPictureFromPath(QString path) override;
  QCoro::Task<void> simpleInitApp() override;
  QCoro::Task<std::optional<TagReadResponse>> taggingReadTag(QString path) override;
  QCoro::Task<WriteOutcome> picturesRemovePictureAtPath(QString path) override;
  QCoro::Task<WriteOutcome> picturesWritePictureToPath(QString path, QByteArray bytes) override;
  QCoro::Task<WriteOutcome> taggingWriteTags(QStringList paths, Field field) override;
  // The replies are decoded on the library's threads as they come, and the UI thread is woken
  // once, when the last is in.
  QCoro::Task<std::vector<TagReadOutcome>> taggingReadTags(QStringList paths) override;

 private:
  // Writes the arguments and dispatches one call answering at `port`.
  template <typename WriteArguments>
  void start(int64_t port, quillon::FunctionNumber function, WriteArguments&& writeArguments);

  std::shared_ptr<TagBridgeBinding> binding_;
};

}  // namespace sorvella
