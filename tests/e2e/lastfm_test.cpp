// Last.fm as a user links it, on a real secret service (gnome-keyring) with the web service
// played by a server on 127.0.0.1: "Authorize LastFM" opens the authorisation page in the
// browser (a stand-in xdg-open that loads the page, as the user granting access does), "Start
// Scrobbling" stores the session key in the secret service and in no file, a track played past
// half its length is scrobbled with a signed request, and the link survives a restart. Without
// a secret service, the user is told that the key cannot be stored.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

#include "core/dot_env.h"
#include "tests/app/services/fake_lastfm_server.h"
#include "tests/e2e/desktop_session.h"
#include "tests/e2e/secret_service.h"

namespace sorvella::e2e {
namespace {

// The browser: loads the page it is given, as the user's browser shows it and the user grants
// access there. Only the loopback peer of the test is ever loaded.
constexpr char kBrowser[] = R"(#!/bin/sh
case "$1" in
  http://127.0.0.1:*) exec /usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=20).read()' "$1" ;;
  *) echo "refused: $1" >&2; exit 1 ;;
esac
)";

// The application's own API key and shared secret, as the build embedded them (empty without
// an assets/.env): the fake service checks requests with the same ones.
struct AppKeys {
  QString apiKey, secret;
};
AppKeys appKeys() {
  DotEnv::load(QStringLiteral(":/assets/.env"));
  return {DotEnv::value("LAST_FM_API_KEY").value_or(QString()),
          DotEnv::value("LAST_FM_SHARED_SECRET").value_or(QString())};
}

// The regular files under `folder` whose bytes hold `text` (sockets and pipes of the session's
// services are passed over: reading a pipe would wait for a writer).
QStringList filesHolding(const QString& folder, const QByteArray& text) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) found << path;
  }
  return found;
}

class LastFmTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    const AppKeys keys = appKeys();
    secret_ = keys.secret;
    lastfm_ = std::make_unique<test::FakeLastFmServer>(keys.apiKey, keys.secret);
    session().setProgramEnvironment("SORVELLA_LASTFM_API_ROOT",
                                    lastfm_->webServiceRoot().toString());
    session().setProgramEnvironment("SORVELLA_LASTFM_AUTH_PAGE", lastfm_->authPage().toString());
    const QString browser = session().installProgram("xdg-open", kBrowser);
    session().setProgramEnvironment("BROWSER", browser);
  }

  // Scrolls the settings page to its end, where the "Last FM" section is.
  void scrollToLastFm() {
    session().waitForControl("Settings");
    // The wheel, turned down over the page.
    session().wheelAt(session().windowGeometry().center(), 20);
  }

  // Connects as a user does; the authorisation page was loaded by the browser in between.
  void linkAccount() {
    session().clickControl("Authorize LastFM");
    session().waitForControl("Start Scrobbling");
    EXPECT_TRUE(DesktopSession::poll([&] {
      return std::any_of(
          lastfm_->requests().begin(), lastfm_->requests().end(),
          [&](const auto& r) { return r.path == lastfm_->authPage().path().toUtf8(); });
    })) << "the browser did not load the authorisation page";
    session().clickControl("Start Scrobbling");
  }

  std::unique_ptr<test::FakeLastFmServer> lastfm_;
  QString secret_;
};

TEST_F(LastFmTest, TheSessionKeyLivesInTheSecretServiceAndPlaysAreScrobbled) {
  SecretService keyring(session());
  const std::vector<qint64> ids = session().seedLibrary({"long_listen.mp3"});
  const QString path =
      session().queryCatalogue("SELECT path FROM tracks").value(0).value(0).toString();
  session().touchForRescan(path);
  session().seedQueue(ids, ids.front(), 0);
  // The scrobble's time is when the track became current: when the queue was restored at start,
  // not when Play was pressed after signing in.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  session().startOnSection(QStringLiteral("settings"));
  scrollToLastFm();
  session().screenshot("before");

  linkAccount();
  session().waitForControl("Sign out of LastFM");
  session().waitForControl("You're signed into LastFM as listener.");
  session().screenshot("signed-in");

  // The key is in the secret service, and in no file of the home or runtime folders.
  const QByteArray key = lastfm_->sessionKey.toUtf8();
  const QByteArray item = keyring.search({"server", "Sorvella", "user", "lastFmSessionKey"});
  EXPECT_TRUE(item.contains("secret = " + key)) << item.toStdString();
  EXPECT_EQ(filesHolding(session().home() + "/..", key), QStringList());

  // Played past half its length, the track is scrobbled once, signed.
  session().waitForMpris();
  session().mprisCall("Play");
  ASSERT_TRUE(
      DesktopSession::poll([&] { return !lastfm_->requestsFor("track.scrobble").empty(); }, 90s))
      << "nothing was scrobbled; the program wrote:\n"
      << session().programErrors().toStdString();
  const auto scrobble = lastfm_->requestsFor("track.scrobble").front();
  EXPECT_EQ(scrobble.method, "POST");
  EXPECT_TRUE(scrobble.body.isEmpty());
  EXPECT_TRUE(scrobble.signatureValid);
  EXPECT_EQ(scrobble.param("api_sig"),
            test::FakeLastFmServer::expectedSignature(scrobble.params, secret_));
  const double duration =
      session().queryCatalogue("SELECT duration FROM tracks").value(0).value(0).toDouble();
  ASSERT_GE(duration, 30.0);
  // No album artist: left out of the query and the signature.
  QStringList names{"api_key",   "artist", "album",       "duration", "method", "sk",
                    "timestamp", "track",  "trackNumber", "api_sig",  "format"};
  if (!scrobble.has("api_key")) names.removeOne("api_key");
  EXPECT_EQ(scrobble.names(), names);
  EXPECT_EQ(scrobble.param("artist"), "Björk & Friends");
  EXPECT_EQ(scrobble.param("album"), "Long Listens");
  EXPECT_EQ(scrobble.param("track"), "Rock + Roll 100%");
  EXPECT_EQ(scrobble.param("trackNumber"), "4");
  EXPECT_EQ(scrobble.param("duration"), QString::number(qint64(duration)));
  EXPECT_EQ(scrobble.param("sk"), lastfm_->sessionKey);
  const qint64 timestamp = scrobble.param("timestamp").toLongLong();
  EXPECT_GE(timestamp, before);
  EXPECT_LE(timestamp, QDateTime::currentSecsSinceEpoch());
  EXPECT_FALSE(lastfm_->requestsFor("track.updateNowPlaying").empty());
  EXPECT_FALSE(session().programErrors().contains(key)) << "the session key reached the log";
  EXPECT_EQ(session().quit(), 0);

  // After a restart the account is still linked, read from the secret service.
  session().start();
  session().waitForWindow();
  scrollToLastFm();
  session().waitForControl("Sign out of LastFM");
  EXPECT_EQ(filesHolding(session().home() + "/..", key), QStringList());
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(LastFmTest, WithoutASecretServiceTheUserIsToldTheKeyCannotBeStored) {
  session().startOnSection(QStringLiteral("settings"));
  scrollToLastFm();
  linkAccount();
  session().waitForControl(
      "Signed in to Last.fm, but Sorvella could not keep the sign-in in the system's password "
      "store. Make sure a keyring is running and unlocked, then sign in again.");
  session().screenshot("no-secret-service");
  // Still waiting for a place to keep the key: nothing changed, nothing was written.
  EXPECT_TRUE(session().controlShows("Start Scrobbling"));
  EXPECT_EQ(filesHolding(session().home() + "/..", lastfm_->sessionKey.toUtf8()), QStringList());
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
