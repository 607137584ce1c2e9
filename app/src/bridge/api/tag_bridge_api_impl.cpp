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

}  // namespace

template <typename WriteArguments>
void TagBridgeApiImpl::start(ReplyPort& port, FunctionNumber function,
                             WriteArguments&& writeArguments) {
  // Every entry point the call needs is bound before the library allocates anything, so a
  // missing one leaves no buffer behind.
  const auto bufferNew = binding_->bufferNew();
  const auto bufferResize = binding_->bufferResize();
  const auto dispatch = binding_->dispatch();
  ArgumentWriter arguments(bufferNew, bufferResize);
  writeArguments(arguments);
  // The buffer belongs to the library from here on.
  dispatch(static_cast<int32_t>(function), port.number(), arguments.data(), arguments.capacity(),
           arguments.length());
}

QCoro::Task<std::optional<QByteArray>> TagBridgeApiImpl::picturesGetPictureFromPath(QString path) {
  ReplyPort port;
  start(port, FunctionNumber::getPictureFromPath,
        [&](ArgumentWriter& out) { out.writeText(path); });
  auto in = successOf(co_await port.reply());
  co_return in.readOptional<QByteArray>();
}

QCoro::Task<void> TagBridgeApiImpl::simpleInitApp() {
  ReplyPort port;
  start(port, FunctionNumber::initApp, [](ArgumentWriter&) {});
  successOf(co_await port.reply());
}

QCoro::Task<std::optional<TagReadResponse>> TagBridgeApiImpl::taggingReadTag(QString path) {
  ReplyPort port;
  start(port, FunctionNumber::readTag, [&](ArgumentWriter& out) { out.writeText(path); });
  auto in = successOf(co_await port.reply());
  if (!in.readBool()) co_return std::nullopt;
  co_return decodeTagReadResponse(in);
}

QCoro::Task<bool> TagBridgeApiImpl::picturesRemovePictureAtPath(QString path) {
  ReplyPort port;
  start(port, FunctionNumber::removePictureAtPath,
        [&](ArgumentWriter& out) { out.writeText(path); });
  auto in = successOf(co_await port.reply());
  co_return in.readBool();
}

QCoro::Task<bool> TagBridgeApiImpl::picturesWritePictureToPath(QString path, QByteArray bytes) {
  ReplyPort port;
  start(port, FunctionNumber::writePictureToPath, [&](ArgumentWriter& out) {
    out.writeText(path);
    out.writeBytes(bytes);
  });
  auto in = successOf(co_await port.reply());
  co_return in.readBool();
}

QCoro::Task<bool> TagBridgeApiImpl::taggingWriteTags(QStringList paths, Field field) {
  checkField(field);  // a refused value reaches nothing
  ReplyPort port;
  start(port, FunctionNumber::writeTags, [&](ArgumentWriter& out) {
    out.writeTextList(paths);
    encodeField(out, field);
  });
  auto in = successOf(co_await port.reply());
  co_return in.readBool();
}

}  // namespace sorvella
