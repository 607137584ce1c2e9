#include "src/bridge/api/tag_bridge_api_impl.h"

#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tag_bridge_ports.h"

namespace sorvella {

using quillon::FunctionNumber;

QCoro::Task<ReplyReader> TagBridgeApiImpl::call(
    FunctionNumber function, std::function<void(ArgumentWriter&)> writeArguments) {
  // Every entry point the call needs is bound before the library allocates anything, so a
  // missing one leaves no buffer behind.
  const auto bufferNew = binding_->bufferNew();
  const auto bufferResize = binding_->bufferResize();
  const auto dispatch = binding_->dispatch();
  ReplyPort port;
  {
    ArgumentWriter arguments(bufferNew, bufferResize);
    writeArguments(arguments);
    // The buffer belongs to the library from here on.
    dispatch(static_cast<int32_t>(function), port.number(), arguments.data(), arguments.capacity(),
             arguments.length());
  }
  ReplyMessage reply = co_await port.reply();
  if (!reply.isBytes) throw TagBridgeMalformedReply("native reply is not a byte array");
  co_return openSuccessReply(std::move(reply.bytes));
}

QCoro::Task<std::optional<QByteArray>> TagBridgeApiImpl::picturesGetPictureFromPath(QString path) {
  auto in = co_await call(FunctionNumber::getPictureFromPath,
                          [&](ArgumentWriter& out) { out.writeText(path); });
  co_return in.readOptional<QByteArray>();
}

QCoro::Task<void> TagBridgeApiImpl::simpleInitApp() {
  co_await call(FunctionNumber::initApp, [](ArgumentWriter&) {});
}

QCoro::Task<std::optional<TagReadResponse>> TagBridgeApiImpl::taggingReadTag(QString path) {
  auto in =
      co_await call(FunctionNumber::readTag, [&](ArgumentWriter& out) { out.writeText(path); });
  if (!in.readBool()) co_return std::nullopt;
  co_return decodeTagReadResponse(in);
}

QCoro::Task<bool> TagBridgeApiImpl::picturesRemovePictureAtPath(QString path) {
  auto in = co_await call(FunctionNumber::removePictureAtPath,
                          [&](ArgumentWriter& out) { out.writeText(path); });
  co_return in.readBool();
}

QCoro::Task<bool> TagBridgeApiImpl::picturesWritePictureToPath(QString path, QByteArray bytes) {
  auto in = co_await call(FunctionNumber::writePictureToPath, [&](ArgumentWriter& out) {
    out.writeText(path);
    out.writeBytes(bytes);
  });
  co_return in.readBool();
}

QCoro::Task<bool> TagBridgeApiImpl::taggingWriteTags(QStringList paths, Field field) {
  checkField(field);  // a refused value reaches nothing
  auto in = co_await call(FunctionNumber::writeTags, [&](ArgumentWriter& out) {
    out.writeTextList(paths);
    encodeField(out, field);
  });
  co_return in.readBool();
}

}  // namespace sorvella
