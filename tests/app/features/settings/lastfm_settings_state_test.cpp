/*
 * Drives the Last.fm section's one button through its states: authorise, start scrobbling, sign
 * out. A press is a call of act(), and its effect is looked up in the texts shown, the in-memory
 * credential store, the settings row and the URLs opened. The order matters: a press fetches a
 * token, the fake server then has to grant it, and only after that does another press bring a
 * session key. Failures are switched on in the server or the store to see which message appears
 * and what stays as it was.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "features/settings/lastfm_settings_state.h"
#include "services/lastfm_session_key.h"
#include "tests/app/features/settings/settings_fixture.h"

using namespace sorvella;
using sorvella::test::await;
using sorvella::test::FakeLastFmServer;
using sorvella::test::waitUntil;

namespace {

const QString kAuthorize = QStringLiteral("First, authorize Sorvella to scrobble to your account.");
const QString kAuthorized = QStringLiteral("Sorvella is authorized.");
const QString kTokenFailed = QStringLiteral("Unable to fetch auth token from LastFM");

class LastFmSettingsTest : public test::SettingsFixture {
 protected:
  // Needs start() first, because the section works on the current container. Waiting for the
  // stored key and draining events lets the section settle on its first label; otherwise a test
  // could read the one shown before the key was loaded.
  std::unique_ptr<LastFmSettingsState> section() {
    auto s = std::make_unique<LastFmSettingsState>(nullptr, container.get());
    await(container->readFuture(lastFmSessionKeyProvider));
    test::drainEvents();
    return s;
  }
  void expectShows(const LastFmSettingsState& s, const QString& status, const QString& button) {
    EXPECT_EQ(s.statusText(), status);
    EXPECT_EQ(s.buttonLabel(), button);
  }
};

}  // namespace

TEST_F(LastFmSettingsTest, SignInStartScrobblingAndSignOut) {
  start();
  auto s = section();
  expectShows(*s, kAuthorize, "Authorize LastFM");

  await(s->act());  // a token, and the authorisation page in the browser
  expectShows(*s, kAuthorized, "Start Scrobbling");
  ASSERT_EQ(opened.size(), 1);
  // The query is removed for this comparison because it carries the API key and the token, which
  // are compared one by one below.
  EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery), server.authPage().toString());
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("api_key"), test::kSettingsApiKey);
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("token"), server.token);

  // The user has not granted access yet: nothing changes, no message.
  await(s->act());
  expectShows(*s, kAuthorized, "Start Scrobbling");
  EXPECT_EQ(s->errorMessage(), "");
  EXPECT_EQ(store->entry, std::nullopt);

  server.authorize(server.token);
  await(s->act());
  // The user name reaches the settings through their own notifier, possibly after act() has
  // returned, so it is polled for.
  waitUntil([&] { return settings().lastFmUser == server.user; });
  expectShows(*s, "You're signed into LastFM as " + server.user + ".", "Sign out of LastFM");
  EXPECT_EQ(store->entry, server.sessionKey);
  EXPECT_EQ(storedRow().lastFmSessionKey, std::nullopt);  // never in the database
  EXPECT_EQ(storedRow().lastFmUser, server.user);

  // A restart shows the same.
  s.reset();
  // start() destroys the container the old section points to, which is why the section is released
  // first. The store and the database belong to the fixture and carry over.
  start();
  s = section();
  expectShows(*s, "You're signed into LastFM as " + server.user + ".", "Sign out of LastFM");

  await(s->act());
  expectShows(*s, kAuthorize, "Authorize LastFM");
  EXPECT_EQ(store->entry, std::nullopt);
  EXPECT_EQ(settings().lastFmUser, server.user);  // the user name stays

  // The user name is still in the row, yet the section comes back signed out: the stored key
  // decides what is shown, not the name.
  s.reset();
  start();
  s = section();
  expectShows(*s, kAuthorize, "Authorize LastFM");
}

TEST_F(LastFmSettingsTest, WithAKeyStoredTheButtonSignsOutEvenWhileATokenIsHeld) {
  start();
  auto s = section();
  await(s->act());
  ASSERT_TRUE(s->hasToken());
  // With only a token held the button would offer to start scrobbling; a key saved by other means
  // takes precedence over that.
  await(saveLastFmSessionKey(*container, "KEY-FROM-ELSEWHERE"));
  test::drainEvents();
  EXPECT_EQ(s->buttonLabel(), "Sign out of LastFM");
  // One press drops the held token along with the key, so the section is back at its first step.
  await(s->act());
  EXPECT_FALSE(s->hasToken());
  EXPECT_EQ(store->entry, std::nullopt);
}

TEST_F(LastFmSettingsTest, FailedTokenRequestShowsTheMessageUntilARequestSucceeds) {
  using F = FakeLastFmServer::Failure;
  start();
  auto s = section();
  // An error status, a dropped connection and a reply that is not JSON end in the same message and
  // leave the section at its first step.
  for (F failure : {F::status500, F::drop, F::notJson}) {
    server.setFailure(failure);
    await(s->act());
    EXPECT_EQ(s->errorMessage(), kTokenFailed) << int(failure);
    expectShows(*s, kAuthorize, "Authorize LastFM");
  }
  // Without a token there is no page to send the user to, so three failed presses open nothing.
  EXPECT_TRUE(opened.isEmpty());
  server.setFailure(F::none);
  await(s->act());
  EXPECT_EQ(s->errorMessage(), "");
  expectShows(*s, kAuthorized, "Start Scrobbling");
}

TEST_F(LastFmSettingsTest, WithoutSecretServiceSigningInSaysTheKeyCannotBeStored) {
  store->failWrites = true;
  start();
  auto s = section();
  await(s->act());
  server.authorize(server.token);
  await(s->act());
  // Said as what did not happen and what to look at, not in the store's own words.
  EXPECT_EQ(s->errorMessage(),
            "Signed in to Last.fm, but Sorvella could not keep the sign-in in the system's "
            "password store. Make sure a keyring is running and unlocked, then sign in again.");
  // The token is kept after the failed write, so a later press can sign in without another
  // authorisation.
  expectShows(*s, kAuthorized, "Start Scrobbling");
  EXPECT_EQ(store->entry, std::nullopt);
  EXPECT_EQ(storedRow().lastFmSessionKey, std::nullopt);
  // The user name is held back too, so the row does not name an account whose key was not stored.
  EXPECT_EQ(storedRow().lastFmUser, std::nullopt);

  // Once the store works again, the next press signs in and the message goes.
  store->failWrites = false;
  await(s->act());
  waitUntil([&] { return s->signedIn(); });
  EXPECT_EQ(s->errorMessage(), "");
}

TEST_F(LastFmSettingsTest, ASignOutTheStoreRefusesSaysSoAndKeepsTheSignIn) {
  // Placed in the store before start(), so the container loads it like a key left by an earlier
  // run.
  store->entry = QStringLiteral("KEY");
  store->failRemoves = true;
  start();
  auto s = section();
  waitUntil([&] { return s->buttonLabel() == "Sign out of LastFM"; });
  await(s->act());
  EXPECT_EQ(s->errorMessage(),
            "Sorvella could not remove the Last.fm sign-in from the system's password store. "
            "Make sure a keyring is running and unlocked, then try again.");
  // Key and label stay together: as long as the key is in the store, the button goes on offering
  // to sign out.
  EXPECT_EQ(store->entry, QStringLiteral("KEY"));
  EXPECT_EQ(s->buttonLabel(), "Sign out of LastFM");
}
