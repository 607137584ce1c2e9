// Reply ports: where the library's replies arrive. The library posts from its own threads
// through hostPostFunction; the reply is moved to the UI thread and handed to the port's
// call there. The first message at a port completes its call and closes the port; any
// later message to it is dropped.
#pragma once

#include <QByteArray>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The ports of many calls answered as one, opened on the UI thread: each reply is handed to
// `take` with its call's index where it arrives, on the library's thread (so the UI thread
// neither wakes nor works per reply), and co_await of done() resumes on the UI thread once,
// after the last call's reply. As at a ReplyPort, only a call's first reply counts, and
// destroying the batch closes its ports: replies still to come are dropped. `take` may run on
// several threads at once, never twice for one index.
class ReplyBatch {
 public:
  using Take = std::function<void(size_t index, ReplyMessage message)>;
  ReplyBatch(size_t calls, Take take);
  ~ReplyBatch();
  ReplyBatch(const ReplyBatch&) = delete;
  ReplyBatch& operator=(const ReplyBatch&) = delete;

  int64_t port(size_t index) const { return first_ + int64_t(index); }

  struct State;
  // Holds no ownership, as ReplyPort::Awaiter.
  struct Awaiter {
    State* state;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter done() const { return Awaiter{state_.get()}; }

  // Hands a message to the batch whose port it is, on the calling thread; false when no open
  // batch has that port.
  static bool take(int64_t port, ReplyMessage& message);

 private:
  int64_t first_;
  std::shared_ptr<State> state_;
};

}  // namespace sorvella
