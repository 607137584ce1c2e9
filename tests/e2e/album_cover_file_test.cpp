// A cover.jpg beside the files is the album's cover in the running album grid, for files that
// carry no picture of their own.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, TheAlbumGridShowsTheCoverJpgBesideTheFiles) {
  const std::vector<qint64> ids = session().seedLibrary({"bare.flac"});
  QImage cover(64, 64, QImage::Format_RGB32);
  cover.fill(QColor(20, 40, 220));
  ASSERT_TRUE(cover.save(QDir(session().libraryDir()).filePath("cover.jpg"), "JPG"));
  session().startOnSection(QStringLiteral("albums"));
  const auto rows = session().queryCatalogue("SELECT album FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(rows.size(), 1);
  const QString album = rows.front().value(0).toString();

  const QRect tile = session().waitForControl(album, kLongWait, "push button");
  EXPECT_TRUE(DesktopSession::poll([&] {
    const QColor c = session().screenImage().pixelColor(tile.center());
    return c.blue() > 170 && c.red() < 90 && c.green() < 100;
  })) << "the tile does not show the blue cover.jpg";
  session().screenshot("grid");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
