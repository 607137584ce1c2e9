/*
 * Tests that ListedFile::fromMedia joins a media entry with the size and modification time of its
 * file. One test uses a real temporary file, the other a path that does not exist.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "state/listed_file.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::test {
namespace {

TEST(ListedFileTest, TakesTheFilesStatusInWholeSeconds) {
  TempDir dir;
  const QString path = dir.writeFile(QString::fromUtf8("Ünï/a.flac"), "12345");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The 789 milliseconds must be gone from the result.
  const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1700000000789);
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();

  const LocatedMedia media{MediaLocation::external, path};
  const ListedFile listed = await(ListedFile::fromMedia(media));
  EXPECT_EQ(listed.file, path);
  EXPECT_EQ(listed.media, media);
  EXPECT_EQ(listed.size, 5);
  EXPECT_EQ(listed.modified, QDateTime::fromSecsSinceEpoch(1700000000));
  // Checked separately because QDateTime equality compares the moment, not the time zone.
  EXPECT_EQ(listed.modified.timeSpec(), Qt::UTC);
}

// A file may vanish between listing and reading, so this gives an invalid date and size 0 instead
// of an exception.
TEST(ListedFileTest, AFileThatIsGoneStillGivesOne) {
  const LocatedMedia media{MediaLocation::external, "/nowhere/gone.mp3"};
  const ListedFile listed = await(ListedFile::fromMedia(media));
  EXPECT_EQ(listed.file, media.path);
  EXPECT_EQ(listed.media, media);
  EXPECT_FALSE(listed.modified.isValid());
  EXPECT_EQ(listed.size, 0);
}

}  // namespace
}  // namespace sorvella::test
