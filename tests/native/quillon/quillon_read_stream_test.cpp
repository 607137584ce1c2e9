#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "native/quillon/read_stream.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::quillon {
namespace {

using Position = TagLib::IOStream::Position;

std::string text(const TagLib::ByteVector& bytes) {
  return std::string(bytes.data(), bytes.size());
}

// Reads at the stream's position, wherever a seek put it: what TagLib's own file stream gives
// there, never beyond the end, and nothing before the start.
TEST(ReadStreamTest, ReadsWhatLiesAtEachPositionAndNothingBeyondTheEnd) {
  test::TempDir dir;
  const QString path = dir.writeFile("ten.bin", "0123456789");
  const auto stream = ReadStream::open(QFile::encodeName(path).toStdString());
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->length(), 10);
  EXPECT_TRUE(stream->readOnly());

  struct Case {
    long offset;
    Position from;
    unsigned long length;
    std::string read;
    long after;
  };
  const Case cases[] = {
      {0, Position::Beginning, 4, "0123", 4}, {3, Position::Current, 2, "78", 9},
      {-3, Position::End, 10, "789", 10},     {0, Position::End, 1, "", 10},
      {20, Position::Beginning, 1, "", 20},   {-5, Position::Beginning, 1, "", -5},
      {2, Position::Beginning, 0, "", 2},     {0, Position::Beginning, 100, "0123456789", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    stream->seek(c.offset, c.from);
    EXPECT_EQ(text(stream->readBlock(c.length)), c.read);
    EXPECT_EQ(stream->tell(), c.after);
  }
}

// Only plain files are opened: a named pipe is refused at once, without waiting for a writer,
// as are a folder and a path that does not exist; the file is never written.
TEST(ReadStreamTest, OpensOnlyPlainFilesAndNeverWrites) {
  test::TempDir dir;
  const std::string pipe = QFile::encodeName(dir.filePath("pipe.mp3")).toStdString();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(ReadStream::open(pipe));
  EXPECT_FALSE(ReadStream::open(QFile::encodeName(dir.path()).toStdString()));
  EXPECT_FALSE(ReadStream::open(QFile::encodeName(dir.filePath("none.mp3")).toStdString()));

  const QString path = dir.writeFile("kept.bin", "kept");
  {
    const auto stream = ReadStream::open(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(stream);
    stream->writeBlock(TagLib::ByteVector("other"));
    stream->insert(TagLib::ByteVector("x"), 0, 0);
    stream->removeBlock(0, 2);
    stream->truncate(1);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "kept");
}

}  // namespace
}  // namespace sorvella::quillon
