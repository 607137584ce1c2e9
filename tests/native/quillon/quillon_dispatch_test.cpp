/*
 * Checks how the native library behaves at its raw entry point and under load. The first half
 * hands malformed requests straight to the dispatch function and expects an error reply that names
 * the problem, rather than a crash or silence. The second half starts many reads and writes of one
 * file at once through the normal helpers, and accepts only results that some complete state of
 * the file could give.
 */
#include <cstring>

#include "src/bridge/api/tag_bridge_binding.h"
#include "src/bridge/api/tag_bridge_codec.h"
#include "src/bridge/api/tag_bridge_ports.h"
#include "tests/native/quillon/real_library.h"

namespace sorvella::test {
namespace {

// Sends raw bytes to the real library, bypassing the codec, and gives the reply.
QCoro::Task<ReplyMessage> rawCall(int32_t function, QByteArray request, int32_t length,
                                  int32_t capacity) {
  // Static, so the library is bound once and the binding is shared by later calls.
  static TagBridgeBinding binding(openQuillonLibrary());
  ReplyPort port;
  uint8_t* buffer = binding.bufferNew()(std::max<int32_t>(capacity, 1));
  // Copies no more than the buffer holds. The length passed to dispatch is not adjusted to match,
  // because a wrong length is what some cases are about.
  std::memcpy(buffer, request.constData(), size_t(std::min<qsizetype>(request.size(), capacity)));
  binding.dispatch()(function, port.number(), buffer, capacity, length);
  co_return co_await port.reply();
}

// Length and capacity are separate from the request so that a case can misstate them:
// lengthPastCapacity claims 9 bytes in a buffer of 8.
struct RawCase {
  const char* name;
  int32_t function;
  QByteArray request;
  int32_t length;  // -2: the request's size
  int32_t capacity;
  const char* errorPart;
};
void PrintTo(const RawCase& c, std::ostream* os) {
  *os << c.name;
}

// fromHex skips characters that are not hex digits, so spaces can set the fields apart.
QByteArray h(const char* text) {
  return QByteArray::fromHex(text);
}

class DispatchTest : public RealLibraryTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(DispatchTest, AnswersABadCallWithOneErrorReply) {
  const RawCase& c = GetParam();
  // The marker is -2 because -1 is itself a case: negativeLength must reach the library unchanged.
  const int32_t length = c.length == -2 ? int32_t(c.request.size()) : c.length;
  const ReplyMessage reply = await(rawCall(c.function, c.request, length, c.capacity));
  ASSERT_TRUE(reply.isBytes);
  ASSERT_FALSE(reply.bytes.isEmpty());
  // The first byte marks an error with 1; the message follows as an encoded text, hence the reader
  // starts at byte 1.
  EXPECT_EQ(reply.bytes.at(0), 1) << reply.bytes.toHex(' ').toStdString();
  ReplyReader in(reply.bytes.mid(1));
  EXPECT_NE(in.readText().indexOf(QLatin1String(c.errorPart)), -1);
}

// Integers in the requests are little-endian: 17000000 is 0x17, which the reply reports as number
// 23, and 64000000 announces 100 bytes of text where two follow.
INSTANTIATE_TEST_SUITE_P(
    Requests, DispatchTest,
    ::testing::Values(
        RawCase{"unknownFunction", 4, {}, 0, 8, "number 4"},
        RawCase{"negativeFunction", -1, {}, 0, 8, "number -1"},
        RawCase{"emptyReadTag", 6, {}, 0, 8, "ends before"},
        RawCase{"textPastTheEnd", 6, h("64000000 2f61"), -2, 8, "ends before"},
        RawCase{"negativeTextLength", 3, h("ffffffff"), -2, 8, "negative length"},
        RawCase{"malformedUtf8Path", 6, h("02000000 c328"), -2, 8, "UTF-8"},
        RawCase{"labelFallbackField", 9, h("00000000 09000000 00"), -2, 16, "number 9"},
        RawCase{"secondLabelFallbackField", 9, h("00000000 10000000 00"), -2, 16, "number 16"},
        RawCase{"fieldPastTheTable", 9, h("00000000 17000000 00"), -2, 16, "number 23"},
        RawCase{"hugeListCount", 9, h("ffffff7f"), -2, 8, "list"},
        RawCase{"lengthPastCapacity", 5, {}, 9, 8, "does not fit"},
        RawCase{"negativeLength", 5, {}, -1, 8, "does not fit"}),
    [](const auto& info) { return std::string(info.param.name); });

using ConcurrencyTest = RealLibraryTest;

// A read that overlapped a write would see half a file.
TEST_F(ConcurrencyTest, ReadsAndWritesOfOneFileDoNotOverlap) {
  const QString path = copy("tagged.flac");
  std::vector<QCoro::Task<std::optional<TagReadResponse>>> reads;
  std::vector<QCoro::Task<WriteOutcome>> writes;
  // The fixture's own title counts as valid too, since a read may run before the first write.
  QStringList titles = {"Tagged Title"};
  // Starts 200 reads and 20 writes, one write at each tenth step, before awaiting any of them, so
  // that they compete for the file.
  for (int i = 0; i < 200; ++i) {
    reads.push_back(readTag(path));
    if (i % 10 == 0) {
      // Titles of changing length move the audio data.
      const QString title = QString("Title %1 ").arg(i) + QString(i * 40, QChar('x'));
      titles << title;
      writes.push_back(writeTags({path}, Field::title(title)));
    }
  }
  for (auto& write : writes) EXPECT_TRUE(await(std::move(write)));
  for (auto& task : reads) {
    const auto response = await(std::move(task));
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(titles.contains(response->tag.title.value_or("")))
        << response->tag.title->toStdString();
    EXPECT_EQ(response->tag.album, "Tagged Album");
  }
  // The order of the writes is not assumed, so the last title on disk may be any of the list.
  EXPECT_TRUE(titles.contains(*read(path).tag.title));
}

}  // namespace
}  // namespace sorvella::test
