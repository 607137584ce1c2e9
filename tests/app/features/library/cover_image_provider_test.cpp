#include "features/library/cover_image_provider.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "providers/track_art.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

QString writeImage(const QString& path, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

struct SizeCase {
  QSize own;
  QSize decoded;
};

class CoverImageProviderSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CoverImageProviderSizeTest, DecodesEachSideAtMost1024) {
  test::TempDir dir;
  const QString file = writeImage(dir.filePath("c.png"), GetParam().own, Qt::red);
  CoverImageProvider provider;
  QSize size;
  const QUrl url = CoverImageProvider::urlOf(file);
  ASSERT_EQ(url.scheme(), "image");
  const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
  const QImage image = provider.requestImage(id, &size, {});
  EXPECT_EQ(image.size(), GetParam().decoded);
  EXPECT_EQ(size, GetParam().decoded);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CoverImageProviderSizeTest,
                         ::testing::Values(SizeCase{{300, 200}, {300, 200}}, SizeCase{{2000, 2000}, {1024, 1024}},
                                           SizeCase{{2000, 500}, {1024, 500}}, SizeCase{{1024, 1025}, {1024, 1024}}));

TEST(CoverImageProvider, AddressesRoundTripAnyPathAndRejectOthers) {
  for (const QString path : {"/tmp/a b/ü?#%.jpg", "/x/y.png", "/日本/カバー.jpg"}) {
    const QUrl url = CoverImageProvider::urlOf(path);
    EXPECT_EQ(CoverImageProvider::fileOf(url.toString()), path) << path.toStdString();
  }
  EXPECT_TRUE(CoverImageProvider::urlOf("").isEmpty());
  EXPECT_TRUE(CoverImageProvider::fileOf("not*base64!").isEmpty());
  CoverImageProvider provider;
  EXPECT_TRUE(provider.requestImage("not*base64!", nullptr, {}).isNull());
  EXPECT_TRUE(provider.requestImage(CoverImageProvider::urlOf("/no/such/file.jpg").toString(), nullptr, {}).isNull());
}

TEST(CoverImageProvider, ARewrittenFileIsANewImageAndEvictionDropsTheDecodedOne) {
  test::TempDir dir;
  const QString file = writeImage(dir.filePath("c.png"), {40, 40}, Qt::red);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime);
  }
  CoverImageProvider provider;
  const QUrl before = CoverImageProvider::urlOf(file);
  EXPECT_EQ(provider.requestImage(before.toString(), nullptr, {}).pixelColor(0, 0), QColor(Qt::red));

  writeImage(file, {40, 40}, Qt::blue);
  const QUrl after = CoverImageProvider::urlOf(file);
  EXPECT_NE(after, before);
  EXPECT_EQ(provider.requestImage(after.toString(), nullptr, {}).pixelColor(0, 0), QColor(Qt::blue));

  EXPECT_TRUE(test::await(CoverImageCacheManger::evictFile(file)));
  EXPECT_FALSE(test::await(CoverImageCacheManger::evictFile(file)));
}

}  // namespace
}  // namespace sorvella
