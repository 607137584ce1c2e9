#include "src/bridge/api/tag_bridge_api_impl.h"

#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tag_bridge_ports.h"

namespace sorvella {

using quillon::FunctionNumber;

namespace {

// A reader at the result of a success reply; throws the failure any other reply stands for.
ReplyReader successOf(ReplyMessage reply) {
  if (!reply.isBytes) throw TagBridgeMalformedReply("native reply is not a byte array");
  return openSuccessReply(std::move(reply.bytes));
}

// The answer of a readTag call.
std::optional<TagReadResponse> tagOf(ReplyMessage reply) {
  auto in = successOf(std::move(reply));
  if (!in.readBool()) return std::nullopt;
  return decodeTagReadResponse(in);
}

}  // namespace

template <typename WriteArguments>
void TagBridgeApiImpl::start(int64_t port, FunctionNumber function,
                             WriteArguments&& writeArguments) {
  // Every entry point the call needs is bound before the library allocates anything, so a
  // missing one leaves no buffer behind.
  const auto bufferNew = binding_->bufferNew();
  const auto bufferResize = binding_->bufferResize();
  const auto dispatch = binding_->dispatch();
  ArgumentWriter arguments(bufferNew, bufferResize);
  writeArguments(arguments);
  // The buffer belongs to the library from here on.
  dispatch(static_cast<int32_t>(function), port, arguments.data(), arguments.capacity(),
           arguments.length());
}

QCoro::Task<std::optional<QByteArray>> TagBridgeApiImpl::picturesGetPictureFromPath(QString path) {
  ReplyPort port;
  start(port.number(), FunctionNumber::getPictureFromPath,
        [&](ArgumentWriter& out) { out.writeText(path); });
  auto in = successOf(co_await port.reply());
  co_return in.readOptional<QByteArray>();
}

QCoro::Task<void> TagBridgeApiImpl::simpleInitApp() {
  ReplyPort port;
  start(port.number(), FunctionNumber::initApp, [](ArgumentWriter&) {});
  successOf(co_await port.reply());
}

QCoro::Task<std::optional<TagReadResponse>> TagBridgeApiImpl::taggingReadTag(QString path) {
  ReplyPort port;
  start(port.number(), FunctionNumber::readTag, [&](ArgumentWriter& out) { out.writeText(path); });
  co_return tagOf(co_await port.reply());
}

QCoro::Task<std::vector<TagReadOutcome>> TagBridgeApiImpl::taggingReadTags(QStringList paths) {
  // Filled by the library's threads, each call its own element; read once the batch is done.
  auto outcomes = std::make_shared<std::vector<TagReadOutcome>>(size_t(paths.size()));
  ReplyBatch batch(size_t(paths.size()), [outcomes](size_t index, ReplyMessage reply) {
    TagReadOutcome& out = (*outcomes)[index];
    try {
      out.read = tagOf(std::move(reply));
    } catch (...) {
      out.failure = std::current_exception();
    }
  });
  for (qsizetype i = 0; i < paths.size(); ++i) {
    start(batch.port(size_t(i)), FunctionNumber::readTag,
          [&](ArgumentWriter& out) { out.writeText(paths[i]); });
  }
  co_await batch.done();
  co_return std::move(*outcomes);
}

QCoro::Task<WriteOutcome> TagBridgeApiImpl::picturesRemovePictureAtPath(QString path) {
  ReplyPort port;
  start(port.number(), FunctionNumber::removePictureAtPath,
        [&](ArgumentWriter& out) { out.writeText(path); });
  auto in = successOf(co_await port.reply());
  co_return decodeWriteOutcome(in);
}

QCoro::Task<WriteOutcome> TagBridgeApiImpl::picturesWritePictureToPath(QString path,
                                                                       QByteArray bytes) {
  ReplyPort port;
  start(port.number(), FunctionNumber::writePictureToPath, [&](ArgumentWriter& out) {
    out.writeText(path);
    out.writeBytes(bytes);
  });
  auto in = successOf(co_await port.reply());
  co_return decodeWriteOutcome(in);
}

QCoro::Task<WriteOutcome> TagBridgeApiImpl::taggingWriteTags(QStringList paths, Field field) {
  checkField(field);  // a refused value reaches nothing
  ReplyPort port;
  start(port.number(), FunctionNumber::writeTags, [&](ArgumentWriter& out) {
    out.writeTextList(paths);
    encodeField(out, field);
  });
  auto in = successOf(co_await port.reply());
  co_return decodeWriteOutcome(in);
}

}  // namespace sorvella
