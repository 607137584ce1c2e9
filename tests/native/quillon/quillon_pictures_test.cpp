/*
 * Takes covers out of tagged fixtures and uses them as input for writing, replacing and removing
 * pictures in copies of each format. After each change the picture is read back from the file, and
 * at the end the tags are compared with those read at the start. Refused input and files that are
 * not audio must leave the contents alone.
 */
#include "tests/native/quillon/real_library.h"

namespace sorvella::test {
namespace {

// Serves both TEST_P and TEST_F cases; the TEST_F ones have no parameter and must not call
// GetParam().
class PicturesTest : public RealLibraryTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The prefixed name keeps this copy apart from the file under test, which may come from the same
  // fixture. It throws because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  QByteArray cover(const char* fixture) {
    auto bytes = await(getPictureFromPath(copy(fixture, QString("cover-of-") + fixture)));
    if (!bytes) throw std::runtime_error("fixture without a cover");
    return *bytes;
  }
};

TEST_F(PicturesTest, TheEmbeddedCoverIsGivenWhole) {
  EXPECT_TRUE(cover("tagged.flac").startsWith("\x89PNG"));
  EXPECT_TRUE(cover("tagged_v24.mp3").startsWith("\x89PNG"));
  EXPECT_TRUE(cover("tagged.m4a").startsWith("\x89PNG"));
  EXPECT_TRUE(cover("tagged_v23.mp3").startsWith("\xFF\xD8\xFF"));
  EXPECT_EQ(cover("tagged.flac"), cover("tagged.m4a"));
}

TEST_P(PicturesTest, WrittenReplacedAndRemovedLeavingTheTags) {
  const QByteArray png = cover("tagged.flac");
  const QByteArray jpeg = cover("tagged_v23.mp3");
  const QString path = copy(GetParam());
  // Read before the first write, as the baseline for the comparison at the end.
  const Tag tags = read(path).tag;

  ASSERT_TRUE(await(writePictureToPath(path, jpeg)));
  EXPECT_EQ(await(getPictureFromPath(path)), jpeg);
  ASSERT_TRUE(await(writePictureToPath(path, png)));
  EXPECT_EQ(await(getPictureFromPath(path)), png);

  // An empty picture is refused like any other invalid one; it does not act as a removal, so the
  // PNG is still there.
  EXPECT_FALSE(await(writePictureToPath(path, "not an image")));
  EXPECT_FALSE(await(writePictureToPath(path, QByteArray())));
  EXPECT_EQ(await(getPictureFromPath(path)), png);

  ASSERT_TRUE(await(removePictureAtPath(path)));
  EXPECT_EQ(await(getPictureFromPath(path)), std::nullopt);
  // Removing a picture that is already gone counts as success.
  EXPECT_TRUE(await(removePictureAtPath(path)));
  EXPECT_EQ(read(path).tag, tags);
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturesTest,
                         ::testing::Values("bare.flac", "tagged.flac", "bare.mp3", "tagged_v23.mp3",
                                           "tagged_v24.mp3", "bare.m4a", "tagged.m4a"),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in test names, so
                           // "tagged.flac" becomes "tagged_flac".
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (!std::isalnum(uchar(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(PicturesTest, AFileWithoutAPictureGivesNone) {
  for (const char* fixture : {"bare.flac", "bare.mp3", "bare.m4a"}) {
    EXPECT_EQ(await(getPictureFromPath(copy(fixture))), std::nullopt) << fixture;
  }
}

TEST_F(PicturesTest, NonAudioFilesAreNotWritten) {
  // The extension promises audio but the content is text, so a check of the name alone would let
  // the write through.
  const QString text = dir.writeFile("text.mp3", "plain text");
  EXPECT_FALSE(await(writePictureToPath(text, cover("tagged.flac"))));
  EXPECT_FALSE(await(removePictureAtPath(text)));
  EXPECT_FALSE(await(removePictureAtPath(dir.filePath("missing.flac"))));
  EXPECT_EQ(fileBytes(text), "plain text");
}

}  // namespace
}  // namespace sorvella::test
