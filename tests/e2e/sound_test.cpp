// Sound on a desktop: a restored queue started over MPRIS reaches the sound server.
#include <gtest/gtest.h>
#include <QVariant>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, RestoredQueuePlaysOnTheSoundServerWhenMprisSaysPlay) {
  // Ten one-second tracks: long enough to hear and to see the position move.
  QStringList fixtures;
  for (int i = 0; i < 10; ++i) fixtures << QStringLiteral("tagged.flac");
  const std::vector<qint64> ids = session().seedLibrary(fixtures);
  session().seedQueue(ids, ids.front(), 0);

  session().start();
  session().waitForWindow();
  session().waitForMpris();
  // The restored queue is in place once MPRIS can name its current track.
  ASSERT_TRUE(DesktopSession::poll([&] {
    return session().mprisProperty("Metadata").toMap().contains("mpris:trackid") &&
           session().mprisProperty("CanPlay").toBool();
  })) << "no restored queue";

  session().mprisCall("Play");
  EXPECT_TRUE(session().soundReachesSink()) << "nothing reached test_sink; sink inputs:\n"
                                            << session().sinkInputs().toStdString();
  EXPECT_TRUE(session().sinkInputs().contains("Sorvella")) << session().sinkInputs().toStdString();

  qint64 first = -1;
  const bool advanced = DesktopSession::poll([&] {
    const qint64 position = session().mprisProperty("Position").toLongLong();
    if (first < 0 && position > 0) first = position;
    return first >= 0 && position > first;
  });
  EXPECT_TRUE(advanced) << "the MPRIS position never moved (first " << first << ")";
  EXPECT_EQ(session().mprisProperty("PlaybackStatus").toString(), "Playing");
  session().screenshot("playing");
  EXPECT_EQ(session().quit(), 0);
}

// A queue played to its end keeps its last track at its last whole second, which for a track of
// whole seconds is its very end: it comes back at the track's start, plays, and reports nothing.
TEST_F(DesktopTest, AQueueKeptAtTheEndOfItsLastTrackComesBackAndPlays) {
  const std::vector<qint64> ids = session().seedLibrary({QStringLiteral("tagged.flac")});
  session().seedQueue(ids, ids.front(), 1);

  session().start();
  session().waitForWindow();
  session().waitForMpris();
  ASSERT_TRUE(DesktopSession::poll([&] { return session().mprisProperty("CanPlay").toBool(); }))
      << "no restored queue";
  session().mprisCall("Play");
  EXPECT_TRUE(session().soundReachesSink()) << "nothing reached test_sink; sink inputs:\n"
                                            << session().sinkInputs().toStdString();
  EXPECT_FALSE(session().controlContainingShows(QStringLiteral("no audio or video data")))
      << "the restore was reported as a failure";
  session().screenshot("playing");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
