// The queue page as a user works it: opened from the player bar, a tapped row plays on the
// sound server, Space pauses and resumes, a row swiped away leaves the stored queue, "Clear
// Queue" leaves "Nothing Playing" with the page still open, and Escape closes it.
#include <gtest/gtest.h>
#include <QVariant>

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

  // Swiped from the end towards the start (clear of the drag handle at the very end).
  const QRect third = session().waitForControl("03 tone-40s");
  session().drag({third.right() - 60, third.center().y()}, {third.left() + 10, third.center().y()});
  session().waitForControlGone("03 tone-40s");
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

}  // namespace
}  // namespace sorvella::e2e
