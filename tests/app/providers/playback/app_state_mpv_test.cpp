// The play queue on the real libmpv with the null audio output, on the one-second fixtures.
#include <QFile>
#include <QTest>

#include "providers/playback/app_state_notifier.h"
#include "providers/playback/playback_failure.h"
#include "tests/app/providers/playback/player_fixture.h"
#include "tests/harness/tone_flac.h"

namespace sorvella::test {
namespace {

using namespace std::chrono_literals;

class MpvAppStateTest : public PlayerTest {
 protected:
  MpvAppStateTest() : PlayerTest(4) {
    dir.copyFixture(QStringLiteral("audio/bare.flac"), QStringLiteral("music/1.flac"));
    dir.copyFixture(QStringLiteral("audio/Ünïcödé 東京.flac"), QStringLiteral("music/2.flac"));
    dir.copyFixture(QStringLiteral("audio/tagged.flac"), QStringLiteral("music/3.flac"));
    // music/4.flac is never there.
    playerFactory = [] { return platform::AudioPlayer::createWithMpv({QStringLiteral("null")}); };
  }
  void SetUp() override { start(); }
};

TEST_F(MpvAppStateTest, PlaysIntoTheNextTrackWithoutAGapAndStopsAfterTheLast) {
  QList<platform::ProcessingState> states;
  QObject::connect(player, &platform::AudioPlayer::stateChanged, player,
                   [&](const platform::PlayerState& s) { states << s.processingState; });
  await(app->setTracks(tracks({1, 2})));
  waitUntil([&] { return currentId() == 1; }, 5s);
  states.clear();
  waitUntil([&] { return currentId() == 2; }, 5s);
  EXPECT_FALSE(states.contains(platform::ProcessingState::Loading)) << "the switch opened no file";
  waitUntil([&] { return !state().isPlaying; }, 5s);
  EXPECT_EQ(player->processingState(), platform::ProcessingState::Completed);
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2}));
  EXPECT_EQ(currentId(), 2);
  EXPECT_EQ(reporting->nowPlaying.first(), 1);
  EXPECT_TRUE(reporting->nowPlaying.contains(2));
}

TEST_F(MpvAppStateTest, LoopOneRepeatsTheTrack) {
  await(app->setTracks(tracks({1, 2}), 0, std::nullopt, false));
  await(container->notifier(playerProvider).cycleLoopMode());
  player->play();
  waitUntil([&] { return reporting->repeats.size() >= 2; }, 8s);
  EXPECT_EQ(reporting->repeats, (QList<qint64>{1, 1}));
  EXPECT_EQ(currentId(), 1);
  EXPECT_TRUE(player->playing());
}

TEST_F(MpvAppStateTest, AMissingFileFailsTheCommandAndTheRestore) {
  EXPECT_THROW(await(app->setTracks(tracks({4, 1})), 5s), platform::AudioError);
  EXPECT_FALSE(state().playlist);

  container.reset();
  storeRow(QStringLiteral("4,1"), 4, 0);
  start();
  EXPECT_THROW(await(app->restorePersistedState(), 5s), platform::AudioError);
  EXPECT_FALSE(state().playlist);
  EXPECT_EQ(settledRow(), (Row{4, 0, "4,1"})) << "a failed restore leaves the stored row";
}

// A queue kept where its track ended (every track here is 180 s long in the catalogue) comes
// back at the track's start: opened at its end the file has nothing left to play.
TEST_F(MpvAppStateTest, AQueueKeptWithinTheLastSecondOfItsTrackComesBackAtTheTracksStart) {
  container.reset();
  storeRow(QStringLiteral("1,3"), 3, 180);
  start();
  await(app->restorePersistedState(), 5s);
  ASSERT_TRUE(state().playlist);
  EXPECT_EQ(currentId(), 3);
  EXPECT_EQ(player->position(), 0);
  EXPECT_EQ(container->read(playbackFailureProvider).serial, 0u);
  player->play();
  waitUntil([&] { return player->position() >= 300; }, 5s);
  EXPECT_EQ(currentId(), 3);
  EXPECT_EQ(container->read(playbackFailureProvider).serial, 0u);
}

// A queue restored in the middle of a track plays on from there, and every pause stops where
// the sound had got to: the stored position is neither counted twice nor kept on the side.
// The play-state row then holds where it stopped, for the next start.
TEST_F(MpvAppStateTest, PausingARestoredTrackStopsWhereItPlayedAndTheRowKeepsThatPlace) {
  writeToneFlac(dir.filePath("music/1.flac"), 60);
  container.reset();
  storeRow(QStringLiteral("1,2"), 1, 48);
  start();
  await(app->restorePersistedState(), 5s);
  ASSERT_EQ(currentId(), 1);
  EXPECT_EQ(player->position(), 48000);
  EXPECT_FALSE(player->playing());

  qint64 before = 48000;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    player->play();
    waitUntil([&] { return player->position() >= before + 1200; }, 10s);
    player->pause();
    const qint64 paused = player->position();
    EXPECT_LT(paused, before + 3000) << "the position jumped ahead while playing";
    // What libmpv reports after the pause has taken effect: where the sound stopped.
    drainEvents();
    waitUntil([&] { return std::abs(player->position() - paused) < 400; }, 2s);
    QTest::qWait(600);
    EXPECT_NEAR(double(player->position()), double(paused), 400.0) << "it moved while paused";
    EXPECT_EQ(settledRow()->position, player->position() / 1000);
    before = player->position();
  }
  EXPECT_EQ(currentId(), 1);

  // The next start comes back where the last pause left it.
  const qint64 kept = before / 1000;
  container.reset();
  start();
  await(app->restorePersistedState(), 5s);
  EXPECT_EQ(player->position(), kept * 1000);
  player->play();
  waitUntil([&] { return player->position() >= kept * 1000 + 500; }, 10s);
  EXPECT_LT(player->position(), kept * 1000 + 2500);
}

// What cannot be played is told to the user, naming the file and the reason: a missing file,
// and a track that opens but finds no audio output (a sound server that is not there).
TEST_F(MpvAppStateTest, FailuresToPlayReachThePlaybackFailureWithTheFileAndTheReason) {
  EXPECT_THROW(await(app->setTracks(tracks({4})), 5s), platform::AudioError);
  PlaybackFailure failure = container->read(playbackFailureProvider);
  EXPECT_EQ(failure.serial, 1u);
  EXPECT_TRUE(failure.message.contains(dir.filePath("music/4.flac")))
      << failure.message.toStdString();

  container.reset();
  const QByteArray saved = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:" + dir.filePath("no-sound-server").toUtf8());
  playerFactory = [] { return platform::AudioPlayer::createWithMpv({QStringLiteral("pulse")}); };
  start();
  await(app->setTracks(tracks({1})), 10s);
  waitUntil([&] { return container->read(playbackFailureProvider).serial > 0; }, 10s);
  failure = container->read(playbackFailureProvider);
  EXPECT_TRUE(failure.message.contains(dir.filePath("music/1.flac")))
      << failure.message.toStdString();
  EXPECT_TRUE(failure.message.contains("audio output")) << failure.message.toStdString();
  // The failure may be told before the player's own end of the file reaches the queue.
  waitUntil([&] { return !player->playing(); }, 10s);
  container.reset();
  if (saved.isNull())
    qunsetenv("PULSE_SERVER");
  else
    qputenv("PULSE_SERVER", saved);
}

}  // namespace
}  // namespace sorvella::test
