/*
 * Drives a PlayReporter against a fake Last.fm server, a real database file and a fake credential
 * store, and checks what is sent and what is counted. A test adds its tracks first and then calls
 * start(), which loads the catalogue and the session key. The reporter asks for the playing track
 * and its start time through hooks, so a test switches tracks by assigning current. Position ticks
 * lead to scrobbles, which have reached the server when the await returns; now-playing deliveries
 * raise the play count and send notices that may arrive later, so those are waited for.
 */
#include <gtest/gtest.h>

#include "core/lastfm_config.h"
#include "db/db_provider.h"
#include "providers/playback/play_reporter.h"
#include "providers/tracks.h"
#include "services/credential_store.h"
#include "services/lastfm_session_key.h"
#include "tests/app/services/fake_credential_store.h"
#include "tests/app/services/fake_lastfm_server.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::FakeLastFmServer;
using sorvella::test::waitUntil;

namespace {

const QString kReporterApiKey = QStringLiteral("apikey-77");
const QString kReporterSecret = QStringLiteral("secret-31");

class PlayReporterTest : public ::testing::Test {
 protected:
  PlayReporterTest()
      : db(std::make_shared<Db>(dir.filePath("db.sqlite"))),
        store(std::make_shared<test::FakeCredentialStore>()) {
    // Signed in by default; a test that wants no key must reset the entry before start().
    store->entry = server.sessionKey;
  }

  // Duration is in seconds, and nullopt stores a track of unknown length. The title also forms the
  // path, so give each track of a test its own title.
  qint64 addTrack(const QString& title, std::optional<double> duration) {
    return await(db->run([title, duration](Connection& c) {
      TracksCompanion row{.album = QString("Album"),
                          .artist = QString("Artist"),
                          .duration = ColumnValue<double>::of(duration),
                          .format = QString("flac"),
                          .lastModified = QDateTime::fromSecsSinceEpoch(5),
                          .location = MediaLocation::external,
                          .path = "/music/" + title + ".flac",
                          .title = title,
                          .trackNumber = qint64(1)};
      return db::Tracks::insert(c, row);
    }));
  }

  // Call this after the last addTrack, as the catalogue is loaded here.
  ProviderContainer& start() {
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        overrideWithValue(dbProvider, db),
        overrideWithValue(credentialStoreProvider, std::shared_ptr<CredentialStore>(store)),
        overrideWithValue(
            lastFmConfigProvider,
            std::shared_ptr<const LastFmConfig>(std::make_shared<FixedLastFmConfig>(
                kReporterApiKey, kReporterSecret, server.webServiceRoot(), server.authPage())))});
    // Both are awaited because the hooks and helpers later call value() without waiting, which
    // needs loaded data.
    await(container->readFuture(tracksProvider));
    await(container->readFuture(lastFmSessionKeyProvider));
    return *container;
  }

  // A reporter whose current entry is `current` and which started at `startTime`.
  std::unique_ptr<PlayReporter> reporter() {
    PlayReporter::Hooks hooks;
    // A coroutine lambda keeps its captures in the closure and not in the coroutine frame, so the
    // hooks must live as long as a call to them runs.
    hooks.currentPlayingTrack = [this]() -> QCoro::Task<std::optional<Track>> {
      if (!current) co_return std::nullopt;
      co_return container->read(tracksProvider).value()->tracksById.value(*current);
    };
    hooks.currentTrackStartTime = [this] { return startTime; };
    return std::make_unique<PlayReporter>(*container, hooks);
  }

  // The in-memory copy of the track. The id must be in the catalogue, because the result is
  // dereferenced unchecked.
  Track track(qint64 id) { return *container->read(tracksProvider).value()->tracksById.value(id); }
  // Counts requests received, including those the server answered with a failure.
  size_t scrobbles() const { return server.requestsFor("track.scrobble").size(); }
  size_t notices() const { return server.requestsFor("track.updateNowPlaying").size(); }
  qint64 storedPlayCount(qint64 id) {
    return await(db->run([id](Connection& c) {
      return db::Tracks::select(c, "SELECT * FROM tracks WHERE id = ?", {SqlValue(id)})
          .at(0)
          .playCount;
    }));
  }

  // Order matters: db takes its path from dir, and container comes after the server, database and
  // store so that it is destroyed before them.
  test::TempDir dir;
  FakeLastFmServer server{kReporterApiKey, kReporterSecret};
  std::shared_ptr<Db> db;
  std::shared_ptr<test::FakeCredentialStore> store;
  std::unique_ptr<ProviderContainer> container;
  std::optional<qint64> current;
  std::optional<QDateTime> startTime = QDateTime::fromSecsSinceEpoch(1700000000);
};

}  // namespace

