#include "src/bridge/api/tag_bridge_ports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <iterator>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace sorvella {
namespace {

// Touched on the UI thread only.
struct PortTable {
  int64_t next = 1;
  std::unordered_map<int64_t, std::shared_ptr<ReplyPort::State>> open;
};

PortTable& ports() {
  static PortTable table;
  return table;
}

// Replies posted from the library's threads, waiting for the UI thread. One queued call
// delivers the replies that arrived before it ran, so a burst of replies costs the UI thread
// one wake-up, not one each; but at most kRepliesPerTurn of them, each of which resumes its
// caller, so that a burst (a scan reading thousands of files ahead) never holds the UI thread
// for long: the rest follow in a later turn, after the events that came meanwhile.
struct Inbox {
  std::mutex mutex;
  std::deque<std::pair<int64_t, ReplyMessage>> replies;
  bool deliveryQueued = false;
};
constexpr size_t kRepliesPerTurn = 64;

Inbox& inbox() {
  static Inbox* shared = new Inbox();  // outlives any late post at exit
  return *shared;
}

void deliverInbox() {
  std::vector<std::pair<int64_t, ReplyMessage>> replies;
  bool more = false;
  {
    std::lock_guard lock(inbox().mutex);
    auto& waiting = inbox().replies;
    const size_t n = std::min(waiting.size(), kRepliesPerTurn);
    replies.reserve(n);
    std::move(waiting.begin(), waiting.begin() + qsizetype(n), std::back_inserter(replies));
    waiting.erase(waiting.begin(), waiting.begin() + qsizetype(n));
    more = !waiting.empty();
    inbox().deliveryQueued = more;
  }
  if (more)
    QMetaObject::invokeMethod(QCoreApplication::instance(), &deliverInbox, Qt::QueuedConnection);
  for (auto& [port, message] : replies) ReplyPort::deliver(port, std::move(message));
}

// The open batches by their first port, for the library's threads.
struct Batches {
  std::mutex mutex;
  std::map<int64_t, std::shared_ptr<ReplyBatch::State>> open;
};

Batches& batches() {
  static Batches* shared = new Batches();  // outlives any late post at exit
  return *shared;
}

}  // namespace

struct ReplyBatch::State {
  State(size_t calls, Take take) : calls(calls), take(std::move(take)), answered(calls) {}
  const size_t calls;
  const Take take;
  std::vector<std::atomic<bool>> answered;
  std::atomic<size_t> remaining{calls};
  // UI thread only:
  bool completed = false;
  bool closed = false;
  std::coroutine_handle<> waiter;
};

namespace {

void completeBatch(const std::shared_ptr<ReplyBatch::State>& state) {
  // The last reply's thread tells the UI thread, once.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [state] {
        if (state->closed) return;
        state->completed = true;
        if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
      },
      Qt::QueuedConnection);
}

}  // namespace

ReplyBatch::ReplyBatch(size_t calls, Take take)
    : first_(ports().next), state_(std::make_shared<State>(calls, std::move(take))) {
  ports().next += int64_t(calls);
  if (calls == 0) {
    state_->completed = true;
    return;
  }
  std::lock_guard lock(batches().mutex);
  batches().open.emplace(first_, state_);
}

ReplyBatch::~ReplyBatch() {
  state_->closed = true;
  std::lock_guard lock(batches().mutex);
  batches().open.erase(first_);
}

bool ReplyBatch::Awaiter::await_ready() const noexcept {
  return state->completed;
}

void ReplyBatch::Awaiter::await_suspend(std::coroutine_handle<> waiter) noexcept {
  state->waiter = waiter;
}

bool ReplyBatch::take(int64_t port, ReplyMessage& message) {
  std::shared_ptr<State> state;
  size_t index = 0;
  {
    std::lock_guard lock(batches().mutex);
    auto& open = batches().open;
    auto it = open.upper_bound(port);
    if (it == open.begin()) return false;
    --it;
    if (port - it->first >= int64_t(it->second->calls)) return false;
    state = it->second;
    index = size_t(port - it->first);
  }
  if (state->answered[index].exchange(true)) return true;  // answered already: dropped
  state->take(index, std::move(message));
  if (state->remaining.fetch_sub(1) == 1) completeBatch(state);
  return true;
}

bool hostPostFunction(int64_t port, const TagBridgeMessage* message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !message) return false;
  ReplyMessage reply;
  reply.isBytes = message->type == TAGBRIDGE_MESSAGE_BYTES;
  if (reply.isBytes && message->length > 0) {
    if (!message->data || message->length > std::numeric_limits<qsizetype>::max()) return false;
    reply.bytes = QByteArray(reinterpret_cast<const char*>(message->data),
                             static_cast<qsizetype>(message->length));
  }
  if (ReplyBatch::take(port, reply)) return true;
  {
    std::lock_guard lock(inbox().mutex);
    inbox().replies.emplace_back(port, std::move(reply));
    if (inbox().deliveryQueued) return true;
    inbox().deliveryQueued = true;
  }
  return QMetaObject::invokeMethod(app, &deliverInbox, Qt::QueuedConnection);
}

ReplyPort::ReplyPort() : number_(ports().next++), state_(std::make_shared<State>()) {
  ports().open.emplace(number_, state_);
}

ReplyPort::~ReplyPort() {
  ports().open.erase(number_);
}

void ReplyPort::deliver(int64_t port, ReplyMessage message) {
  auto& open = ports().open;
  auto it = open.find(port);
  if (it == open.end()) return;  // closed, or never opened
  std::shared_ptr<State> state = std::move(it->second);
  open.erase(it);
  state->message = std::move(message);
  if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
}

int ReplyPort::openPortCount() {
  return static_cast<int>(ports().open.size());
}

}  // namespace sorvella
