// The queue page as a user works it: opened from the player bar, a tapped row plays on the
// sound server, Space pauses and resumes, a row swiped away leaves the stored queue, "Clear
// Queue" leaves "Nothing Playing" with the page still open, and Escape closes it.
#include <gtest/gtest.h>
#include <QVariant>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class NowPlayingTest : public DesktopTest {
 protected:
  QString title() {
    return session().mprisProperty("Metadata").toMap().value("xesam:title").toString();
  }
  QString status() { return session().mprisProperty("PlaybackStatus").toString(); }
  QList<qint64> storedQueue() {
    const auto rows =
        session().queryCatalogue("SELECT queue_track_ids FROM play_state_persistence");
    if (rows.isEmpty() || rows.front().value(0).isNull()) return {};
    return decodeQueueTrackIds(rows.front().value(0).toString());
  }
  // Swipes the page's row `name` away, from its end towards its start (clear of the drag
  // handle at the very end).
  void swipeAway(const QString& name) {
    const QRect row = session().waitForControl(name);
    session().drag({row.right() - 60, row.center().y()}, {row.left() + 10, row.center().y()});
    session().waitForControlGone(name);
  }
};

TEST_F(NowPlayingTest, TheQueuePagePlaysRemovesClearsAndCloses) {
  const QString tone = session().toneFile(40);
  const std::vector<qint64> ids = session().seedLibrary({tone, tone, tone});
  session().seedQueue(ids, ids[0], 0);
  session().startOnSection("artists");
  session().waitForMpris();
  ASSERT_TRUE(DesktopSession::poll([&] { return title() == "01 tone-40s"; }))
      << "the queue was not restored";

  // The bar opens the page where it holds no control: above the title, in the text column.
  const QRect bar = session().waitForControl("Now Playing", kLongWait, "push button");
  const QRect titleLink = session().waitForControl("01 tone-40s");
  session().click(titleLink.center().x(), bar.top() + 4);
  session().waitForControl("Clear Queue");
  for (const char* row : {"02 tone-40s", "03 tone-40s"}) session().waitForControl(row);
  session().screenshot("opened");

  const auto recording = session().recordSink();
  session().clickControl("02 tone-40s");
  EXPECT_TRUE(DesktopSession::poll([&] { return title() == "02 tone-40s"; }));
  EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Playing"; }));
  EXPECT_TRUE(recording->heard()) << session().sinkInputs().toStdString();

  session().key("space");
  EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Paused"; }));
  session().key("space");
  EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Playing"; }));

  swipeAway("03 tone-40s");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return storedQueue() == QList<qint64>{ids[0], ids[1]};
  })) << "the swiped row stayed in the stored queue";
  EXPECT_EQ(title(), "02 tone-40s") << "removing another entry changed the current track";
  session().screenshot("swiped");

  session().clickControl("Clear Queue");
  session().waitForControl("Nothing Playing");
  session().waitForControlGone("02 tone-40s");
  EXPECT_TRUE(DesktopSession::poll([&] { return storedQueue().isEmpty(); }));
  EXPECT_TRUE(session().controlShows("Clear Queue")) << "the page closed";
  session().screenshot("cleared");

  session().key("Escape");
  session().waitForControlGone("Clear Queue");
  EXPECT_EQ(session().quit(), 0);
}

// A queue emptied by swiping away its rows while it plays, the playing one last, is an empty
// queue as "Clear Queue" leaves it: "Play next" fills it without starting to play.
TEST_F(NowPlayingTest, AQueueSwipedEmptyWhilePlayingTakesPlayNextWithoutPlaying) {
  const QString tone = session().toneFile(40);
  const std::vector<qint64> ids = session().seedLibrary({tone, tone, tone});
  session().seedQueue({ids[0], ids[1]}, ids[0], 0);
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();
  session().waitForMpris();
  ASSERT_TRUE(DesktopSession::poll([&] { return title() == "01 tone-40s"; }))
      << "the queue was not restored";

  // The queue page, opened from the bar above the title, and the first row played.
  const QRect bar = session().waitForControl("Now Playing", kLongWait, "push button");
  const QRect titleLink = session().waitForControl("01 tone-40s");
  session().click(titleLink.center().x(), bar.top() + 4);
  session().waitForControl("Clear Queue");
  session().clickControl("02 tone-40s");
  ASSERT_TRUE(DesktopSession::poll([&] { return status() == "Playing"; }));

  // The entry that does not play first, then the one that plays.
  swipeAway("01 tone-40s");
  ASSERT_EQ(status(), "Playing");
  swipeAway("02 tone-40s");
  EXPECT_TRUE(DesktopSession::poll([&] { return storedQueue().isEmpty(); }));
  session().waitForControl("Nothing Playing");
  EXPECT_TRUE(DesktopSession::poll([&] { return status() != "Playing"; }))
      << "still playing with an empty queue";
  session().screenshot("swiped-empty");
  session().key("Escape");
  session().waitForControlGone("Clear Queue");

  const auto recording = session().recordSink();
  session().clickAt(session().waitForControlContaining("03 tone-40s"), 3);
  session().clickControl("Play next");
  session().waitForControlGone("Play next");
  EXPECT_TRUE(DesktopSession::poll([&] { return storedQueue() == QList<qint64>{ids[2]}; }))
      << "the queue did not take the track";
  EXPECT_TRUE(DesktopSession::poll([&] { return title() == "03 tone-40s"; }));
  EXPECT_FALSE(recording->heard(3s)) << "the inserted track started playing";
  EXPECT_NE(status(), "Playing");
  session().waitForControl("Play", kLongWait, "push button");
  session().screenshot("inserted");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
