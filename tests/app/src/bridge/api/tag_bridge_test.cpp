/*
 * Tests how TagBridge starts up against a fake library, and what the free tagging and picture
 * functions do before that. Init takes a callback that opens the library, compares content hashes,
 * hands over the post function, sets up the host side and then dispatches the library's own
 * initialisation, whose reply it awaits. The tests stop this sequence at different steps and check
 * what had been reached, through the counters and dispatch list of the fake. That state is shared
 * by the whole process, so it is reset before each test.
 */
#include <gtest/gtest.h>

#include "src/bridge/api/pictures.h"
#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tag_bridge_errors.h"
#include "src/bridge/api/tagging.h"
#include "tests/app/src/bridge/api/fake_quillon.h"
#include "tests/harness/wait.h"

namespace sorvella::test {
namespace {

using fake_quillon::hex;

class InitTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_quillon::reset(); }

  // Runs init against the fake library without `missing`; gives the failure's text, or
  // "ok".
  std::string initWithout(std::set<std::string> missing) {
    try {
      // The set of missing entry points is copied into the callback, so the callback does not
      // depend on this function's parameter.
      await(bridge.init([missing] { return fake_quillon::library(missing); }));
      return "ok";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // A bridge of its own for each test, since a bridge accepts init only once. The process-wide
  // instance stays untouched.
  TagBridge bridge;
};

TEST_F(InitTest, HandsTheLibraryThePostFunctionAndRunsItsInitialisation) {
  EXPECT_EQ(initWithout({}), "ok");
  EXPECT_TRUE(bridge.isInitialized());
  const auto& s = fake_quillon::state();
  EXPECT_EQ(s.storePostCalls, 1);
  EXPECT_EQ(s.initHostApiCalls, 1);
  ASSERT_EQ(s.dispatches.size(), 1u);
  EXPECT_EQ(s.dispatches[0].function, 5);
  EXPECT_EQ(s.dispatches[0].length, 0);
  EXPECT_EQ(s.dispatches[0].capacity, 8);
}

TEST_F(InitTest, WaitsForTheInitialisationReply) {
  fake_quillon::state().initReply.clear();  // the fake answers nothing by itself
  auto init = bridge.init([] { return fake_quillon::library(); });
  // Gives a premature completion the chance to happen, so that the check below means something.
  drainEvents();
  EXPECT_FALSE(init.isReady());
  ASSERT_TRUE(fake_quillon::reply(fake_quillon::state().dispatches.at(0).port, hex("00")));
  await(std::move(init));
}

TEST_F(InitTest, ASecondInitFails) {
  ASSERT_EQ(initWithout({}), "ok");
  try {
    await(bridge.init([] { return fake_quillon::library(); }));
    FAIL();
  } catch (const TagBridgeStateError& e) {
    EXPECT_NE(std::string(e.what()).find("twice"), std::string::npos);
  }
  // Still 1 from the first init: the second was refused before it touched the library.
  EXPECT_EQ(fake_quillon::state().storePostCalls, 1);
}

// The hash comes first. With a mismatch the post function is not handed over and nothing is
// dispatched.
TEST_F(InitTest, AHashMismatchNamesBothValuesAndSetsNothingUp) {
  fake_quillon::state().contentHash = 1234;
  try {
    await(bridge.init([] { return fake_quillon::library(); }));
    FAIL();
  } catch (const TagBridgeStateError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("1234"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(TagBridge::contentHash())), std::string::npos) << text;
    EXPECT_NE(text.find("out of sync"), std::string::npos) << text;
  }
  EXPECT_FALSE(bridge.isInitialized());
  EXPECT_EQ(fake_quillon::state().storePostCalls, 0);
  EXPECT_TRUE(fake_quillon::state().dispatches.empty());
}

TEST_F(InitTest, ALibraryThatCannotBeOpenedFailsWithTheLoadersError) {
  try {
    // The return type has to be written out, as a lambda that only throws would be deduced to
    // return void.
    await(bridge.init([]() -> TagBridgeLibrary { throw TagBridgeLoadError("no such file"); }));
    FAIL();
  } catch (const TagBridgeLoadError& e) {
    EXPECT_STREQ(e.what(), "no such file");
  }
  EXPECT_FALSE(bridge.isInitialized());
}

TEST_F(InitTest, APanickingInitialisationFailsInitButLeavesTheChannelInitialised) {
  // Action 03 is a panic, followed by its text with a four-byte length: 2 and "no".
  fake_quillon::state().initReply = hex("03") + hex("02000000") + "no";
  EXPECT_EQ(initWithout({}), "native tagging call panicked: no");
  EXPECT_TRUE(bridge.isInitialized());
}

struct MissingCase {
  const char* entryPoint;
  // Whether the message also says how the library was opened; the fake describes itself as "the
  // fake library".
  bool toldHowOpened;
  // True for entry points first needed by the initialisation call, which runs once the channel
  // counts as initialised.
  bool initialisedAfter;
};
void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.entryPoint;
}

class MissingEntryPointTest : public InitTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingEntryPointTest, FailsTheStepThatFirstNeedsIt) {
  const MissingCase& c = GetParam();
  const std::string failure = initWithout({c.entryPoint});
  EXPECT_NE(failure.find(c.entryPoint), std::string::npos) << failure;
  EXPECT_EQ(failure.find("the fake library") != std::string::npos, c.toldHowOpened) << failure;
  EXPECT_EQ(bridge.isInitialized(), c.initialisedAfter);
  // Holds for all cases, even a missing resize or dispatch function: the lookup fails before a
  // buffer is allocated, so none can leak.
  EXPECT_TRUE(fake_quillon::state().dispatches.empty());
  EXPECT_EQ(fake_quillon::state().buffersAllocated, 0);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, MissingEntryPointTest,
                         ::testing::Values(MissingCase{"tagbridge_content_hash", true, false},
                                           MissingCase{"tagbridge_store_post_function", true,
                                                       false},
                                           MissingCase{"tagbridge_init_host_api", false, false},
                                           MissingCase{"tagbridge_buffer_new", false, true},
                                           MissingCase{"tagbridge_buffer_resize", false, true},
                                           MissingCase{"tagbridge_dispatch", false, true}),
                         [](const auto& info) { return std::string(info.param.entryPoint); });

// This binary never initialises the process's channel, so the free functions see it
// uninitialised.
TEST(BeforeInitTest, EveryOperationFailsAtOnceAndReachesNothing) {
  fake_quillon::reset();
  ASSERT_FALSE(TagBridge::instance().isInitialized());
  // Generic because the operations return tasks with different result types.
  auto expectStateError = [](auto task) {
    // The failure has to be there at once, without a turn of the event loop.
    EXPECT_TRUE(task.isReady());
    try {
      await(std::move(task));
      ADD_FAILURE() << "did not fail";
    } catch (const TagBridgeStateError& e) {
      EXPECT_NE(std::string(e.what()).find("not been initialised"), std::string::npos);
    }
  };
  expectStateError(readTag("/a.mp3"));
  expectStateError(readTags({"/a.mp3"}));
  expectStateError(writeTags({"/a.mp3"}, Field::title(QString("t"))));
  expectStateError(getPictureFromPath("/a.mp3"));
  expectStateError(writePictureToPath("/a.mp3", QByteArray("x")));
  expectStateError(removePictureAtPath("/a.mp3"));
  EXPECT_TRUE(fake_quillon::state().dispatches.empty());
}

}  // namespace
}  // namespace sorvella::test
