/*
 * Writes single tag members to copies of audio fixtures and reads the files back through the real
 * library. One parameterized sweep sets a member, then compares the whole tag, the duration, the
 * sample rate and the picture with what stood there before. Separate edge tests cover a number and
 * its total, several paths in one call, and values the format cannot hold. Each test makes its
 * copy first, because the writes change the file at that path.
 */
#include <QDir>

#include "src/bridge/api/tag_bridge_errors.h"
#include "tests/native/quillon/real_library.h"

namespace sorvella::test {
namespace {

using Member = quillon::TagMember;

// At most one of the two expectations is set. Both stay empty when the member should read back as
// absent, which covers a cleared member and a text set to the empty string.
struct WriteCase {
  std::string fixture;
  Field field;
  std::optional<QString> readText;   // what reads back, text members
  std::optional<qint64> readNumber;  // what reads back, number members
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.fixture << " " << c.field.toString().toStdString();
}

// Holds characters outside Latin-1, so a tag stored in that encoding could not give the same text
// back.
const QString kText = QString::fromUtf8("Wért 東京 ✓");

std::vector<WriteCase> writeCases() {
  // The zero for flagCompilation is a real value: it must read back as 0, not as absent.
  const std::vector<std::pair<Member, qint64>> numbers = {
      {Member::diskNumber, 4},     {Member::diskNumberTotal, 9},     {Member::flagCompilation, 0},
      {Member::movementNumber, 3}, {Member::movementNumberTotal, 7}, {Member::rating, 153},
      {Member::trackNumber, 5},    {Member::trackNumberTotal, 14},   {Member::year, 2024},
  };
  std::vector<WriteCase> cases;
  for (const char* fixture : {"tagged.flac", "bare.flac", "tagged_v24.mp3", "tagged_v23.mp3",
                              "bare.mp3", "tagged.m4a", "bare.m4a"}) {
    // Going through the members by number lets a new writable one join the sweep by itself. A text
    // member gives three cases per fixture, a number member two.
    for (uint32_t n = 0; n < quillon::kTagMemberCount; ++n) {
      if (!quillon::isWritableMember(n)) continue;
      const auto member = static_cast<Member>(n);
      if (quillon::memberKind(member) == quillon::MemberKind::text) {
        cases.push_back({fixture, Field::text(member, kText), kText, {}});
        // Empty text counts as no text and reads back as absent, just like the cleared member
        // below.
        cases.push_back({fixture, Field::text(member, QString("")), {}, {}});
        cases.push_back({fixture, Field::text(member, std::nullopt), {}, {}});
      } else {
        // A number member missing from the list above is still tested, with 0.
        qint64 value = 0;
        for (const auto& [m, v] : numbers) {
          if (m == member) value = v;
        }
        cases.push_back({fixture, Field::number(member, value), {}, value});
        cases.push_back({fixture, Field::number(member, std::nullopt), {}, {}});
      }
    }
  }
  return cases;
}

class WriteTest : public RealLibraryTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, WritesTheOneMemberAndLeavesTheRest) {
  const WriteCase& c = GetParam();
  const QString path = copy(QString::fromStdString(c.fixture));
  const TagReadResponse before = read(path);
  const auto pictureBefore = await(getPictureFromPath(path));

  ASSERT_TRUE(await(writeTags({path}, c.field)));

