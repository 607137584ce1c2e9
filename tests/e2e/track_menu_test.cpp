// The track action menu as a user opens it: a right press on a row of the tracks table, an
// entry chosen with the pointer, and what it did in the catalogue the program keeps.
#include <gtest/gtest.h>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

QString titleOf(DesktopSession& s, qint64 id) {
  const auto rows = s.queryCatalogue("SELECT title FROM tracks WHERE id = ?", {id});
  return rows.isEmpty() ? QString() : rows.front().value(0).toString();
}

TEST_F(DesktopTest, TheRowMenuQueuesTracksAndPutsThemInANewCollection) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "tagged_v24.mp3"});
  session().seedQueue({ids[0]}, ids[0], 0);
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();
  const QString second = titleOf(session(), ids[1]);
  ASSERT_FALSE(second.isEmpty());

  // "Play next" puts the row's track after the current one.
  session().clickAt(session().waitForControlContaining(second), 3);
  session().clickControl("Play next");
  session().waitForControlGone("Play next");
  const QString queued = encodeQueueTrackIds({ids[0], ids[1]});
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto rows =
        session().queryCatalogue("SELECT queue_track_ids FROM play_state_persistence");
    return !rows.isEmpty() && rows.front().value(0).toString() == queued;
  })) << "the queue did not get the track";

  // "Collections" → "Create new collection": a collection of the track, whose page opens.
  session().clickAt(session().waitForControlContaining(second), 3);
  session().hoverControl("Collections", "menu item");
  session().clickControl("Create new collection");
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto rows = session().queryCatalogue(
        "SELECT p.title, t.track_id FROM playlists p JOIN playlists_tracks t ON t.playlist_id = "
        "p.id");
    return rows.size() == 1 && rows.front().value(0).toString() == "Collection 1" &&
           rows.front().value(1).toLongLong() == ids[1];
  })) << "no collection was made of the track";
  // Its page: the collection's own controls, with the track in its list.
  session().waitForControl("Export m3u");
  session().waitForControlContaining(second);
  session().screenshot("new-collection");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
