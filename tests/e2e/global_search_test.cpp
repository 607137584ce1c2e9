// The search screen as a user opens it (Ctrl+F) and types into it (real key presses): the
// matching albums, artists
// and tracks show in their sections, a space stays in the field, an artist opens its albums,
// and a click on a track result makes the play queue that one track, which reaches the sound
// server.
#include <gtest/gtest.h>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, TypedTextFindsAlbumsArtistsAndTracksAndATrackResultPlaysAlone) {
  const std::vector<qint64> ids =
      session().seedLibrary({"tagged.flac", "bare.flac", session().toneFile(20)});
  session().start();
  session().waitForWindow();
  // "Find" opens the search page with its field focused (the section itself is not restored).
  session().key("ctrl+f");
  session().waitForControl("Search", kLongWait, "text");

  // Seeded rows are all of "Seeded Album" by "Seeded Artist"; no title holds "seeded".
  session().type("seeded");
  session().waitForControl("Seeded Album");
  session().waitForControl("Seeded Artist");
  EXPECT_FALSE(session().controlShows("02 bare"));
  session().screenshot("seeded");

  // An artist result opens the grid of that artist's albums above the results.
  session().clickControl("Seeded Artist");
  session().waitForControl("Back");
  session().waitForControl("Seeded Album");
  session().screenshot("artist");
  session().clickControl("Back");
  session().waitForControlGone("Back");

  // A space typed into the field is part of the search text.
  session().clickControl("Search", 1, "text");
  session().key("ctrl+a");
  session().type("03 tone");
  const QRect result = session().waitForControl("03 tone-20s");
  session().waitForControlGone("Seeded Album");
  EXPECT_FALSE(session().controlShows("No matches found."));
  session().screenshot("tone");

  const auto recording = session().recordSink();
  session().clickAt(result);
  const QString alone = QString::number(ids[2]);
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto rows =
        session().queryCatalogue("SELECT queue_track_ids FROM play_state_persistence");
    return !rows.isEmpty() && rows.front().value(0).toString() == alone;
  })) << "the queue is not the one track";
  EXPECT_TRUE(recording->heard()) << session().sinkInputs().toStdString();
  EXPECT_TRUE(DesktopSession::poll([&] {
    return session().mprisProperty("Metadata").toMap().value("xesam:title") == "03 tone-20s";
  }));

  // Text that matches nothing says so.
  session().clickControl("Search", 1, "text");
  session().key("ctrl+a");
  session().type("zzz");
  session().waitForControl("No matches found.");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
