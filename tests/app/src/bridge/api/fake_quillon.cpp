/*
 * Implements the library's entry points as plain functions that record their calls in one
 * process-wide State, and hands them out by symbol name. Call reset() before the bridge
 * initialises: initialisation stores the post function that reply() needs. Requests are recorded
 * and left open, except function 5, which is answered at once so that initialisation can finish.
 */
#include "tests/app/src/bridge/api/fake_quillon.h"

#include <cstdlib>
#include <map>

namespace sorvella::test::fake_quillon {
namespace {

// No lock guards this. Other threads may call reply() because it only reads post.
State current;

int32_t contentHash() {
  return current.contentHash;
}
void storePostFunction(TagBridgePostFunction post) {
  current.post = post;
  ++current.storePostCalls;
}
intptr_t initHostApi(void*) {
  ++current.initHostApiCalls;
  return 0;
}
// Allocated with malloc to match the realloc in bufferResize and the free in dispatch.
uint8_t* bufferNew(int32_t length) {
  ++current.buffersAllocated;
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
}
uint8_t* bufferResize(uint8_t* buffer, int32_t oldCapacity, int32_t newCapacity) {
  current.growths.emplace_back(oldCapacity, newCapacity);
  return static_cast<uint8_t*>(std::realloc(buffer, static_cast<size_t>(newCapacity)));
}
// Takes ownership of the buffer: the first length bytes are copied into the record, then it is
// freed.
void dispatch(int32_t function, int64_t port, uint8_t* buffer, int32_t capacity, int32_t length) {
  current.dispatches.push_back({function, port,
                                QByteArray(reinterpret_cast<const char*>(buffer), length), capacity,
                                length});
  std::free(buffer);
  if (function == 5 && !current.initReply.isEmpty()) reply(port, current.initReply);
}

}  // namespace

State& reset() {
  current = State{};
  current.contentHash = quillon::kInterfaceContentHash;
  current.initReply = QByteArray(1, '\0');
  return current;
}

State& state() {
  return current;
}

TagBridgeLibrary library(std::set<std::string> missing) {
  const std::map<std::string, void*> symbols = {
      {quillon::kContentHashSymbol, reinterpret_cast<void*>(&contentHash)},
      {quillon::kStorePostFunctionSymbol, reinterpret_cast<void*>(&storePostFunction)},
      {quillon::kInitHostApiSymbol, reinterpret_cast<void*>(&initHostApi)},
      {quillon::kBufferNewSymbol, reinterpret_cast<void*>(&bufferNew)},
      {quillon::kBufferResizeSymbol, reinterpret_cast<void*>(&bufferResize)},
      {quillon::kDispatchSymbol, reinterpret_cast<void*>(&dispatch)},
  };
  // The lambda holds copies, so lookups still work after library() has returned.
  return TagBridgeLibrary{[symbols, missing](const char* name) -> void* {
                            if (missing.count(name)) return nullptr;
                            auto it = symbols.find(name);
                            return it == symbols.end() ? nullptr : it->second;
                          },
                          "the fake library"};
}

// The message points into bytes, so it is valid only during the post call.
bool reply(int64_t port, const QByteArray& bytes, int32_t type) {
  const TagBridgeMessage message{type, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 bytes.size()};
  return current.post(port, &message);
}

QByteArray hex(const char* text) {
  return QByteArray::fromHex(QByteArray(text));
}

}  // namespace sorvella::test::fake_quillon
