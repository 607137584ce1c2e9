// The play queue's reporting seam with the real AppState: its current track, start time and
// last-scrobbled field drive the scrobble rule.
#include <gtest/gtest.h>

#include "core/lastfm_config.h"
#include "services/credential_store.h"
#include "services/lastfm_session_key.h"
#include "providers/playback/play_reporter.h"
#include "tests/app/providers/playback/player_fixture.h"
#include "tests/app/services/fake_credential_store.h"
#include "tests/app/services/fake_lastfm_server.h"

using namespace sorvella;
using sorvella::test::await;
using sorvella::test::waitUntil;

namespace {

class PlayReportingWithAppStateTest : public test::PlayerTest {
 protected:
  void startWithLastFm() {
    store->entry = server.sessionKey;
    start({platform::overrideWithValue(credentialStoreProvider,
                                       std::shared_ptr<CredentialStore>(store)),
           platform::overrideWithValue(
               lastFmConfigProvider,
               std::shared_ptr<const LastFmConfig>(std::make_shared<FixedLastFmConfig>(
                   "apikey-queue", "secret-queue", server.webServiceRoot(), server.authPage())))});
    await(container->readFuture(lastFmSessionKeyProvider));
  }

  test::FakeLastFmServer server{"apikey-queue", "secret-queue"};
  std::shared_ptr<test::FakeCredentialStore> store = std::make_shared<test::FakeCredentialStore>();
};

}  // namespace

TEST_F(PlayReportingWithAppStateTest, TheRuleRunsOnTheQueuesOwnState) {
  startWithLastFm();
  await(app->setTracks(tracks({2, 3})));
  waitUntil([&] { return settledCurrentId() == 2; });
  const QDateTime start = *state().currentTrackStartTime;

  LastFmPlayReporting reporting(*container);
  await(reporting.updateNowPlaying(*app, 2));
  waitUntil([&] { return server.requestsFor("track.updateNowPlaying").size() == 1; });
  EXPECT_EQ(container->read(tracksProvider).value()->tracksById.value(2)->playCount, 1);

  await(reporting.updatePlayPosition(*app, 89));  // 180 s tracks: the window opens at 90
  EXPECT_TRUE(server.requestsFor("track.scrobble").empty());
  await(reporting.updatePlayPosition(*app, 90));
  ASSERT_EQ(server.requestsFor("track.scrobble").size(), 1u);
  EXPECT_EQ(state().lastScrobbledTrackId, 2);
  EXPECT_EQ(server.requestsFor("track.scrobble")[0].param("timestamp"),
            QString::number(start.toSecsSinceEpoch()));
  EXPECT_EQ(server.requestsFor("track.scrobble")[0].param("track"), "Title 2");

  await(reporting.updatePlayPosition(*app, 100));
  EXPECT_EQ(server.requestsFor("track.scrobble").size(), 1u);
}

// The restore lands paused where the last run stopped. Inside or past the window, that run has
// scrobbled the listen already: playing on must not scrobble it again at every start.
TEST_F(PlayReportingWithAppStateTest, AListenRestoredInsideTheWindowIsNotScrobbledAgain) {
  struct Case {
    qint64 storedPosition;
    qint64 playedOnTo;
    size_t scrobbles;
  };
  const std::vector<Case> cases = {
      {100, 101, 0},  // restored inside the window of a 180 s track (it opens at 90)
      {150, 151, 0},  // restored past the window
      {30, 90, 1},    // restored before the window: reaching it is a listen of this run
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedPosition);
    server.clear();
    storeRow(QStringLiteral("2,3"), 2, c.storedPosition);
    startWithLastFm();
    await(app->restorePersistedState());
    test::drainEvents(5);
    LastFmPlayReporting reporting(*container);
    await(reporting.updatePlayPosition(*app, c.playedOnTo));
    EXPECT_EQ(server.requestsFor("track.scrobble").size(), c.scrobbles);
    container.reset();
    await(db->run([](platform::Connection& conn) { conn.execute("DELETE FROM play_state_persistence"); }));
  }
}

TEST(PlayReportingProvider, TheAppInstallsTheLastFmHandlers) {
  platform::ProviderContainer plain({platform::overrideWithValue(
      credentialStoreProvider,
      std::shared_ptr<CredentialStore>(std::make_shared<test::FakeCredentialStore>()))});
  EXPECT_NE(dynamic_cast<LastFmPlayReporting*>(plain.read(playReportingProvider).get()), nullptr);
}
