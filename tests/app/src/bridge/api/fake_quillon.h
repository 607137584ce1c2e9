// A stand-in for libquillon that records every call and answers only when a test says so,
// so the channel can be driven through any reply in any order.
#pragma once

#include <QByteArray>
#include <set>
#include <string>
#include <vector>

#include "src/bridge/api/tag_bridge_binding.h"

namespace sorvella::test::fake_quillon {

struct Dispatch {
  int32_t function;
  int64_t port;
  QByteArray request;
  int32_t capacity;
  int32_t length;
};

struct State {
  int32_t contentHash;
  TagBridgePostFunction post = nullptr;
  int storePostCalls = 0;
  int initHostApiCalls = 0;
  int buffersAllocated = 0;
  std::vector<std::pair<int32_t, int32_t>> growths;  // old and new capacity
  std::vector<Dispatch> dispatches;
  QByteArray initReply;  // answered at once to function 5; empty: no answer
};

// Resets the state: the right content hash, and function 5 answered with success.
State& reset();
State& state();

// The fake library, without the named entry points.
TagBridgeLibrary library(std::set<std::string> missing = {});

// Posts a reply to a port the way the library does, from the calling thread.
bool reply(int64_t port, const QByteArray& bytes, int32_t type = TAGBRIDGE_MESSAGE_BYTES);

QByteArray hex(const char* text);

}  // namespace sorvella::test::fake_quillon
