// The album page's cover opens full screen over the whole window; Space closes it again and
// does not reach the player, which stays paused.
#include <gtest/gtest.h>

#include <QColor>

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
  const QRect cover = session().waitForControl("Album cover", kLongWait, "push button");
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

}  // namespace
}  // namespace sorvella::e2e
