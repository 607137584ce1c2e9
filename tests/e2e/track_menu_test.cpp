// The track action menu as a user opens it: a right press on a row of the tracks table, an
// entry chosen with the pointer, and what it did in the catalogue the program keeps.
#include <gtest/gtest.h>

#include "db/playlists_store.h"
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

// The "Collections" entry of that name as the open submenu shows it.
std::optional<AccessibleControl> collectionEntry(DesktopSession& s, const QString& title) {
  for (const AccessibleControl& c : s.controls([&](const QString& n) { return n == title; })) {
    if (c.role == "menu item") return c;
  }
  return std::nullopt;
}

qint64 membershipRows(DesktopSession& s) {
  const auto rows = s.queryCatalogue("SELECT COUNT(*) FROM playlists_tracks");
  return rows.isEmpty() ? -1 : rows.front().value(0).toLongLong();
}

TEST_F(DesktopTest, AnAlbumTakenOutOfACollectionIsUnmarkedAtOnceAndGoesBackInOnce) {
  // An album of three tracks, two of them in "Collection 1" beside a track of another album.
  const std::vector<qint64> ids =
      session().seedLibrary({"tagged.flac", "tagged.flac", "tagged.flac", "bare.flac"});
  session().writeCatalogue([&](platform::Connection& c) {
    c.execute("UPDATE tracks SET album = 'Elsewhere' WHERE id = ?", {platform::SqlValue(ids[3])});
    const qint64 id = db::insertPlaylist(c, QStringLiteral("Collection 1"));
    db::replacePlaylistTracks(c, id, {ids[3], ids[0], ids[1]});
  });
  session().startOnSection(QStringLiteral("albums"));
  const auto album = session().queryCatalogue("SELECT album FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(album.size(), 1);
  const QString albumTitle = album.front().value(0).toString();

  const auto openCollections = [&] {
    session().hoverControl(albumTitle, "push button");
    session().clickControl("More");
    session().hoverControl("Collections", "menu item");
    session().waitForControl("Create new collection");
    session().waitForControl("Collection 1", kLongWait, "menu item");
  };

  // Marked: the collection holds two of the album's tracks. Choosing it takes them out.
  openCollections();
  ASSERT_TRUE(collectionEntry(session(), "Collection 1").value_or(AccessibleControl{}).checked)
      << "the collection holding the album is not marked";
  session().clickControl("Collection 1", 1, "menu item");
  session().waitForControlGone("Create new collection");
  ASSERT_TRUE(DesktopSession::poll([&] { return membershipRows(session()) == 1; }))
      << "the album's tracks were not taken out";

  // Reopened at once, the mark is gone; choosing the entry now puts the whole album in, once.
  openCollections();
  EXPECT_FALSE(collectionEntry(session(), "Collection 1").value_or(AccessibleControl{}).checked)
      << "the menu still marks the collection it was just taken out of";
  session().screenshot("unmarked");
  session().clickControl("Collection 1", 1, "menu item");
  session().waitForControlGone("Create new collection");
  EXPECT_TRUE(DesktopSession::poll([&] { return membershipRows(session()) == 4; }))
      << "rows in playlists_tracks: " << membershipRows(session());
  const auto members =
      session().queryCatalogue("SELECT track_id FROM playlists_tracks ORDER BY sort_order");
  QList<qint64> stored;
  for (const QVariantList& row : members) stored << row.value(0).toLongLong();
  EXPECT_EQ(stored, QList<qint64>({ids[3], ids[0], ids[1], ids[2]}));

  // And marked again.
  openCollections();
  EXPECT_TRUE(collectionEntry(session(), "Collection 1").value_or(AccessibleControl{}).checked);
  session().key("Escape");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
