// The album page's cover opens full screen over the whole window; Space closes it again and
// does not reach the player, which stays paused. A cover far larger than the screen shows too;
// the wheel zooms it about the pointer, a drag pans it, a double click zooms by 2 and back, and
// only a single click closes it.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThread>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, TheAlbumCoverOpensFullScreenAndSpaceClosesItWithoutPlaying) {
  // The fixture embeds a red cover; the restored queue holds its track, paused.
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac"});
  session().seedQueue(ids, ids.front(), 0);
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("albums");
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();
  session().waitForMpris();
  const auto rows = session().queryCatalogue("SELECT album FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(rows.size(), 1);
  const QString album = rows.front().value(0).toString();

  session().clickAt(session().waitForControl(album, kLongWait, "push button"));
  // At rest: a click while the album page still slides in is not taken.
  const QRect cover = session().waitForControlAtRest("Album cover", "push button");
  session().clickAt(cover);

  // The cover fills the middle of the window: red where the page's own layout has none.
  const QRect window = session().windowGeometry();
  EXPECT_TRUE(DesktopSession::poll([&] {
    const QColor c = session().screenImage().pixelColor(window.center());
    return c.red() > 150 && c.green() < 80 && c.blue() < 80;
  })) << "the full-screen cover does not show";
  EXPECT_TRUE(session().controlShows("Cover"));
  session().screenshot("full-screen-cover");

  session().key("space");
  session().waitForControlGone("Cover");
  session().waitForControl("Album cover", kLongWait, "push button");
  // Space went to the cover, not to the player.
  EXPECT_NE(session().mprisProperty("PlaybackStatus").toString(), "Playing");
  EXPECT_EQ(session().quit(), 0);
}

// A track without a picture of its own, with `cover` as the cover.jpg beside it; the program on
// its album page.
QRect openAlbumPage(DesktopSession& session, const QImage& cover) {
  session.seedLibrary({"bare.flac"});
  EXPECT_TRUE(cover.save(QDir(session.libraryDir()).filePath("cover.jpg"), "JPG", 90));
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("albums");
  const QRect window = session.startWithWindow(settings);
  session.clickAt(session.waitForControl("Seeded Album", kLongWait, "push button"));
  return window;
}

bool near(const QColor& c, const QColor& wanted) {
  return std::abs(c.red() - wanted.red()) < 60 && std::abs(c.green() - wanted.green()) < 60 &&
         std::abs(c.blue() - wanted.blue()) < 60;
}

TEST_F(DesktopTest, ACoverJpgOfSixThousandPixelsShowsFullScreen) {
  // Over Qt's limit for one decoded image at its own size (6000 x 6000 x 4 bytes is 144 MB).
  QImage cover(6000, 6000, QImage::Format_RGB32);
  cover.fill(QColor(30, 170, 60));
  openAlbumPage(session(), cover);
  session().clickAt(session().waitForControlAtRest("Album cover", "push button"));
  const QRect page = session().waitForControl("Cover");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return near(session().screenImage().pixelColor(page.center()), QColor(30, 170, 60));
  })) << "the full-screen cover does not show";
  EXPECT_FALSE(session().controlShows("The cover cannot be shown."));
  session().screenshot("large-cover");
  session().key("Escape");
  session().waitForControlGone("Cover");
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(DesktopTest, TheMouseZoomsAndPansTheFullScreenCoverAndASingleClickClosesIt) {
  // Four quarters of four colours, so where the picture has moved shows on the screen.
  const QColor red(220, 30, 30), green(30, 200, 40), blue(30, 40, 220), yellow(230, 220, 30);
  QImage cover(1200, 1200, QImage::Format_RGB32);
  {
    QPainter p(&cover);
    p.fillRect(0, 0, 600, 600, red);
    p.fillRect(600, 0, 600, 600, green);
    p.fillRect(0, 600, 600, 600, blue);
    p.fillRect(600, 600, 600, 600, yellow);
  }
  openAlbumPage(session(), cover);
  session().clickAt(session().waitForControlAtRest("Album cover", "push button"));
  const QRect page = session().waitForControl("Cover");
  // The picture fits the page, centred: a square of the page's shorter side.
  const int side = std::min(page.width(), page.height());
  const QPoint centre = page.center();
  const auto at = [&](double dx, double dy) {
    return centre + QPoint(int(dx * side), int(dy * side));
  };
  const QPoint topLeft = at(-0.25, -0.25), bottomRight = at(0.125, 0.125);
  const auto shows = [&](const QPoint& where, const QColor& colour) {
    return DesktopSession::poll(
        [&] { return near(session().screenImage().pixelColor(where), colour); }, 10s);
  };
  const auto natural = [&] {
    return shows(topLeft, red) && shows(at(0.25, -0.25), green) && shows(at(-0.25, 0.25), blue) &&
           shows(at(0.25, 0.25), yellow);
  };
  ASSERT_TRUE(natural()) << "the cover does not show at its natural size";

  // Three notches up over the red quarter: about twice the size, the red quarter growing about
  // the pointer until it reaches past the middle.
  session().wheelAt(topLeft, -3);
  EXPECT_TRUE(shows(topLeft, red));
  EXPECT_TRUE(shows(bottomRight, red)) << "the wheel did not zoom about the pointer";
  session().screenshot("wheel-zoomed");

  // Dragged up and to the left, the picture follows: the yellow quarter comes under the point.
  session().drag(centre, at(-0.33, -0.33));
  EXPECT_TRUE(shows(bottomRight, yellow)) << "the drag did not pan the zoomed cover";
  session().screenshot("panned");

  // A double click goes back to the natural size, a second one zooms by 2 about the pointer;
  // neither closes the page.
  session().doubleClickAt(topLeft);
  // Past the double-click interval: a double click does not close the page.
  QThread::msleep(800);
  session().screenshot("reset");
  ASSERT_TRUE(session().controlShows("Cover")) << "a double click closed the cover";
  EXPECT_TRUE(natural()) << "the double click did not reset the zoom";
  // Past the double-click interval, so the next two clicks are a double click of their own.
  QThread::msleep(800);
  session().doubleClickAt(topLeft);
  EXPECT_TRUE(shows(bottomRight, red)) << "the double click did not zoom";
  EXPECT_TRUE(shows(topLeft, red));
  session().doubleClickAt(topLeft);
  EXPECT_TRUE(natural());
  EXPECT_TRUE(session().controlShows("Cover")) << "a double click closed the cover";

  session().clickAt(QRect(centre, QSize(1, 1)));
  session().waitForControlGone("Cover");
  session().waitForControl("Album cover", kLongWait, "push button");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