  const TagReadResponse after = read(path);
  Tag expected = before.tag;
  // Changes the one member in the tag read before the write, so the comparison of whole tags also
  // shows whether another member was disturbed.
  setMember(expected, c.field.variant(), c.readText, c.readNumber);
  EXPECT_EQ(after.tag, expected) << "read back: " << after.tag.toString().toStdString();
  EXPECT_EQ(after.properties.duration, before.properties.duration);
  EXPECT_EQ(after.properties.sampleRate, before.properties.sampleRate);
  EXPECT_EQ(await(getPictureFromPath(path)), pictureBefore);
  // Byte 3 of an ID3v2 header, right after the letters ID3, is the major version. bare.mp3 takes
  // the second branch, so it must carry a version 4 tag after the write, even one that clears a
  // member.
  if (c.fixture.ends_with(".mp3")) {
    // The ID3v2 version stays as it was.
    EXPECT_EQ(fileBytes(path).mid(3, 1), c.fixture == "tagged_v23.mp3" ? "\x03" : "\x04");
  }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndFields, WriteTest, ::testing::ValuesIn(writeCases()), [](const auto& info) {
      const auto& c = info.param;
      std::string name = c.fixture + "_" + Field::variantName(c.field.variant()).toStdString();
      // The suffix keeps the cases of one member apart, since test names must be unique.
      // hasValue() and isText() are asked first, so textValue() is dereferenced only when it holds
      // a text.
      name += c.field.hasValue()
                  ? (c.field.isText() && c.field.textValue()->isEmpty() ? "_empty" : "_value")
                  : "_absent";
      // GoogleTest takes letters, digits and underscores here, so tagged.flac becomes tagged_flac.
      for (char& ch : name) {
        if (!std::isalnum(uchar(ch))) ch = '_';
      }
      return name;
    });

using WriteEdgeTest = RealLibraryTest;

// ID3v2 and MP4 keep a number and its total in one frame or atom, so writing one half has to carry
// the other over. The fixtures come with a track total of 12 and a disk number of 1, and both must
// outlast clearing and setting their partner.
TEST_F(WriteEdgeTest, NumberAndTotalKeepEachOther) {
  for (const char* fixture : {"tagged.flac", "tagged_v24.mp3", "tagged.m4a"}) {
    SCOPED_TRACE(fixture);
    const QString path = copy(fixture);
    ASSERT_TRUE(await(writeTags({path}, Field::trackNumber(std::nullopt))));
    ASSERT_TRUE(await(writeTags({path}, Field::trackNumber(8))));
    ASSERT_TRUE(await(writeTags({path}, Field::diskNumberTotal(std::nullopt))));
    ASSERT_TRUE(await(writeTags({path}, Field::diskNumberTotal(3))));
    const Tag tag = read(path).tag;
    EXPECT_EQ(tag.trackNumber, 8u);
    EXPECT_EQ(tag.trackNumberTotal, 12u);
    EXPECT_EQ(tag.diskNumber, 1u);
    EXPECT_EQ(tag.diskNumberTotal, 3u);
  }
}

TEST_F(WriteEdgeTest, ATotalWithoutANumberIsKept) {
  for (const char* fixture : {"bare.flac", "bare.mp3", "bare.m4a"}) {
    SCOPED_TRACE(fixture);
    const QString path = copy(fixture);
    ASSERT_TRUE(await(writeTags({path}, Field::trackNumberTotal(10))));
    Tag tag = read(path).tag;
    // The missing half has to read back as absent, not as a track number 0.
    EXPECT_EQ(tag.trackNumber, std::nullopt);
    EXPECT_EQ(tag.trackNumberTotal, 10u);
    ASSERT_TRUE(await(writeTags({path}, Field::trackNumber(2))));
    tag = read(path).tag;
    EXPECT_EQ(tag.trackNumber, 2u);
    EXPECT_EQ(tag.trackNumberTotal, 10u);
  }
}

TEST_F(WriteEdgeTest, EveryListedFileIsWritten) {
  const QString a = copy("tagged.flac");
  const QString b = copy("bare.m4a");
  ASSERT_TRUE(await(writeTags({a, b}, Field::album(QString("Both")))));
  EXPECT_EQ(read(a).tag.album, "Both");
  EXPECT_EQ(read(b).tag.album, "Both");
  // With no paths nothing can fail, so the answer is true.
  EXPECT_TRUE(await(writeTags({}, Field::album(QString("None")))));
}

// The good file stands last in the list, so it is saved only if the two failures before it do not
// end the run.
TEST_F(WriteEdgeTest, OneUnwritableFileMakesTheAnswerFalseButTheOthersAreSaved) {
  const QString good = copy("tagged.flac");
  const QString text = dir.writeFile("text.flac", "not audio");
  EXPECT_FALSE(
      await(writeTags({dir.filePath("missing.mp3"), text, good}, Field::genre(QString("Folk")))));
  EXPECT_EQ(read(good).tag.genre, "Folk");
  EXPECT_EQ(fileBytes(text), "not audio");
}

struct UnfitCase {
  const char* fixture;
  Field field;
};
void PrintTo(const UnfitCase& c, std::ostream* os) {
  *os << c.fixture << " " << c.field.toString().toStdString();
}

class UnfitValueTest : public RealLibraryTest, public ::testing::WithParamInterface<UnfitCase> {};

// Values the format cannot hold are not cut down: the answer is false and the file is left
// exactly as it was.
TEST_P(UnfitValueTest, LeavesTheFileUntouched) {
  const UnfitCase& c = GetParam();
  const QString path = copy(c.fixture);
  const QByteArray before = fileBytes(path);
  EXPECT_FALSE(await(writeTags({path}, c.field)));
  // Comparing the whole file also catches a rewrite that kept the tags but changed other bytes.
  EXPECT_EQ(fileBytes(path), before);
}

// A 16-bit field ends at 65535: cut down to it, 65536 would turn into 0 and 70000 into 4464. A
// rating of 256 is likewise one more than a byte holds.
INSTANTIATE_TEST_SUITE_P(Values, UnfitValueTest,
                         ::testing::Values(UnfitCase{"tagged.m4a", Field::trackNumber(70000)},
                                           UnfitCase{"tagged.m4a", Field::diskNumberTotal(65536)},
                                           UnfitCase{"tagged.m4a", Field::movementNumber(100000)},
                                           UnfitCase{"tagged.m4a", Field::flagCompilation(2)},
                                           UnfitCase{"tagged_v24.mp3", Field::rating(256)}));

}  // namespace
}  // namespace sorvella::test