TEST_F(PlayReporterTest, ScrobbleWindow) {
  struct Case {
    std::optional<double> duration;
    qint64 position;
    bool scrobbles;
  };
  // The window opens at half the track or just after 240 seconds, whichever is earlier, and closes
  // at 80 percent. For 100 s that is 50 to 80, both included; for 600 s, half would be 300, so it
  // opens at 241 and closes at 480. A 29 s track would have 14.5 to 23.2 but is too short to be
  // scrobbled at all, and without a duration there is no window.
  const std::vector<Case> cases{
      {100, 49, false},         {100, 50, true},  {100, 80, true},  {100, 81, false},
      {600, 240, false},        {600, 241, true}, {600, 480, true}, {600, 481, false},
      {29, 15, false},          {29, 20, false},  {29, 23, false},  {std::nullopt, 0, false},
      {std::nullopt, 1, false},
  };
  std::vector<qint64> ids;
  for (size_t i = 0; i < cases.size(); ++i)
    ids.push_back(addTrack(QString("t%1").arg(i), cases[i].duration));
  start();
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(QString("duration %1 position %2")
                     .arg(c.duration.value_or(-1))
                     .arg(c.position)
                     .toStdString());
    // Empties the request log so that the count below belongs to this case alone.
    server.clear();
    current = ids[i];
    auto r = reporter();
    await(r->updatePlayPosition(c.position));
    EXPECT_EQ(scrobbles(), c.scrobbles ? 1u : 0u);
    EXPECT_EQ(r->lastScrobbledTrackId(),
              c.scrobbles ? std::optional<qint64>(ids[i]) : std::nullopt);
  }
}

TEST_F(PlayReporterTest, PlayingThroughScrobblesOnceAtHalfWithTheStartTime) {
  const qint64 id = addTrack("Whole", 100);
  start();
  current = id;
  auto r = reporter();
  // One tick per second, as in real playback. The ticks from 51 to 80 are inside the window too
  // and must not send a second scrobble.
  for (qint64 a = 0; a <= 100; ++a) {
    await(r->updatePlayPosition(a));
    if (a == 49) {
      EXPECT_EQ(scrobbles(), 0u);
    }
    if (a == 50) {
      EXPECT_EQ(scrobbles(), 1u);
    }
  }
  ASSERT_EQ(scrobbles(), 1u);
  const auto request = server.requestsFor("track.scrobble")[0];
  EXPECT_TRUE(request.signatureValid);
  // The moment the track started, not the moment the window was reached.
  EXPECT_EQ(request.param("timestamp"), "1700000000");
  EXPECT_EQ(request.param("duration"), "100");
  EXPECT_EQ(request.param("track"), "Whole");
}

TEST_F(PlayReporterTest, WithoutStartTimeTheScrobbleTakesTheCurrentTime) {
  const qint64 id = addTrack("Now", 100);
  start();
  current = id;
  startTime.reset();
  auto r = reporter();
  // The clock may move on to the next second during the call, so the timestamp is checked against
  // a range instead of one value.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  await(r->updatePlayPosition(50));
  ASSERT_EQ(scrobbles(), 1u);
  const qint64 sent = server.requestsFor("track.scrobble")[0].param("timestamp").toLongLong();
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, QDateTime::currentSecsSinceEpoch());
}

TEST_F(PlayReporterTest, SeekPastTheWindowAndBackIntoIt) {
  const qint64 id = addTrack("Seek", 100);
  start();
  current = id;
  auto r = reporter();
  await(r->updatePlayPosition(10));
  // Jumping from 10 to 90 skips the window of 50 to 80. Nothing is sent, and having been past it
  // does not block the scrobble when 60 is reached.
  await(r->updatePlayPosition(90));
  EXPECT_EQ(scrobbles(), 0u);
  await(r->updatePlayPosition(60));
  EXPECT_EQ(scrobbles(), 1u);
}

TEST_F(PlayReporterTest, LoopOneScrobblesOnceUntilAnotherTrackIsScrobbled) {
  const qint64 a = addTrack("A", 100);
  const qint64 b = addTrack("B", 100);
  start();
  auto r = reporter();
  current = a;
  // Each round ticks at 50 and 60, so six ticks fall inside the window and only the first of them
  // scrobbles.
  for (int round = 0; round < 3; ++round) {
    for (qint64 s = 0; s <= 60; s += 10) await(r->updatePlayPosition(s));
  }
  EXPECT_EQ(scrobbles(), 1u);
  current = b;
  await(r->updatePlayPosition(50));
  // Only the last scrobbled id is remembered. B has replaced A, so A counts as a new listen: one,
  // plus B, plus A again makes three.
  current = a;
  await(r->updatePlayPosition(50));
  EXPECT_EQ(scrobbles(), 3u);
}

