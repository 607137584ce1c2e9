#include "src/bridge/api/tag_bridge_ports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <deque>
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

}  // namespace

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
