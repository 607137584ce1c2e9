// The albums section as a user goes through it: the grid shows the album's cover, a click on
// the tile opens its album page, "Play" plays the album on the sound server, back returns; the
// player bar's title and the tile menu's "Go to album" open the page too.
#include <gtest/gtest.h>

#include <QColor>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, AnAlbumTileOpensItsPageWhosePlayButtonPlaysTheAlbum) {
  // The fixture embeds a red cover.
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac"});
  session().startOnSection(QStringLiteral("albums"));
  const auto rows =
      session().queryCatalogue("SELECT album, title FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(rows.size(), 1);
  const QString album = rows.front().value(0).toString();
  const QString title = rows.front().value(1).toString();
  ASSERT_FALSE(album.isEmpty());

  // The tile's cover shows the embedded picture.
  const QRect tile = session().waitForControl(album, kLongWait, "push button");
  EXPECT_TRUE(DesktopSession::poll([&] {
    const QColor c = session().screenImage().pixelColor(tile.center());
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
  })) << "the tile does not show the red cover";
  session().screenshot("grid");

  // A click on the cover opens the album page.
  session().clickAt(tile);
  session().waitForControl("Edit tags");
  session().screenshot("album-page");

  // "Play" queues the album and plays it.
  session().clickControl("Play", 1, "push button");
  const QString queued = encodeQueueTrackIds({ids[0]});
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto state =
        session().queryCatalogue("SELECT queue_track_ids FROM play_state_persistence");
    return !state.isEmpty() && state.front().value(0).toString() == queued;
  })) << "the album did not reach the queue";
  EXPECT_TRUE(session().soundReachesSink()) << "nothing reached test_sink; sink inputs:\n"
                                            << session().sinkInputs().toStdString();

  // Back returns to the grid.
  session().clickControl("Back");
  session().waitForControlGone("Edit tags");
  session().waitForControl(album, kLongWait, "push button");

  // The player bar's title opens the album page of the playing track, and so does the
  // tile menu's "Go to album".
  session().clickControl(title, 1, "link");
  session().waitForControl("Edit tags");
  session().clickControl("Back");
  session().waitForControlGone("Edit tags");
  session().hoverControl(album, "push button");
  session().clickControl("More");
  session().clickControl("Go to album");
  session().waitForControl("Edit tags");
  EXPECT_EQ(session().quit(), 0);
}

// The mouse's back button (X button 8) pops a pushed page wherever the pointer is, also over a
// page's list or grid, which take the pointer's presses for themselves.
TEST_F(DesktopTest, TheMouseBackButtonPopsAPageAlsoOverItsListOrGrid) {
  const std::vector<qint64> ids = session().seedLibrary({"bare.flac"});
  session().startOnSection(QStringLiteral("albums"));
  const QString title = session()
                            .queryCatalogue("SELECT title FROM tracks WHERE id = ?", {ids[0]})
                            .front()
                            .value(0)
                            .toString();
  struct Case {
    const char* name;
    // Opens the page and returns where the back button is pressed on it.
    std::function<QRect()> open;
    const char* gone;  // a control of the pushed page
  };
  const std::vector<Case> cases{
      {"album page over its track list",
       [&] {
         session().clickAt(session().waitForControl("Seeded Album", kLongWait, "push button"));
         session().waitForControl("Edit tags");
         return session().waitForControlContaining(title);
       },
       "Edit tags"},
      {"artist's albums over their grid",
       [&] {
         session().clickControl("Artists", 1, "push button");
         session().clickControl("Seeded Artist");
         session().waitForControl("Back", kLongWait, "push button");
         return session().waitForControl("Seeded Album", kLongWait, "push button");
       },
       "Back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect where = c.open();
    session().screenshot(QString::fromLatin1(c.name).replace(' ', '-').replace("'", ""));
    session().clickAt(where, 8);
    session().waitForControlGone(c.gone, 15s);
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
