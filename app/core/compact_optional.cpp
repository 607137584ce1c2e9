#include "core/compact_optional.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace sorvella::compact {

namespace {

// Cells just above the absent one are handles; a handle's number lies at its index.
constexpr qint32 kFirstHandle = std::numeric_limits<qint32>::lowest() + 1;

struct Table {
  std::mutex lock;
  std::unordered_map<qint64, qint32> handleOf;
  std::vector<qint64> values;
};

Table& table() {
  // Never destroyed: rows may be dropped on worker threads while the program exits.
  static Table* t = new Table;
  return *t;
}

}  // namespace

qint32 WideInts::handleOf(qint64 v) {
  Table& t = table();
  std::lock_guard hold(t.lock);
  if (auto it = t.handleOf.find(v); it != t.handleOf.end()) return it->second;
  if (t.values.size() >= size_t(OptionalInt::kHandles)) {
    throw std::out_of_range("too many distinct numbers beyond 32 bits");
  }
  const auto handle = qint32(kFirstHandle + qint64(t.values.size()));
  t.values.push_back(v);
  t.handleOf.emplace(v, handle);
  return handle;
}

qint64 WideInts::valueOf(qint32 handle) {
  Table& t = table();
  std::lock_guard hold(t.lock);
  return t.values[size_t(qint64(handle) - kFirstHandle)];
}

}  // namespace sorvella::compact
