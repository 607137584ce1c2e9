/*
 * Checks how cover files become image addresses and how those addresses are decoded again, within
 * a size limit for grids and a larger one for full screen. Most tests write a picture to a
 * temporary directory, turn its path into an address with urlOf or fullUrlOf, and decode that with
 * imageOf without any QML engine. One test goes through the asynchronous response that Qt Quick
 * uses, and the last follows a file through a rewrite and an eviction from the cache.
 */
#include "features/library/cover_image_provider.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <memory>

#include "providers/track_art.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

QString writeImage(const QString& path, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

struct SizeCase {
  QSize own;
  QSize sized;  // in grids and lists
  QSize full;   // full screen
};

class CoverImageProviderSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CoverImageProviderSizeTest, FitsWithinTheLimitKeepingTheAspectRatio) {
  test::TempDir dir;
  const QString file = writeImage(dir.filePath("c.png"), GetParam().own, Qt::red);
  const QUrl url = CoverImageProvider::urlOf(file);
  ASSERT_EQ(url.scheme(), "image");
  // Removing scheme and authority leaves "/" plus the id, and mid(1) drops the slash. The
  // full-screen check below passes the whole address instead, so imageOf has to accept both forms.
  const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
  const QImage image = CoverImageProvider::imageOf(id);
  EXPECT_EQ(image.size(), GetParam().sized);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
  const QImage full = CoverImageProvider::imageOf(CoverImageProvider::fullUrlOf(file).toString());
  EXPECT_EQ(full.size(), GetParam().full);
}

// The longer side is brought down to 1024, or 8192 for full screen, and smaller pictures are not
// enlarged. For 9000 x 300 the short side becomes 300 * 1024 / 9000 = 34.1, so 34, and 300 * 8192
// / 9000 = 273.07, so 273.
INSTANTIATE_TEST_SUITE_P(Sizes, CoverImageProviderSizeTest,
                         ::testing::Values(SizeCase{{300, 200}, {300, 200}, {300, 200}},
                                           SizeCase{{2000, 2000}, {1024, 1024}, {2000, 2000}},
                                           SizeCase{{3000, 1500}, {1024, 512}, {3000, 1500}},
                                           SizeCase{{500, 2000}, {256, 1024}, {500, 2000}},
                                           SizeCase{{1024, 1025}, {1023, 1024}, {1024, 1025}},
                                           SizeCase{{9000, 300}, {1024, 34}, {8192, 273}}));

// Calls the size calculation alone, so no 20000-pixel picture has to be built. For 1 x 5000 at
// 1024 the width would come to 0.2, yet it must stay 1, as a size with a zero side is an empty
// image.
TEST(CoverImageProvider, LargePicturesFitWithinEachLimit) {
  struct Case {
    QSize own;
    int side;
    QSize fitted;
  };
  for (const Case& c :
       {Case{{20000, 20000}, 8192, {8192, 8192}}, Case{{20000, 10000}, 8192, {8192, 4096}},
        Case{{3000, 1500}, 1024, {1024, 512}}, Case{{1, 5000}, 1024, {1, 1024}},
        Case{{8192, 100}, 8192, {8192, 100}}}) {
    EXPECT_EQ(CoverImageProvider::fittedSize(c.own, c.side), c.fitted)
        << c.own.width() << "x" << c.own.height();
  }
}

// A side of 2000 halves nothing evenly but scales 3000 x 1500 by two thirds to 2000 x 1000. A side
// of 100 is raised to 1024, giving 1024 x 512. For 0, -5 and 20000 the limit is 8192, which the
// picture already fits, so it keeps its own size.
TEST(CoverImageProvider, TheFullScreenDecodeFitsTheSideItIsAskedForWithinTheLimits) {
  test::TempDir dir;
  const QString file = writeImage(dir.filePath("c.png"), {3000, 1500}, Qt::red);
  struct Case {
    int side;
    QSize full;
  };
  // Never below the grids' 1024 nor above 8192; no side asked for is the largest.
  for (const Case& c : {Case{2000, {2000, 1000}}, Case{100, {1024, 512}}, Case{0, {3000, 1500}},
                        Case{-5, {3000, 1500}}, Case{20000, {3000, 1500}}}) {
    EXPECT_EQ(
        CoverImageProvider::imageOf(CoverImageProvider::fullUrlOf(file, c.side).toString()).size(),
        c.full)
        << c.side;
  }
}

