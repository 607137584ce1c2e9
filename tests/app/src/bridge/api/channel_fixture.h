// A channel initialised against the fake library, for tests that drive calls and replies.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "src/bridge/api/tag_bridge.h"
#include "tests/app/src/bridge/api/fake_quillon.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

class FakeChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_quillon::reset();
    bridge_ = std::make_unique<TagBridge>();
    await(bridge_->init([] { return fake_quillon::library(); }));
    fake_quillon::state().dispatches.clear();
    fake_quillon::state().growths.clear();
    fake_quillon::state().buffersAllocated = 0;
  }

  TagBridgeApi& api() { return bridge_->api(); }
  const fake_quillon::Dispatch& lastDispatch() {
    const auto& all = fake_quillon::state().dispatches;
    if (all.empty()) throw std::runtime_error("nothing was dispatched");
    return all.back();
  }
  // Answers the last dispatched call.
  void answer(const QByteArray& reply) {
    ASSERT_TRUE(fake_quillon::reply(lastDispatch().port, reply));
  }

  std::unique_ptr<TagBridge> bridge_;
};

// Little-endian pieces for building replies by hand.
inline QByteArray le32(quint32 v) {
  QByteArray b;
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  return b;
}
inline QByteArray le64(quint64 v) {
  QByteArray b;
  for (int i = 0; i < 8; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  return b;
}
inline QByteArray text(const QByteArray& utf8) {
  return le32(quint32(utf8.size())) + utf8;
}

}  // namespace sorvella::test
