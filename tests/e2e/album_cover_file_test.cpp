// A cover.jpg beside the files is the album's cover in the running album grid, for files that
// carry no picture of their own: on the first screen, and on the rows the grid is scrolled to.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "platform/persistence/connection.h"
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

// Forty albums, each in a folder of its own with a cover of its own hue: once the grid is
// scrolled to its end, the tiles there show their own covers too, and a tile scrolled past and
// back shows its cover again.
TEST_F(DesktopTest, TheAlbumGridShowsTheCoversOfTheRowsItIsScrolledTo) {
  constexpr int count = 40;
  const std::vector<qint64> ids = session().seedLibrary(QStringList(count, "bare.flac"));
  const auto hueOf = [](int n) { return (n * 9) % 360; };
  session().writeCatalogue([&](platform::Connection& c) {
    for (int i = 0; i < count; ++i) {
      const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QChar('0'));
      const QString folder = QDir(session().libraryDir()).filePath("Album " + n);
      ASSERT_TRUE(QDir().mkpath(folder));
      QString from;
      c.query(QStringLiteral("SELECT path FROM tracks WHERE id = ?"),
              std::vector<platform::SqlValue>{platform::SqlValue(ids[i])},
              [&](const platform::Statement& s) { from = s.textAt(0); });
      const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
      ASSERT_TRUE(QFile::rename(from, to)) << from.toStdString();
      QImage cover(64, 64, QImage::Format_RGB32);
      cover.fill(QColor::fromHsv(hueOf(i + 1), 230, 220));
      ASSERT_TRUE(cover.save(QDir(folder).filePath("cover.jpg"), "JPG"));
      c.execute(QStringLiteral("UPDATE tracks SET path = ?, album = ?, artist = ? WHERE id = ?"),
                {platform::SqlValue(to), platform::SqlValue("Album " + n),
                 platform::SqlValue("Artist " + n), platform::SqlValue(ids[i])});
    }
  });
  session().startOnSection(QStringLiteral("albums"));
  const QRect first = session().waitForControl("Album 01", kLongWait, "push button");
  const QRect window = session().windowGeometry();
  const QRegularExpression title("^Album (\\d\\d)$");
  // The hue a tile shows at its centre once its cover is there.
  const auto showsItsCover = [&](const AccessibleControl& tile) {
    const int n = title.match(tile.name).captured(1).toInt();
    const QColor c = session().screenImage().pixelColor(tile.extents.center()).toHsv();
    const int off = std::abs(c.hsvHue() - hueOf(n));
    return c.hsvSaturation() > 150 && std::min(off, 360 - off) < 12;
  };
  // The tile lowest on screen whose cover lies whole inside the window.
  const auto lowestTile = [&] {
    AccessibleControl lowest;
    for (const AccessibleControl& c :
         session().controls([&](const QString& name) { return title.match(name).hasMatch(); })) {
      if (c.role == "push button" && window.contains(c.extents) &&
          (lowest.name.isEmpty() || c.extents.top() > lowest.extents.top()))
        lowest = c;
    }
    return lowest;
  };

  session().wheelAt(first.center(), 40);
  // Off the covers, so that no hover overlay darkens the one looked at.
  session().movePointer(window.topLeft() + QPoint(4, window.height() / 2));
  session().settledScreenImage();
  const AccessibleControl far = lowestTile();
  ASSERT_FALSE(far.name.isEmpty()) << "no tile on screen after scrolling";
  ASSERT_NE(far.name, "Album 01") << "the grid did not scroll";
  EXPECT_TRUE(DesktopSession::poll([&] { return showsItsCover(far); }))
      << far.name.toStdString() << " does not show its own cover";
  session().screenshot("scrolled");

  session().wheelAt(window.center(), -40);
  session().movePointer(window.topLeft() + QPoint(4, window.height() / 2));
  session().settledScreenImage();
  const QRect back = session().waitForControl("Album 01", kLongWait, "push button");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return showsItsCover({"Album 01", "push button", back});
  })) << "Album 01 does not show its cover again";
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
