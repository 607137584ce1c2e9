/*
 * Checks the byte format spoken between TagBridgeApi and the native library, with a fake library
 * in its place. Three tables of cases drive three parameterised fixtures: requests as written into
 * the library's buffer, replies that yield a result, and replies that must fail. A case starts a
 * call on the fixture's api, looks at the last dispatch or posts a reply to its port, and then
 * awaits the task. The order matters, since the call stays pending until its reply arrives.
 * Results are compared as text, so calls with different result types fit in one table.
 */
#include <gtest/gtest.h>

#include <functional>

#include "src/bridge/api/tag_bridge_errors.h"
#include "tests/app/src/bridge/api/channel_fixture.h"

namespace sorvella::test {
namespace {

using fake_quillon::hex;

// ---- requests ---------------------------------------------------------------------------

struct EncodeCase {
  const char* name;
  // Kept as a function because the api belongs to the fixture and does not exist yet when the
  // table is built. The lambdas capture nothing, so their coroutines depend only on the api
  // reference.
  std::function<QCoro::Task<void>(TagBridgeApi&)> start;
  int32_t function;
  QByteArray request;
  int32_t capacity;
  // Pairs of old and new capacity, in the order the buffer grew. Empty when the request stayed
  // below the first 8 bytes.
  std::vector<std::pair<int32_t, int32_t>> growths;
};
void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Drops the outcome so that write calls fit the Task<void> of the table. The task is taken by
// value and so lives in this coroutine's frame until it finishes.
QCoro::Task<void> ignore(QCoro::Task<WriteOutcome> task) {
  co_await task;
}

class EncodeTest : public FakeChannelTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(EncodeTest, WritesTheRequestIntoTheLibrarysBuffer) {
  const EncodeCase& c = GetParam();
  auto task = c.start(api());
  // A QCoro task runs at once up to its first suspension, so the request has already been
  // dispatched here, with no event loop turn and no reply.
  const auto& sent = lastDispatch();
  EXPECT_EQ(sent.function, c.function);
  // Compared as spaced hex, so that a mismatch prints readable bytes.
  EXPECT_EQ(sent.request.toHex(' '), c.request.toHex(' '));
  EXPECT_EQ(sent.length, c.request.size());
  EXPECT_EQ(sent.capacity, c.capacity);
  EXPECT_EQ(fake_quillon::state().growths, c.growths);
  // Decodes as the answer of every function: none, no picture, nothing failed.
  answer(hex("00 00000000"));
  // Finishes the call. An exception from decoding the reply would surface here and fail the test.
  await(std::move(task));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EncodeTest,
    ::testing::Values(
        EncodeCase{"writeTagsTwoPathsAndATitle",
                   [](TagBridgeApi& api) {
                     // Count 2, then each path as length and bytes, makes 14 bytes. The field
                     // follows as number 18 (hex 12), a presence byte 01, length 1 and the letter
                     // x, 24 bytes in all. The buffer doubles from 8 to 16 and again to 32,
                     // because the field number already ends at byte 18.
                     return ignore(api.taggingWriteTags({"a", "b"}, Field::title(QString("x"))));
                   },
                   9,
                   hex("02000000 01000000 61 01000000 62 12000000 01 01000000 78"),
                   32,
                   {{8, 16}, {16, 32}}},
        EncodeCase{"absentTrackNumber",
                   [](TagBridgeApi& api) {
                     // An absent value is the single presence byte 00 after field number 19 (hex
                     // 13), with nothing behind it. The empty path list still writes its count of
                     // 0.
                     return ignore(api.taggingWriteTags({}, Field::trackNumber(std::nullopt)));
                   },
                   9,
                   hex("00000000 13000000 00"),
                   16,
                   {{8, 16}}},
        EncodeCase{"compilationFlagOne",
                   [](TagBridgeApi& api) {
                     // The flag's value takes one byte after the presence byte, where a year takes
                     // four.
                     return ignore(api.taggingWriteTags({}, Field::flagCompilation(1)));
                   },
                   9,
                   hex("00000000 07000000 01 01"),
                   16,
                   {{8, 16}}},
        EncodeCase{"clearedTextIsPresentAndEmpty",
                   [](TagBridgeApi& api) {
                     // Empty text is presence 01 with length 0, which differs from an absent
                     // value's lone 00. Mixing them up would lose the difference between clearing
                     // a text and having none.
                     return ignore(api.taggingWriteTags({}, Field::comment(QString(""))));
                   },
                   9,
                   hex("00000000 03000000 01 00000000"),
                   16,
                   {{8, 16}}},
        EncodeCase{"largestYear",
                   [](TagBridgeApi& api) {
                     // 4294967295 is 2^32 - 1, the most that four unsigned bytes hold, hence
                     // ffffffff.
                     return ignore(api.taggingWriteTags({}, Field::year(4294967295LL)));
                   },
                   9,
                   hex("00000000 16000000 01 ffffffff"),
                   16,
                   {{8, 16}}},
        EncodeCase{"initIsEmpty",
                   [](TagBridgeApi& api) -> QCoro::Task<void> { co_await api.simpleInitApp(); },
                   5,
                   QByteArray(),
                   8,
                   {}},
        EncodeCase{"nonAsciiPathCountsUtf8Bytes",
                   [](TagBridgeApi& api) -> QCoro::Task<void> {
                     // The length prefix counts encoded bytes, not characters: 1 for the slash, 2
                     // for é and 3 for 東 give 6.
                     co_await api.taggingReadTag(QString::fromUtf8("/é東"));
                   },
                   6,
                   hex("06000000 2f c3a9 e69db1"),
                   16,
                   {{8, 16}}},
        EncodeCase{"pictureBytesFollowThePath",
                   [](TagBridgeApi& api) {
                     return ignore(api.picturesWritePictureToPath("/p", hex("ffd8ff")));
                   },
                   8,
                   hex("02000000 2f70 03000000 ffd8ff"),
                   16,
                   {{8, 16}}},
        EncodeCase{"removePicture",
                   [](TagBridgeApi& api) { return ignore(api.picturesRemovePictureAtPath("/q")); },
                   7,
                   hex("02000000 2f71"),
                   8,
                   {}},
        EncodeCase{"reachingTheCapacityGrowsTheBuffer",
                   [](TagBridgeApi& api) -> QCoro::Task<void> {
                     // Prefix and path are 4 + 4 = 8 bytes, exactly the first capacity, and the
                     // buffer still grows. The 6 bytes of removePicture above stay below it and do
                     // not.
                     co_await api.picturesGetPictureFromPath("/abc");
                   },
                   3,
                   hex("04000000 2f616263"),
                   16,
                   {{8, 16}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- successful replies -------------------------------------------------------------------

QString describe(const std::optional<TagReadResponse>& r) {
  return r ? r->toString() : "none";
}
// The "bytes " prefix keeps an empty picture ("bytes ") apart from no picture ("none").
QString describe(const std::optional<QByteArray>& b) {
  return b ? "bytes " + QString::fromLatin1(b->toHex(' ')) : "none";
}
// Failures keep the order of the reply, so the text also shows a reordering.
QString describe(const WriteOutcome& o) {
  if (o) return "written";
  QStringList failed;
  for (const auto& f : o.failures) failed << f.path + ": " + f.reason;
  return failed.join("; ");
}

struct DecodeCase {
  const char* name;
  std::function<QCoro::Task<QString>(TagBridgeApi&)> start;
  QByteArray reply;
  QString expected;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeTest : public FakeChannelTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, ReadsTheResultFromTheReply) {
  const DecodeCase& c = GetParam();
  auto task = c.start(api());
  answer(c.reply);
  EXPECT_EQ(await(std::move(task)), c.expected);
}

QCoro::Task<QString> readTagOf(TagBridgeApi& api) {
  co_return describe(co_await api.taggingReadTag("/f"));
}
QCoro::Task<QString> pictureOf(TagBridgeApi& api) {
  co_return describe(co_await api.picturesGetPictureFromPath("/f"));
}
QCoro::Task<QString> removeOf(TagBridgeApi& api) {
  co_return describe(co_await api.picturesRemovePictureAtPath("/f"));
}
QCoro::Task<QString> initOf(TagBridgeApi& api) {
  co_await api.simpleInitApp();
  co_return "done";
}

// 4 + 8 + 8 + 8 + 4 + 8 = 40 bytes, little-endian, in the order in which the tests fill
// r.properties.
const QByteArray kProperties =
    le32(320) + le64(7) + le64(245) + le64(1700000000) + le32(44100) + le64(12345678);

TagReadResponse fullResponse() {
  TagReadResponse r;
  r.properties = {320, 7, 245, 1700000000, 44100, 12345678};
  r.tag.album = QString::fromUtf8("Ålbum");
  r.tag.diskNumber = 2;
  r.tag.flagCompilation = 1;
  r.tag.labelFallback2 = "L2";
  // Present but empty, unlike the members left unset. The reply has to keep the two apart.
  r.tag.title = "";
  r.tag.year = 1987;
  return r;
}

// Success byte 00, then 01 for a tag that is there, the properties, and 23 members in fixed order.
// A missing member is one zero byte, a present one is 01 and its value, so a slip of one byte
// shifts all that follows. Title, compilation flag and year have the same numbers here as in the
// requests: 18, 7 and 22.
QByteArray fullReply() {
  QByteArray b = hex("0001") + kProperties;
  b += hex("01") + text("Ålbum");  // 0 album
  b += hex("00000000");            // 1 to 4
  b += hex("01") + le32(2);        // 5 diskNumber
  b += hex("00");                  // 6
  b += hex("0101");                // 7 flagCompilation
  b += hex("00");                  // 8
  b += hex("01") + text("L2");     // 9 labelFallback2
  b += QByteArray(8, '\0');        // 10 to 17
  b += hex("01") + le32(0);        // 18 title, present and empty
  b += hex("000000");              // 19 to 21
  b += hex("01") + le32(1987);     // 22 year
  return b;
}

// Byte 00 opens a successful reply. For tags and pictures the next byte tells present (01) from
// none (00); a removal goes straight on to a four-byte failure count, so 02000000 announces two
// pairs of path and reason. The 23 zero bytes of the first case are one absent mark for each
// member.
INSTANTIATE_TEST_SUITE_P(
    Replies, DecodeTest,
    ::testing::Values(
        DecodeCase{"tagWithNoMember", readTagOf, hex("0001") + kProperties + QByteArray(23, '\0'),
                   [] {
                     TagReadResponse r;
                     r.properties = {320, 7, 245, 1700000000, 44100, 12345678};
                     return r.toString();
                   }()},
        DecodeCase{"tagWithMembersOfEveryKind", readTagOf, fullReply(), fullResponse().toString()},
        DecodeCase{"unreadableFile", readTagOf, hex("0000"), "none"},
        DecodeCase{"noPicture", pictureOf, hex("0000"), "none"},
        DecodeCase{"emptyPicture", pictureOf, hex("0001 00000000"), "bytes "},
        DecodeCase{"picture", pictureOf, hex("0001 03000000 89504e"), "bytes 89 50 4e"},
        DecodeCase{"nothingFailed", removeOf, hex("00 00000000"), "written"},
        DecodeCase{
            "failuresInTheirOrder", removeOf,
            hex("00 02000000") + text("/b.mp3") + text("No space left on device") +
                text(QString::fromUtf8("/ä.flac").toUtf8()) + text("Permission denied"),
            QString::fromUtf8("/b.mp3: No space left on device; /ä.flac: Permission denied")},
        DecodeCase{"bytesAfterTheResultAreIgnored", removeOf, hex("00 00000000 ffff"), "written"},
        DecodeCase{"initReplyIsOneByte", initOf, hex("00"), "done"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failed replies ------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::function<QCoro::Task<QString>(TagBridgeApi&)> start;
  QByteArray reply;
  // Message type posted along with the bytes. It is checked too: the last case sends type 2 and
  // must be refused.
  int32_t type;
  std::function<bool(std::exception_ptr)> isExpected;
  // Only a part of the message, so the rest of the wording may change freely.
  const char* messagePart;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// Rethrowing is the way to test the type behind an exception_ptr. Classes derived from E match as
// well, and the pointer must not be null.
template <typename E>
std::function<bool(std::exception_ptr)> failsWith() {
  return [](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  };
}

class FailureTest : public FakeChannelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailsTheCallAndLeavesLaterCallsAlone) {
  const FailureCase& c = GetParam();
  auto task = c.start(api());
  // Posts directly instead of through answer(), because the case chooses the message type.
  ASSERT_TRUE(fake_quillon::reply(lastDispatch().port, c.reply, c.type));
  std::exception_ptr error;
  try {
    await(std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
  // Must stop the test here: rethrowing a null exception_ptr below would be undefined behaviour.
  ASSERT_TRUE(error) << "the call did not fail";
  EXPECT_TRUE(c.isExpected(error));
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
  }
  // One bad reply must not break the api object, so a second call on it has to succeed.
  auto next = removeOf(api());
  answer(hex("00 00000000"));
  EXPECT_EQ(await(std::move(next)), "written");
}

// First bytes 01, 02 and 03 mean error, closed stream and panic; 07 is unknown. A removal count of
// ffffffff is not refused as such: decoding runs out of bytes after the one pair given. As a
// picture length the same bytes read as -1 and are refused as negative. tagCutShort has 22 member
// bytes where 23 are needed. In c328 the byte c3 announces a continuation byte, which 28 is not,
// and ff never occurs in UTF-8. A panic with unreadable text counts as a malformed reply, not as a
// panic.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailureTest,
    ::testing::Values(
        FailureCase{"errorAction", removeOf, hex("01 0203"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeErrorReply>(), "01 02 03"},
        FailureCase{"streamClosed", removeOf, hex("02"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeStreamClosed>(), "stream closed"},
        FailureCase{"panic", readTagOf, hex("03") + text("boom"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgePanic>(), "boom"},
        FailureCase{"unknownAction", removeOf, hex("07"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeMalformedReply>(), "action 7"},
        FailureCase{"emptyReply", removeOf, QByteArray(), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{"countMissing", removeOf, hex("00 0100"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{"reasonMissing", removeOf, hex("00 01000000") + text("/a"),
                    TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{"hugeCountCutShort", removeOf, hex("00 ffffffff") + text("/a") + text("x"),
                    TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{"tagCutShort", readTagOf, hex("0001") + kProperties + QByteArray(22, '\0'),
                    TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{"negativeLength", pictureOf, hex("0001 ffffffff"), TAGBRIDGE_MESSAGE_BYTES,
                    failsWith<TagBridgeMalformedReply>(), "negative length"},
        FailureCase{"lengthPastTheEnd", pictureOf, hex("0001 05000000 0102"),
                    TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "too short"},
        FailureCase{
            "malformedUtf8", readTagOf,
            hex("0001") + kProperties + hex("01") + text(hex("c328")) + QByteArray(22, '\0'),
            TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "UTF-8"},
        FailureCase{"malformedUtf8InPanic", removeOf, hex("03") + text(hex("ff")),
                    TAGBRIDGE_MESSAGE_BYTES, failsWith<TagBridgeMalformedReply>(), "UTF-8"},
        FailureCase{"notAByteArray", removeOf, hex("0001"), 2, failsWith<TagBridgeMalformedReply>(),
                    "not a byte array"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvella::test
