// A queue restored in the middle of a track, played and paused with the player bar's button as a
// user does, the pointer resting on it between the clicks: each pause stops where the sound had
// got to, at once, and the next start comes back there.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QVariant>

#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class RestoredPositionTest : public DesktopTest {
 protected:
  QString status() { return session().mprisProperty("PlaybackStatus").toString(); }
  double positionSeconds() { return session().mprisProperty("Position").toLongLong() / 1e6; }
  qint64 storedPosition() {
    const auto rows =
        session().queryCatalogue("SELECT current_track_position FROM play_state_persistence");
    return rows.isEmpty() ? -1 : rows.front().value(0).toLongLong();
  }
  // Rests the pointer where it is (the button's tooltip comes up meanwhile).
  static void rest(std::chrono::milliseconds how) {
    DesktopSession::poll([] { return false; }, how);
  }
};

TEST_F(RestoredPositionTest, EachPauseOfARestoredTrackStopsWhereItPlayed) {
  const QString tone = session().toneFile(120);
  const std::vector<qint64> ids = session().seedLibrary({tone});
  session().writeCatalogue([](platform::Connection& c) {
    c.execute(QStringLiteral("UPDATE tracks SET duration = 120.0"));
  });
  session().seedQueue(ids, ids[0], 48);
  session().startOnSection("artists");
  session().waitForMpris();
  ASSERT_TRUE(DesktopSession::poll([&] { return session().mprisProperty("CanPlay").toBool(); }))
      << "no restored queue";
  ASSERT_TRUE(DesktopSession::poll([&] { return qint64(positionSeconds()) == 48; }))
      << "restored at " << positionSeconds();

  double expected = 48;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    session().clickControl("Play", 1, "push button");
    ASSERT_TRUE(DesktopSession::poll([&] { return status() == "Playing"; }, 5s));
    rest(2500ms);
    QElapsedTimer sincePause;
    sincePause.start();
    session().clickControl("Pause", 1, "push button");
    // A pause takes effect at once, not after the sound has played on.
    EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Paused"; }, 3s))
        << "still " << status().toStdString() << " after " << sincePause.elapsed() << " ms";
    const double paused = positionSeconds();
    // The sound server may take a second to start the stream after "Playing" is reported.
    EXPECT_GE(paused, expected + 0.5);
    EXPECT_LE(paused, expected + 6)
        << "the pause came " << paused - expected << " s after the play";
    // Resting on the button again while paused moves nothing.
    rest(2500ms);
    EXPECT_NEAR(positionSeconds(), paused, 0.5);
    EXPECT_TRUE(DesktopSession::poll([&] { return storedPosition() == qint64(paused); }, 5s))
        << "stored " << storedPosition() << ", paused at " << paused;
    expected = paused;
  }
  session().screenshot("paused");
  const qint64 kept = storedPosition();
  EXPECT_EQ(session().quit(), 0);

  session().start();
  session().waitForWindow();
  session().waitForMpris();
  EXPECT_TRUE(DesktopSession::poll([&] { return qint64(positionSeconds()) == kept; }))
      << "restored at " << positionSeconds() << ", stored " << kept;
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
