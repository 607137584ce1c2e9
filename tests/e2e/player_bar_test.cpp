// The player bar worked with the real pointer: play and pause, next and previous, a click and a
// drag on the seek bar, the volume slider, shuffle and repeat; then a restart, which brings the
// queue back where it stood while the player starts with its defaults again (shuffle and repeat
// off, full volume): of the player only the queue, its current track and the position are stored.
#include <gtest/gtest.h>
#include <QVariant>
#include <cmath>

#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class PlayerBarTest : public DesktopTest {
 protected:
  QString title() {
    return session().mprisProperty("Metadata").toMap().value("xesam:title").toString();
  }
  QString status() { return session().mprisProperty("PlaybackStatus").toString(); }
  double positionSeconds() { return session().mprisProperty("Position").toLongLong() / 1e6; }
  QVariant stored(const QString& column) {
    const auto rows = session().queryCatalogue("SELECT " + column + " FROM play_state_persistence");
    return rows.isEmpty() ? QVariant() : rows.front().value(0);
  }
  // Waits until MPRIS names `expected` as the current track.
  bool currentIs(const QString& expected) {
    return DesktopSession::poll([&] { return title() == expected; });
  }
  // Clicks the transport button `name` of the bar.
  void press(const QString& name) { session().clickControl(name, 1, "push button"); }
  // Clicks a slider at `fraction` of its length.
  void clickSliderAt(const QString& name, double fraction) {
    const QRect slider = session().waitForControl(name, kLongWait, "slider");
    session().click(slider.left() + int(slider.width() * fraction), slider.center().y());
  }
};

TEST_F(PlayerBarTest, TheBarSteersThePlayerAndARestartKeepsOnlyTheQueue) {
  const QString tone = session().toneFile(40);
  const std::vector<qint64> ids = session().seedLibrary({tone, tone, tone});
  // The catalogue knows each track's length, as a scan writes it: the restore below relies on it.
  session().writeCatalogue([](platform::Connection& c) {
    c.execute(QStringLiteral("UPDATE tracks SET duration = 40.0"));
  });
  session().seedQueue(ids, ids[0], 0);
  // The artists list has no button of its own named as the bar's are.
  session().startOnSection("artists");
  session().waitForMpris();
  ASSERT_TRUE(currentIs("01 tone-40s")) << "the queue was not restored";
  EXPECT_EQ(status(), "Paused");

  const auto recording = session().recordSink();
  press("Play");
  EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Playing"; }));
  EXPECT_TRUE(recording->heard()) << session().sinkInputs().toStdString();
  session().waitForControl("Pause", kLongWait, "push button");
  session().screenshot("playing");

  press("Pause");
  EXPECT_TRUE(DesktopSession::poll([&] { return status() == "Paused"; }));
  session().waitForControl("Play", kLongWait, "push button");

  press("Next");
  EXPECT_TRUE(currentIs("02 tone-40s"));
  EXPECT_TRUE(DesktopSession::poll([&] { return stored("current_track_id") == ids[1]; }));
  press("Previous");
  EXPECT_TRUE(currentIs("01 tone-40s"));

  // Three quarters along the seek bar of a 40-second track: 30 seconds, give or take what the
  // slider's ends take.
  clickSliderAt("Seek", 0.75);
  EXPECT_TRUE(DesktopSession::poll([&] {
    const double p = positionSeconds();
    return p >= 28 && p <= 32;
  })) << "the position is "
      << positionSeconds();
  EXPECT_TRUE(DesktopSession::poll([&] {
    const qint64 p = stored("current_track_position").toLongLong();
    return p >= 28 && p <= 32;
  }));
  EXPECT_EQ(status(), "Paused") << "a seek should not start playback";
  // A drag back to a quarter seeks once it is let go: 10 seconds.
  const QRect seek = session().waitForControl("Seek", kLongWait, "slider");
  const auto along = [&](double f) {
    return QPoint(seek.left() + int(seek.width() * f), seek.center().y());
  };
  session().drag(along(0.75), along(0.25));
  EXPECT_TRUE(DesktopSession::poll([&] {
    const double p = positionSeconds();
    return p >= 8 && p <= 12;
  })) << "the position is "
      << positionSeconds();

  // The volume button shows the slider; a click at its first quarter sets a quarter.
  press("Volume");
  clickSliderAt("Volume", 0.25);
  EXPECT_TRUE(DesktopSession::poll([&] {
    const double v = session().mprisProperty("Volume").toDouble();
    return v > 0.15 && v < 0.35;
  })) << "the volume is "
      << session().mprisProperty("Volume").toDouble();

  press("Shuffle");
  EXPECT_TRUE(DesktopSession::poll([&] { return session().mprisProperty("Shuffle").toBool(); }));
  press("Repeat");
  EXPECT_TRUE(DesktopSession::poll(
      [&] { return session().mprisProperty("LoopStatus").toString() == "Track"; }));
  press("Repeat");
  EXPECT_TRUE(DesktopSession::poll(
      [&] { return session().mprisProperty("LoopStatus").toString() == "Playlist"; }));
  session().screenshot("changed");
  const qint64 position = stored("current_track_position").toLongLong();
  EXPECT_EQ(session().quit(), 0);

  session().start();
  session().waitForWindow();
  session().waitForMpris();
  ASSERT_TRUE(currentIs("01 tone-40s"));
  EXPECT_TRUE(DesktopSession::poll([&] { return qint64(positionSeconds()) == position; }))
      << "restored at " << positionSeconds() << " s, stored " << position;
  EXPECT_EQ(status(), "Paused");
  EXPECT_FALSE(session().mprisProperty("Shuffle").toBool());
  EXPECT_EQ(session().mprisProperty("LoopStatus").toString(), "None");
  EXPECT_DOUBLE_EQ(session().mprisProperty("Volume").toDouble(), 1.0);
  session().screenshot("restarted");
  EXPECT_EQ(session().quit(), 0);
}

// The volume slider's value is the share of the full level that reaches the sound server.
TEST_F(PlayerBarTest, TheVolumeShownIsTheShareOfTheFullLevelThatIsHeard) {
  const QString tone = session().toneFile(60);
  const std::vector<qint64> ids = session().seedLibrary({tone});
  session().seedQueue(ids, ids[0], 0);
  session().startOnSection("artists");
  session().waitForMpris();
  ASSERT_TRUE(currentIs("01 tone-60s")) << "the queue was not restored";

  const auto recording = session().recordSink();
  press("Play");
  ASSERT_TRUE(recording->heard()) << session().sinkInputs().toStdString();
  const double full = recording->peakLevel(1500ms, 1000ms);
  ASSERT_GT(full, 0.1) << "the tone is too quiet to compare";

  press("Volume");
  const QRect slider = session().waitForControl("Volume", kLongWait, "slider");
  for (const double fraction : {0.5, 0.25, 0.75}) {
    SCOPED_TRACE(fraction);
    session().click(slider.left() + int(slider.width() * fraction), slider.center().y());
    double shown = 0;
    ASSERT_TRUE(DesktopSession::poll([&] {
      shown = session().mprisProperty("Volume").toDouble();
      return std::abs(shown - fraction) < 0.1;
    })) << "the volume is "
        << session().mprisProperty("Volume").toDouble();
    const double heard = recording->peakLevel(1500ms, 1000ms) / full;
    EXPECT_NEAR(heard, shown, 0.06)
        << "at the volume " << shown << " the level heard is " << heard << " of the full one";
  }
  session().screenshot("volume");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