TEST(CoverImageProvider, APictureOverQtsImageLimitShowsFullScreenToo) {
  test::TempDir dir;
  // 6000 x 6000 at 4 bytes a pixel is 144 MB, over the 128 MB Qt decodes in one image.
  const QString file = dir.filePath("cover.jpg");
  {
    // Qt's limit applies when a file is read, not to an image built in memory. The block frees
    // these 144 MB before the decoding starts.
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(QColor(30, 170, 60));
    ASSERT_TRUE(big.save(file, "JPG", 50));
  }
  // As the view asks for it on a 1400-pixel screen: twice the screen's longest side.
  const QImage screen =
      CoverImageProvider::imageOf(CoverImageProvider::fullUrlOf(file, 2800).toString());
  EXPECT_EQ(screen.size(), QSize(2800, 2800));
  // Asked for more than can be decoded, it comes smaller rather than not at all.
  const QImage largest =
      CoverImageProvider::imageOf(CoverImageProvider::fullUrlOf(file).toString());
  ASSERT_FALSE(largest.isNull());
  EXPECT_EQ(largest.width(), largest.height());
  EXPECT_GE(largest.width(), CoverImageProvider::maxSide);
  EXPECT_LT(largest.width(), 6000);
  // JPEG at quality 50 is lossy, so green may lie anywhere from 151 to 189.
  EXPECT_LT(std::abs(largest.pixelColor(10, 10).green() - 170), 20);
}

TEST(CoverImageProvider, WhatCannotBeDecodedIsAnErrorOfTheRequest) {
  test::TempDir dir;
  const QString page = dir.writeFile("c.jpg", "<html>captive portal</html>");
  for (const QUrl& url : {CoverImageProvider::urlOf(page), CoverImageProvider::fullUrlOf(page)}) {
    // The decode is over before anyone listens (the provider waits for its pool as it goes),
    // as when a decode beats the loader to its connection: the answer must still arrive.
    auto provider = std::make_unique<CoverImageProvider>();
    std::unique_ptr<QQuickImageResponse> response(
        provider->requestImageResponse(url.toString(), {}));
    provider.reset();
    bool finished = false;
    // Connected after the provider is gone, so a finished signal sent straight from the decode
    // would already be lost.
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    test::waitUntil([&] { return finished; });
    EXPECT_FALSE(response->errorString().isEmpty());
  }
}

TEST(CoverImageProvider, AddressesRoundTripAnyPathAndRejectOthers) {
  // In a plain address ? would start the query, # the fragment and % an escape. The files need not
  // exist, as just the path is compared.
  for (const QString path : {"/tmp/a b/ü?#%.jpg", "/x/y.png", "/日本/カバー.jpg"}) {
    const QUrl url = CoverImageProvider::urlOf(path);
    EXPECT_EQ(CoverImageProvider::fileOf(url.toString()), path) << path.toStdString();
  }
  EXPECT_TRUE(CoverImageProvider::urlOf("").isEmpty());
  EXPECT_TRUE(CoverImageProvider::fileOf("not*base64!").isEmpty());
  EXPECT_TRUE(CoverImageProvider::imageOf("not*base64!").isNull());
  EXPECT_TRUE(CoverImageProvider::imageOf(CoverImageProvider::urlOf("/no/such/file.jpg").toString())
                  .isNull());
}

TEST(CoverImageProvider, ARewrittenFileIsANewImageAndEvictionDropsTheDecodedOne) {
  test::TempDir dir;
  const QString file = writeImage(dir.filePath("c.png"), {40, 40}, Qt::red);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // An old modification time makes sure the rewrite below gets a different one, however coarse
    // the file system's clock is.
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime);
  }
  const QUrl before = CoverImageProvider::urlOf(file);
  EXPECT_EQ(CoverImageProvider::imageOf(before.toString()).pixelColor(0, 0), QColor(Qt::red));

  writeImage(file, {40, 40}, Qt::blue);
  const QUrl after = CoverImageProvider::urlOf(file);
  EXPECT_NE(after, before);
  EXPECT_EQ(CoverImageProvider::imageOf(after.toString()).pixelColor(0, 0), QColor(Qt::blue));

  // The first eviction finds a decoded image and reports true; the second has nothing left to drop
  // and reports false.
  EXPECT_TRUE(test::await(CoverImageCacheManger::evictFile(file)));
  EXPECT_FALSE(test::await(CoverImageCacheManger::evictFile(file)));
}

}  // namespace
}  // namespace sorvella
