// The player on the real libmpv with the null audio output, on the one-second fixtures.
#include "platform/audio/mpv_audio_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "platform/audio/audio_player.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::platform {
namespace {

using test::await;
using test::fixturePath;
using test::waitUntil;
using namespace std::chrono_literals;

AudioEntry fixture(const QString& name) {
  return AudioEntry::fromLocalFile(fixturePath("audio/" + name), name);
}

class MpvPlayerTest : public ::testing::Test {
 protected:
  MpvPlayerTest() : player(AudioPlayer::createWithMpv({QStringLiteral("null")})) {}
  std::unique_ptr<AudioPlayer> player;
};

TEST_F(MpvPlayerTest, PlaysIntoTheFollowerWithoutReopeningAndStopsAfterTheLast) {
  await(player->setAudioSource({fixture("bare.flac"), fixture("Ünïcödé 東京.flac")}, 0));
  ASSERT_EQ(player->processingState(), ProcessingState::Ready);
  ASSERT_TRUE(player->duration());
  EXPECT_NEAR(double(*player->duration()), 1000, 50);

  QSignalSpy states(player.get(), &AudioPlayer::stateChanged);
  QSignalSpy index(player.get(), &AudioPlayer::currentIndexChanged);
  QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
  player->play();
  waitUntil([&] { return player->currentIndex() == 1; }, 5s);
  EXPECT_EQ(index.count(), 1);
  // The switch was gapless: the player never went back to opening a file.
  for (const auto& args : states)
    EXPECT_NE(args.at(0).value<PlayerState>().processingState, ProcessingState::Loading);
  EXPECT_LT(player->position(), 900);

  waitUntil([&] { return player->processingState() == ProcessingState::Completed; }, 5s);
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->currentIndex(), 1);
  EXPECT_EQ(player->sequence()->size(), 2);
  EXPECT_EQ(errors.count(), 0);
}

TEST_F(MpvPlayerTest, LoopOneRepeatsTheEntry) {
  await(player->setAudioSource({fixture("bare.flac"), fixture("tagged.flac")}, 0));
  player->setLoopMode(LoopMode::One);
  QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
  // The repeat shows a little before the end of the file, while the output still plays the
  // buffered tail.
  bool late = false;
  bool wrapped = false;
  QObject::connect(player.get(), &AudioPlayer::positionChanged, player.get(), [&](qint64 ms) {
    if (ms > 400) late = true;
    if (late && ms < 200) wrapped = true;
  });
  player->play();
  waitUntil([&] { return wrapped; }, 5s);
  EXPECT_EQ(player->currentIndex(), 0);
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(states.count(), 0);
  // Loop off again: the entry after it follows.
  player->setLoopMode(LoopMode::Off);
  waitUntil([&] { return player->currentIndex() == 1; }, 5s);
}

TEST_F(MpvPlayerTest, AMissingFileIsAnErrorOfTheLoad) {
  test::TempDir dir;
  const QString missing = dir.filePath("gone.flac");
  try {
    await(player->setAudioSource({AudioEntry::fromLocalFile(missing)}, 0));
    FAIL() << "no error";
  } catch (const AudioError& e) {
    EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
  }
  EXPECT_FALSE(player->sequence());
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);

  // A file that is not audio at all fails the same way.
  const QString junk = dir.writeFile("junk.flac", QByteArray(4096, 'x'));
  EXPECT_THROW(await(player->setAudioSource({AudioEntry::fromLocalFile(junk)}, 0)), AudioError);
  // And so does anything that is not a local file.
  EXPECT_THROW(
      await(player->setAudioSource({AudioEntry::create(QUrl("http://127.0.0.1:9/a.flac"))}, 0)),
      AudioError);
}

TEST_F(MpvPlayerTest, AMissingFollowerStopsPlaybackOnItWithAnError) {
  test::TempDir dir;
  await(player->setAudioSource(
      {fixture("bare.flac"), AudioEntry::fromLocalFile(dir.filePath("gone.flac"), "gone")}, 0));
  QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
  player->play();
  test::waitForSignal(errors, 1, 5s);
  EXPECT_TRUE(errors.at(0).at(0).toString().contains("gone.flac"));
  EXPECT_EQ(player->currentIndex(), 1);
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
}

TEST_F(MpvPlayerTest, SeekWhilePausedThenPlayFromThere) {
  await(player->setAudioSource({fixture("tagged.flac")}, 0, 200));
  EXPECT_EQ(player->position(), 200);
  await(player->seek(600));
  EXPECT_EQ(player->position(), 600);
  test::drainEvents();
  EXPECT_EQ(player->position(), 600) << "no stale report of the old place";
  QList<qint64> reports;
  QObject::connect(player.get(), &AudioPlayer::positionChanged, player.get(),
                   [&](qint64 ms) { reports << ms; });
  player->play();
  waitUntil([&] { return !reports.isEmpty() && reports.last() > 700; }, 5s);
  for (qint64 ms : reports) EXPECT_GE(ms, 590);
}

TEST_F(MpvPlayerTest, SkipsToAnotherEntryAndBack) {
  await(player->setAudioSource({fixture("bare.flac"), fixture("tagged.flac")}, 0));
  await(player->seekToNext());
  EXPECT_EQ(player->currentIndex(), 1);
  EXPECT_EQ(player->processingState(), ProcessingState::Ready);
  await(player->seekToPrevious());
  EXPECT_EQ(player->currentIndex(), 0);
  await(player->seek(300, 1));
  EXPECT_EQ(player->currentIndex(), 1);
  EXPECT_EQ(player->position(), 300);
}

}  // namespace
// libmpv starts with the first item opened: what is asked of the engine before (the queue
// restored without playing sets the volume, pauses, clears the follower) does nothing and
// breaks nothing, the volume is kept for the start, and the first item opens and plays.
TEST(MpvEngineStart, CallsBeforeTheFirstItemWaitForIt) {
  MpvAudioEngine engine({QStringLiteral("null")});
  QSignalSpy started(&engine, &AudioEngine::itemStarted);
  QSignalSpy failed(&engine, &AudioEngine::itemFailed);
  QSignalSpy ended(&engine, &AudioEngine::itemEnded);
  engine.setVolume(0.25);
  engine.setPaused(true);
  engine.seek(500);
  engine.clearNext();
  engine.stop();
  engine.open(7, QUrl::fromLocalFile(fixturePath("audio/bare.flac")), 0, false);
  waitUntil([&] { return !ended.isEmpty() || !failed.isEmpty(); }, 5s);
  EXPECT_TRUE(failed.isEmpty()) << failed.value(0).value(1).toString().toStdString();
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started[0][0].toULongLong(), 7u);
  ASSERT_EQ(ended.size(), 1);
  EXPECT_EQ(ended[0][0].toULongLong(), 7u);
}

}  // namespace sorvella::platform