TEST_F(PlayReporterTest, NowPlayingCountsAndNotifiesPerDelivery) {
  const qint64 id = addTrack("Long", 245.7);
  start();
  auto r = reporter();
  // Pausing and resuming delivers the id again: a second play and a second notice.
  await(r->updateNowPlaying(id));
  await(r->updateNowPlaying(id));
  // The play is already counted when the await returns, but the notice may still be on its way.
  waitUntil([&] { return notices() == 2; });
  EXPECT_EQ(track(id).playCount, 2);
  EXPECT_EQ(storedPlayCount(id), 2);
  const auto request = server.requestsFor("track.updateNowPlaying")[0];
  EXPECT_EQ(request.param("duration"), "245.7");
  EXPECT_TRUE(request.signatureValid);
}

TEST_F(PlayReporterTest, ShortTracksAndTracksWithoutDurationAreCountedButNotReported) {
  const qint64 shortOne = addTrack("Short", 29);
  const qint64 noDuration = addTrack("Unknown", std::nullopt);
  // Delivered last and just long enough to be reported, it shows when the deliveries before it
  // have had their turn.
  const qint64 marker = addTrack("Marker", 31);
  start();
  auto r = reporter();
  await(r->updateNowPlaying(shortOne));
  await(r->updateNowPlaying(noDuration));
  await(r->updateNowPlaying(424242));  // not in the catalogue: nothing counted, nothing sent
  await(r->updateNowPlaying(marker));
  waitUntil([&] { return !server.requests().empty(); });
  sorvella::test::drainEvents();
  ASSERT_EQ(notices(), 1u);
  EXPECT_EQ(server.requests()[0].param("track"), "Marker");
  EXPECT_EQ(storedPlayCount(shortOne), 1);
  EXPECT_EQ(storedPlayCount(noDuration), 1);
  // For 29 s, 15 and 20 would lie inside the window, so here it is the length alone that holds the
  // scrobble back.
  for (qint64 s : {15, 20, 25}) {
    current = shortOne;
    await(r->updatePlayPosition(s));
    current = noDuration;
    await(r->updatePlayPosition(s));
  }
  EXPECT_EQ(scrobbles(), 0u);
}

TEST_F(PlayReporterTest, WithoutSessionKeyNothingIsSentButPlaysAreCounted) {
  store->entry.reset();
  const qint64 id = addTrack("Quiet", 200);
  start();
  current = id;
  auto r = reporter();
  await(r->updateNowPlaying(id));
  for (qint64 s = 0; s <= 200; s += 10) await(r->updatePlayPosition(s));
  // Gives a notice sent in the background time to arrive before the log is checked for being
  // empty.
  sorvella::test::drainEvents();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(storedPlayCount(id), 1);
  // Without a key the track is not marked as scrobbled either.
  EXPECT_EQ(r->lastScrobbledTrackId(), std::nullopt);
}

TEST_F(PlayReporterTest, TickDuringTheScrobbleRequestDoesNotScrobbleAgain) {
  const qint64 id = addTrack("Slow", 100);
  start();
  current = id;
  // The delay keeps the first request open while the second tick comes in.
  server.setFailure(FakeLastFmServer::Failure::slow);
  server.slowDelayMs = 400;
  auto r = reporter();
  bool firstDone = false;
  // The task starts running at once and stops at its pending request. The reporter and flag are
  // passed as parameters, which live in the coroutine frame, because the lambda itself is gone
  // after this statement.
  auto first = [](PlayReporter& rep, bool* done) -> QCoro::Task<void> {
    co_await rep.updatePlayPosition(50);
    *done = true;
  }(*r, &firstDone);
  // Sends nothing although the first reply is still outstanding, so the track has to be claimed
  // before the request is awaited.
  await(r->updatePlayPosition(51));
  // The coroutine still uses the reporter and firstDone, so it must finish before they go out of
  // scope.
  waitUntil([&] { return firstDone; });
  EXPECT_EQ(scrobbles(), 1u);
}

TEST_F(PlayReporterTest, FailedScrobbleIsNotRetried) {
  const qint64 id = addTrack("Lost", 100);
  start();
  current = id;
  server.setFailure(FakeLastFmServer::Failure::status500);
  auto r = reporter();
  test::LogCapture log;
  await(r->updatePlayPosition(50));
  await(r->updatePlayPosition(51));
  EXPECT_EQ(scrobbles(), 1u);
  EXPECT_EQ(log.errors().size(), 2);
  // The track stays marked after the failure, which is what keeps the tick at 51 from sending
  // again.
  EXPECT_EQ(r->lastScrobbledTrackId(), id);
}
