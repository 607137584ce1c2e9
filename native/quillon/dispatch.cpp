/*
 * Carries a call to a worker and its reply back to the caller's port. dispatchCall takes over the
 * request buffer, checks its length and queues a job; on the worker, answer runs the function,
 * turns a thrown exception into an error or panic reply, and hands the bytes to post. Replies go
 * out through one shared atomic function pointer, which has to be stored before the first call,
 * since a reply made without it is dropped.
 */
#include "native/quillon/dispatch.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "native/quillon/functions.h"
#include "native/quillon/wire.h"
#include "native/quillon/worker_pool.h"

namespace sorvella::quillon {
namespace {

std::atomic<TagBridgePostFunction> postFunction{nullptr};

struct FreeBuffer {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

void post(int64_t port, const std::vector<uint8_t>& reply) {
  const auto fn = postFunction.load();
  if (!fn) return;  // no host to answer to
  // The message borrows the reply's bytes, which stay alive just until answer returns, so the
  // receiver has to copy what it keeps before fn ends.
  const TagBridgeMessage message{TAGBRIDGE_MESSAGE_BYTES, reply.data(),
                                 static_cast<int64_t>(reply.size())};
  fn(port, &message);
}

std::vector<uint8_t> textReply(ReplyAction action, const std::string& text) {
  WireWriter out;
  out.writeU8(static_cast<uint8_t>(action));
  out.writeText(isValidUtf8(text) ? text : std::string("(message is not UTF-8)"));
  return out.take();
}

// Posts the reply even when building it fails, so a call is never left without one.
void answer(int64_t port, const std::function<std::vector<uint8_t>()>& run) {
  std::vector<uint8_t> reply;
  try {
    try {
      reply = run();
    } catch (const MalformedRequest& e) {
      reply = textReply(ReplyAction::error, e.what());
    } catch (const UnknownFunction& e) {
      reply = textReply(ReplyAction::error, e.what());
    } catch (const std::exception& e) {
      reply = textReply(ReplyAction::panic, e.what());
    } catch (...) {
      reply = textReply(ReplyAction::panic, "unknown failure");
    }
  } catch (...) {
    // Reached when textReply itself throws, as it can when memory runs out; these five bytes need
    // no text to be built.
    static const std::vector<uint8_t> bare{static_cast<uint8_t>(ReplyAction::panic), 0, 0, 0, 0};
    post(port, bare);
    return;
  }
  post(port, reply);
}

}  // namespace

void storePostFunction(TagBridgePostFunction post) {
  postFunction.store(post);
}

void dispatchCall(int32_t function, int64_t port, uint8_t* buffer, int32_t capacity,
                  int32_t length) {
  // Shared between this frame and the queued job, so the buffer is freed by whichever lets go
  // last, on the early return too.
  auto owned = std::make_shared<Buffer>(buffer);
  if (length < 0 || length > capacity || (length > 0 && !buffer)) {
    answer(port, []() -> std::vector<uint8_t> {
      throw MalformedRequest("request length does not fit its buffer");
    });
    return;
  }
  try {
    WorkerPool::shared().submit([function, port, owned, length] {
      answer(port, [&] {
        WireReader request(owned->get(), static_cast<size_t>(length));
        return callFunction(function, request);
      });
    });
  } catch (...) {
    answer(port,
           []() -> std::vector<uint8_t> { throw std::runtime_error("cannot queue the call"); });
  }
}

}  // namespace sorvella::quillon
