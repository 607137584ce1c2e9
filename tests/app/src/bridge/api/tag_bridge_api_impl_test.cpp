/*
 * Checks how the tag bridge matches replies to calls and which arguments it refuses, using the
 * fake library and replies built by hand. A call dispatches its request at once and returns a
 * task; the test takes the port from the recorded dispatch, posts a reply to it and awaits the
 * task. Calls complete on the UI thread whichever thread posted, so tests await or drain events
 * before they look at results. The FieldTest cases use no channel at all.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tag_bridge_ports.h"
#include "tests/app/src/bridge/api/channel_fixture.h"

namespace sorvella::test {
namespace {

using fake_quillon::hex;

using CallTest = FakeChannelTest;

// The answer of a write in which every file was written.
const QByteArray kNothingFailed = hex("00 00000000");

// The 01000000 is a little-endian length of 1, so exactly one picture byte follows. hex() skips
// the space.
QByteArray pictureReply(char byte) {
  return hex("0001 01000000") + QByteArray(1, byte);
}

TEST_F(CallTest, RepliesInAnyOrderCompleteTheirOwnCalls) {
  auto first = api().picturesGetPictureFromPath("/1");
  auto second = api().picturesGetPictureFromPath("/2");
  auto third = api().picturesGetPictureFromPath("/3");
  const auto& sent = fake_quillon::state().dispatches;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].port, sent[1].port);
  EXPECT_NE(sent[1].port, sent[2].port);

  // Answered in the order third, first, second, each with its own letter, so a reply that reached
  // the wrong call would show in the values below.
  ASSERT_TRUE(fake_quillon::reply(sent[2].port, pictureReply('c')));
  ASSERT_TRUE(fake_quillon::reply(sent[0].port, pictureReply('a')));
  ASSERT_TRUE(fake_quillon::reply(sent[1].port, pictureReply('b')));

  EXPECT_EQ(await(std::move(third)), QByteArray("c"));
  EXPECT_EQ(await(std::move(first)), QByteArray("a"));
  EXPECT_EQ(await(std::move(second)), QByteArray("b"));
}

TEST_F(CallTest, RepliesPostedFromOtherThreadsCompleteOnTheUiThread) {
  // The task runs up to its co_await straight away, which is why the dispatch is already there to
  // read below. The thread check sits after the co_await because it is the resumption that
  // matters.
  auto call = [](TagBridgeApi& api) -> QCoro::Task<bool> {
    const bool result = bool(co_await api.picturesRemovePictureAtPath("/x"));
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    co_return result;
  }(api());
  const int64_t port = lastDispatch().port;
  std::thread worker([port] { fake_quillon::reply(port, kNothingFailed); });
  // The reply is fully posted before the UI thread runs its event loop, so the call can complete
  // only in the await that follows.
  worker.join();
  EXPECT_TRUE(await(std::move(call)));
}

TEST_F(CallTest, ASecondMessageToAnAnsweredPortIsDropped) {
  auto call = api().picturesRemovePictureAtPath("/x");
  const int64_t port = lastDispatch().port;
  // Taken while the call is still open. One less afterwards shows that its port was closed exactly
  // once.
  const int openBefore = ReplyPort::openPortCount();
  ASSERT_TRUE(fake_quillon::reply(port, kNothingFailed));
  // This message reports a panic, so the await below would throw if it were taken. Posting still
  // returns true for a message that is dropped.
  ASSERT_TRUE(fake_quillon::reply(port, hex("03") + text("late")));
  EXPECT_TRUE(await(std::move(call)));
  drainEvents();
  EXPECT_EQ(ReplyPort::openPortCount(), openBefore - 1);

  auto next = api().picturesRemovePictureAtPath("/y");
  // One failed file, given as path and reason, makes the result false. It also shows that the late
  // message did not leak into this call.
  answer(hex("00 01000000") + text("/y") + text("Permission denied"));
  EXPECT_FALSE(await(std::move(next)));
}

TEST_F(CallTest, AMessageToAPortNeverOpenedIsDropped) {
  auto call = api().picturesRemovePictureAtPath("/x");
  // No port with this number was opened; the open call must stay unanswered until its own reply
  // comes.
  ASSERT_TRUE(fake_quillon::reply(lastDispatch().port + 1000, hex("0000")));
  drainEvents();
  answer(kNothingFailed);
  EXPECT_TRUE(await(std::move(call)));
}

// ---- many reads answered as one -----------------------------------------------------------

const QByteArray kUntagged = hex("0001") + le32(320) + le64(7) + le64(245) + le64(1700000000) +
                             le32(44100) + le64(12345678) + QByteArray(23, '\0');

// The replies come from the library's threads in any order; the reads complete once, on the UI
// thread, after the last, each outcome in its path's place, and a failed call fails only its
// own outcome.
TEST_F(CallTest, ManyReadsCompleteOnceAfterTheirLastReplyInTheirOrder) {
  bool done = false;
  auto reads = [](TagBridgeApi& api, bool* finished) -> QCoro::Task<std::vector<TagReadOutcome>> {
    const QStringList paths{"/a.mp3", "/b.mp3", "/c.mp3"};
    auto reading = api.taggingReadTags(paths);
    auto outcomes = co_await std::move(reading);
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    *finished = true;
    co_return outcomes;
  }(api(), &done);
  const auto sent = fake_quillon::state().dispatches;
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].function, 6);
    // The request is the path's length and then its bytes: "/a.mp3" has 6 characters.
    EXPECT_EQ(sent[i].request, le32(6) + QByteArray("/") + char('a' + i) + ".mp3");
  }
  EXPECT_NE(sent[0].port, sent[1].port);
  EXPECT_NE(sent[1].port, sent[2].port);

  // Each thread is joined at once, which fixes the order of posting at third, first, second.
  std::thread([&] { fake_quillon::reply(sent[2].port, kUntagged); }).join();
  std::thread([&] { fake_quillon::reply(sent[0].port, hex("0000")); }).join();
  drainEvents();
  // Two of the three replies are in and the events are drained, yet the reads must not complete
  // before the last one.
  EXPECT_FALSE(done);
  std::thread([&] { fake_quillon::reply(sent[1].port, hex("03") + text("boom")); }).join();

  const std::vector<TagReadOutcome> outcomes = await(std::move(reads));
  ASSERT_EQ(outcomes.size(), 3u);
  // A reply without a value is no failure: both members stay empty.
  EXPECT_FALSE(outcomes[0].read);
  EXPECT_FALSE(outcomes[0].failure);
  EXPECT_FALSE(outcomes[1].read);
  ASSERT_TRUE(outcomes[1].failure);
  // The panic is kept in the outcome of its own path instead of being thrown by the await, so it
  // is rethrown here to check its type.
  EXPECT_THROW(std::rethrow_exception(outcomes[1].failure), TagBridgePanic);
  ASSERT_TRUE(outcomes[2].read);
  EXPECT_FALSE(outcomes[2].failure);
  EXPECT_EQ(outcomes[2].read->properties.sampleRate, 44100u);
  EXPECT_EQ(outcomes[2].read->properties.size, 12345678u);
}

// Only a call's first reply counts, and a batch closed before its replies came takes none
// later; the ports of the calls after it work as before.
TEST_F(CallTest, ABatchTakesOnlyFirstRepliesAndNoneOnceClosed) {
  auto reads = api().taggingReadTags({"/a.mp3"});
  const int64_t answered = lastDispatch().port;
  ASSERT_TRUE(fake_quillon::reply(answered, hex("0000")));
  // Had this second reply been taken, the outcome would hold a read.
  ASSERT_TRUE(fake_quillon::reply(answered, kUntagged));
  const std::vector<TagReadOutcome> outcomes = await(std::move(reads));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].read);
  EXPECT_FALSE(outcomes[0].failure);

  std::atomic<int> taken{0};
  int64_t late = 0;
  {
    // The batch is destroyed at the end of this block, while its port number lives on in late. The
    // counter is declared outside because the callback refers to it.
    ReplyBatch closed(2, [&](size_t, ReplyMessage) { ++taken; });
    late = closed.port(1);
  }
  ASSERT_TRUE(fake_quillon::reply(late, kUntagged));
  drainEvents();
  EXPECT_EQ(taken, 0);

  auto next = api().taggingReadTag("/d.mp3");
  answer(kUntagged);
  EXPECT_TRUE(await(std::move(next)).has_value());
  // With no paths there is no reply to wait for, so the batch has to complete by itself.
  EXPECT_TRUE(await(api().taggingReadTags({})).empty());
}

struct RefusedCase {
  const char* name;
  Field field;
  const char* messagePart;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedNumberTest : public FakeChannelTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNumberTest, IsRefusedBeforeAnythingReachesTheLibrary) {
  const RefusedCase& c = GetParam();
  try {
    await(api().taggingWriteTags({"/a"}, c.field));
    FAIL() << "the write was not refused";
  } catch (const TagBridgeArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
  }
  // The number is checked before a request buffer is allocated, so a refusal leaves no buffer
  // behind.
  EXPECT_TRUE(fake_quillon::state().dispatches.empty());
  EXPECT_EQ(fake_quillon::state().buffersAllocated, 0);
}

// 256 and 4294967296 are each one past the largest accepted value. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedNumberTest,
    ::testing::Values(RefusedCase{"negativeYear", Field::year(-1), "Field.year(field0: -1)"},
                      RefusedCase{"compilationFlag256", Field::flagCompilation(256), "0 to 255"},
                      RefusedCase{"trackNumberPast32Bits", Field::trackNumber(4294967296LL),
                                  "0 to 4294967295"},
                      RefusedCase{"negativeRating", Field::rating(-51), "-51"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldTest, TextFormNamesTheVariantAndValue) {
  EXPECT_EQ(Field::album(QString("Blue")).toString(), "Field.album(field0: Blue)");
  EXPECT_EQ(Field::diskNumber(2).toString(), "Field.diskNumber(field0: 2)");
  EXPECT_EQ(Field::year(std::nullopt).toString(), "Field.year(field0: null)");
  EXPECT_EQ(Field::title(QString()), Field::title(QString()));
  // An empty text is a value and differs from having none.
  EXPECT_NE(Field::title(QString("")), Field::title(std::nullopt));
  EXPECT_NE(Field::trackNumber(1), Field::trackNumberTotal(1));
}

TEST(FieldTest, TheLabelFallbacksHaveNoField) {
  EXPECT_THROW(Field::text(Field::Variant::labelFallback1, QString("x")), std::invalid_argument);
  EXPECT_THROW(Field::text(Field::Variant::labelFallback2, QString("x")), std::invalid_argument);
  // Title holds text, so number() refuses it.
  EXPECT_THROW(Field::number(Field::Variant::title, 1), std::invalid_argument);
}

}  // namespace
}  // namespace sorvella::test
