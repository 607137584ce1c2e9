// Reply ports: where the library's replies arrive. The library posts from its own threads
// through hostPostFunction; the reply is moved to the UI thread and handed to the port's
// call there. The first message at a port completes its call and closes the port; any
// later message to it is dropped.
#pragma once

#include <QByteArray>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>

#include "native/quillon/quillon_interface.h"

namespace sorvella {

struct ReplyMessage {
  bool isBytes = true;
  QByteArray bytes;
};

// The host's post function given to the library. Safe from any thread; false when there is
// no application to deliver to.
bool hostPostFunction(int64_t port, const TagBridgeMessage* message);

// One call's port, opened on the UI thread; co_await of reply() gives the first message that
// reaches it. Destroying an unanswered port closes it, so a late reply is dropped.
class ReplyPort {
 public:
  ReplyPort();
  ~ReplyPort();
  ReplyPort(const ReplyPort&) = delete;
  ReplyPort& operator=(const ReplyPort&) = delete;

  int64_t number() const { return number_; }

  struct State {
    std::optional<ReplyMessage> message;
    std::coroutine_handle<> waiter;
  };

  // Holds no ownership (the port outlives the wait), so it has nothing to destroy: GCC 12
  // can destroy a co_await operand twice.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept { return state->message.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
    ReplyMessage await_resume() { return std::move(*state->message); }
  };
  Awaiter reply() const { return Awaiter{state_.get()}; }

  // Hands a message to a port on the UI thread (what a posted reply ends in).
  static void deliver(int64_t port, ReplyMessage message);
  static int openPortCount();

 private:
  int64_t number_;
  std::shared_ptr<State> state_;
};

}  // namespace sorvella
