/*
 * Drives the Last.fm client against a fake service on the local machine and checks both ends: what
 * the server received and what the caller got back or found in the log. The first group tests
 * signing, encoding and duration texts as pure functions. The later ones send real HTTP requests,
 * first with normal answers and then with the server told to fail. Client and server share one API
 * key and secret, so the server can judge each signature by itself. Log captures start before the
 * calls they watch, because several tests count error lines or search the text for secrets.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <functional>

#include "services/lastfm_api_client.h"
#include "tests/app/services/fake_lastfm_server.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using sorvella::test::await;
using sorvella::test::FakeLastFmServer;

namespace {

const QString kApiKey = QStringLiteral("apikey-77");
const QString kSecret = QStringLiteral("secret-31");

// The texts hold characters that mean something in a query ("+", "&", "%") and one outside ASCII,
// so a mistake in encoding changes what the server decodes. The duration has a fraction because
// the two track calls write it differently.
Track sampleTrack() {
  Track t;
  t.id = 7;
  t.title = QStringLiteral("Rock + Roll");
  t.artist = QStringLiteral("Art & Sons");
  t.album = QStringLiteral("100%");
  t.albumArtist = QStringLiteral("Various Ärtists");
  t.duration = 245.7;
  t.trackNumber = 3;
  return t;
}

class LastFmClientTest : public ::testing::Test {
 protected:
  FakeLastFmServer server{kApiKey, kSecret};
  // Tests of failures pass a short timeout, so that a slow answer ends quickly; the others keep
  // ten seconds.
  std::shared_ptr<const LastFmConfig> config(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return std::make_shared<FixedLastFmConfig>(kApiKey, kSecret, server.webServiceRoot(),
                                               server.authPage(), timeout);
  }
  // Returned by value and used as a temporary in the tests. It lives until the end of the full
  // expression, and so through the await around the call.
  LastFmApiClient signedIn() { return LastFmApiClient(server.sessionKey, config()); }
};

}  // namespace

// ---------------------------------------------------------------- signing and encoding

TEST(LastFmSigning, KnownVectors) {
  struct Case {
    LastFmApiClient::Params params;
    QString secret;
    QString signature;
  };
  // Fixed signatures, not ones computed by the fake server: if client and server shared the same
  // mistake, the tests with requests would still pass, but these would not.
  const std::vector<Case> cases{
      {{{"api_key", "k"}, {"method", "auth.getSession"}, {"token", "t"}},
       "s",
       "4b1fe62eb056c03672443be528ff2633"},
      // Sent in the call's order, signed sorted; the missing album artist takes no part.
      {{{"api_key", "k"},
        {"albumArtist", std::nullopt},
        {"artist", "Art"},
        {"album", "Alb"},
        {"duration", "245"},
        {"method", "track.scrobble"},
        {"sk", "S"},
        {"timestamp", "1700000000"},
        {"track", "T + 100%"},
        {"trackNumber", "3"}},
       "sec",
       "d44c0776dfb111a87133b00566b1910b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LastFmApiClient::_signParams(c.params, c.secret), c.signature);
}

TEST(LastFmSigning, ValuelessAndEmptyParametersAreNotSigned) {
  const LastFmApiClient::Params base{
      {"api_key", "k"}, {"method", "auth.getSession"}, {"token", "t"}};
  LastFmApiClient::Params withEmpty = base;
  // An empty text and a missing value are two different states of the parameter, and both must
  // leave the signature as it was.
  withEmpty.emplace_back("albumArtist", QString());
  withEmpty.emplace_back("trackNumber", std::nullopt);
  EXPECT_EQ(LastFmApiClient::_signParams(withEmpty, "s"), LastFmApiClient::_signParams(base, "s"));
}

TEST(LastFmSigning, PercentEncodingKeepsWhatWasSigned) {
  struct Case {
    QString value;
    QByteArray encoded;
  };
  // A blank becomes %20 and a plus sign %2B, because form decoding reads a bare "+" as a blank and
  // the signature would no longer match. Letters outside ASCII are encoded by their UTF-8 bytes,
  // so "Ä" gives two escapes.
  const std::vector<Case> cases{
      {"Rock + Roll", "Rock%20%2B%20Roll"},     {"100%", "100%25"},
      {"a&b=c?d#e/f", "a%26b%3Dc%3Fd%23e%2Ff"}, {"Ärtist", "%C3%84rtist"},
      {"keep-._~AZaz09", "keep-._~AZaz09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastFmApiClient::percentEncode(c.value), c.encoded) << c.value.toStdString();
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(c.encoded)), c.value);
  }
}

TEST(LastFmSigning, DurationTexts) {
  struct Case {
    double seconds;
    QString nowPlaying;
    QString scrobble;
  };
  // Now playing keeps the fraction, with ".0" for whole seconds. A scrobble cuts it off without
  // rounding, so 245.99999 becomes 245. The last row is a sum of inexact doubles that must still
  // print as 300.3.
  const std::vector<Case> cases{
      {245.7, "245.7", "245"},         {245.0, "245.0", "245"},           {30.0, "30.0", "30"},
      {245.99999, "245.99999", "245"}, {0.1 + 0.2 + 300, "300.3", "300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastFmApiClient::nowPlayingDuration(c.seconds), c.nowPlaying) << c.seconds;
    EXPECT_EQ(LastFmApiClient::scrobbleDuration(c.seconds), c.scrobble) << c.seconds;
  }
}

// ---------------------------------------------------------------- the calls against the fake
// service

TEST_F(LastFmClientTest, GetAuthTokenIsAnUnsignedGet) {
  LastFmApiClient client(std::nullopt, config());
  EXPECT_EQ(await(client.getAuthToken()), server.token);
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& r = server.requests()[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/2.0/");
  // No "api_sig" among the names: this call goes out unsigned.
  EXPECT_EQ(r.names(), (QStringList{"api_key", "format", "method"}));
  EXPECT_EQ(r.param("format"), "json");
  EXPECT_EQ(r.param("method"), "auth.getToken");
  EXPECT_EQ(r.headers.value("user-agent"), "Sorvella/1.0");
  EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(LastFmClientTest, AuthorisationPageAddress) {
  LastFmApiClient client(std::nullopt, config());
  // The blank in the token shows that the value is encoded on its way into the address.
  EXPECT_EQ(client.authUriForToken("tok 1").toString(QUrl::FullyEncoded),
            server.authPage().toString() + "?api_key=" + kApiKey + "&token=tok%201");
}

TEST_F(LastFmClientTest, GetSessionBeforeAndAfterTheUserGrantsAccess) {
  test::LogCapture log(test::LogCapture::WithDebug);
  LastFmApiClient client(std::nullopt, config());
  // A refusal gives an empty result and not an exception, so a caller can ask again once the user
  // has granted access.
  EXPECT_EQ(await(client.getSession(server.token)), std::nullopt);  // not yet authorised: 403
  EXPECT_EQ(log.errors().size(), 2);

  server.authorize(server.token);
  const auto session = await(client.getSession(server.token));
  ASSERT_TRUE(session);
  EXPECT_EQ(session->key, server.sessionKey);
  EXPECT_EQ(session->user, server.user);

  // Covers both requests, the refused one as well: it failed for want of access, not because of
  // its signature. The signature and the format follow the parameters of the call.
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.names(), (QStringList{"api_key", "method", "token", "api_sig", "format"}));
    EXPECT_TRUE(r.signatureValid);
  }
  EXPECT_FALSE(log.lines().join('\n').contains(server.sessionKey));
}

TEST_F(LastFmClientTest, GetSessionAnswerWithoutSessionIsAnError) {
  // Access is granted first, so the error cannot be mistaken for the refusal, which would give an
  // empty result instead.
  server.authorize(server.token);
  server.setFailure(FakeLastFmServer::Failure::notJson);
  LastFmApiClient client(std::nullopt, config());
  EXPECT_THROW(await(client.getSession(server.token)), LastFmError);
}

TEST_F(LastFmClientTest, NowPlayingSendsEverythingInTheQueryOfAnEmptyPost) {
  test::LogCapture log(test::LogCapture::WithDebug);
  await(signedIn().updateNowPlaying(sampleTrack()));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& r = server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/2.0/");
  EXPECT_TRUE(r.body.isEmpty());
  // The default of "0" also accepts a request that leaves the header out.
  EXPECT_EQ(r.headers.value("content-length", "0"), "0");
  // The parameters travel in the call's own order, with "albumArtist" and "artist" before "album",
  // although the signature is made over sorted ones.
  EXPECT_EQ(r.names(), (QStringList{"api_key", "albumArtist", "artist", "album", "duration",
                                    "method", "sk", "track", "trackNumber", "api_sig", "format"}));
  EXPECT_TRUE(r.signatureValid);
  // What the server decodes is exactly what was signed.
  EXPECT_EQ(r.param("track"), "Rock + Roll");
  EXPECT_EQ(r.param("album"), "100%");
  EXPECT_EQ(r.param("artist"), "Art & Sons");
  EXPECT_EQ(r.param("albumArtist"), "Various Ärtists");
  EXPECT_EQ(r.param("duration"), "245.7");
  EXPECT_EQ(r.param("trackNumber"), "3");
  EXPECT_EQ(r.param("method"), "track.updateNowPlaying");
  EXPECT_EQ(r.headers.value("user-agent"), "Sorvella/1.0");
  // Checked on the raw query, since the decoded title would not show how its blanks and its plus
  // sign were sent.
  EXPECT_FALSE(r.rawQuery.contains('+'));
  EXPECT_EQ(log.errors().size(), 0);
}

TEST_F(LastFmClientTest, ScrobbleSendsTheStartTimeAndTheWholeSeconds) {
  // Given in local time, so the client has to convert it. 23:13:20 UTC on that day is
  // 1,700,003,600 seconds after the epoch, an hour past 1,700,000,000.
  const QDateTime start =
      QDateTime(QDate(2023, 11, 14), QTime(23, 13, 20), QTimeZone::utc()).toLocalTime();
  await(signedIn().scrobblePlay(start, sampleTrack()));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& r = server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.names(),
            (QStringList{"api_key", "albumArtist", "artist", "album", "duration", "method", "sk",
                         "timestamp", "track", "trackNumber", "api_sig", "format"}));
  EXPECT_EQ(r.param("timestamp"), "1700003600");
  // Cut from 245.7, which the now playing call sends in full.
  EXPECT_EQ(r.param("duration"), "245");
  EXPECT_EQ(r.param("method"), "track.scrobble");
  EXPECT_TRUE(r.signatureValid);
}

TEST_F(LastFmClientTest, ValuesThatAreMissingOrEmptyAreLeftOut) {
  Track t = sampleTrack();
  // The album artist and the track number have no value at all, while the album is an empty text.
  // All three must vanish from the query, and the signature must fit what is left.
  t.albumArtist.reset();
  t.album = QString();
  t.trackNumber.reset();
  await(signedIn().scrobblePlay(QDateTime::currentDateTime(), t));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& r = server.requests()[0];
  EXPECT_EQ(r.names(), (QStringList{"api_key", "artist", "duration", "method", "sk", "timestamp",
                                    "track", "api_sig", "format"}));
  EXPECT_TRUE(r.signatureValid);
}

TEST_F(LastFmClientTest, WithoutSessionKeyTrackCallsSendNothing) {
  // An empty key counts as no key, just like a missing one. The calls still complete normally.
  for (const std::optional<QString>& key :
       {std::optional<QString>(), std::optional<QString>(QString())}) {
    LastFmApiClient client(key, config());
    await(client.updateNowPlaying(sampleTrack()));
    await(client.scrobblePlay(QDateTime::currentDateTime(), sampleTrack()));
  }
  // Lets pending events run first, so that a request sent by mistake has a chance to reach the
  // server before the count is checked.
  sorvella::test::drainEvents();
  EXPECT_TRUE(server.requests().empty());
}

// ---------------------------------------------------------------- failures

TEST_F(LastFmClientTest, TrackCallFailuresAreLoggedWithoutAddressAndCompleteNormally) {
  using F = FakeLastFmServer::Failure;
  for (F failure : {F::status500, F::drop, F::slow}) {
    SCOPED_TRACE(int(failure));
    // Requests are counted per round, so those of the previous failure have to go.
    server.clear();
    server.setFailure(failure);
    // Far longer than the client's timeout of 300 ms, so the slow case ends as a timeout.
    server.slowDelayMs = 2000;
    test::LogCapture log(test::LogCapture::WithDebug);
    LastFmApiClient client(server.sessionKey, config(std::chrono::milliseconds(300)));
    await(client.updateNowPlaying(sampleTrack()));
    await(client.scrobblePlay(QDateTime::currentDateTime(), sampleTrack()));
    // Qt's HTTP layer sends a request once more when the connection closes before any answer.
    if (failure == F::drop) {
      // Two calls with at most one repeat each make four; how many repeats happen is up to Qt.
      EXPECT_LE(server.requests().size(), 4u);
    } else {
      EXPECT_EQ(server.requests().size(), 2u);
    }
    EXPECT_EQ(log.errors().size(), 4);  // two lines per failed call
    if (failure == F::status500) {
      EXPECT_TRUE(log.lines().join('\n').contains("HTTP 500"));
      EXPECT_TRUE(log.lines().join('\n').contains("upstream failed"));  // the body
    }
  }
}

// The track calls need nothing from the body, so a 200 status is enough. Getting a session from
// the same answer is an error.
TEST_F(LastFmClientTest, AnswerThatIsNotJsonIsNoFailureForTrackCalls) {
  server.setFailure(FakeLastFmServer::Failure::notJson);
  test::LogCapture log(test::LogCapture::WithDebug);
  await(signedIn().updateNowPlaying(sampleTrack()));
  EXPECT_EQ(log.errors().size(), 0);
}

TEST_F(LastFmClientTest, AuthTokenFailures) {
  using F = FakeLastFmServer::Failure;
  LastFmApiClient client(std::nullopt, config(std::chrono::milliseconds(300)));
  server.slowDelayMs = 2000;
  // One client goes through all the rounds, so a failed call must leave it fit for the next.
  for (F failure : {F::status500, F::drop, F::slow}) {
    server.setFailure(failure);
    EXPECT_THROW(await(client.getAuthToken()), LastFmHttpError) << int(failure);
  }
  server.setFailure(F::notJson);
  // The answer arrived with a good status but holds no token, so the result is empty and nothing
  // is thrown.
  EXPECT_EQ(await(client.getAuthToken()), std::nullopt);
  server.setFailure(F::status500);
  // Caught by hand to look into the exception; FAIL covers the case where none is thrown.
  try {
    await(client.getAuthToken());
    FAIL();
  } catch (const LastFmHttpError& e) {
    EXPECT_EQ(e.httpStatus(), 500);
    // The message may end up in a log or on screen, so it must name neither the host nor the key.
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains("127.0.0.1"));
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(kApiKey));
  }
}

TEST_F(LastFmClientTest, NoLogLineHoldsTheKeyTheSignatureOrTheAddress) {
  using F = FakeLastFmServer::Failure;
  test::LogCapture log(test::LogCapture::WithDebug);
  server.authorize(server.token);
  server.slowDelayMs = 2000;
  for (F failure : {F::none, F::status500, F::drop, F::notJson, F::slow}) {
    server.setFailure(failure);
    LastFmApiClient anonymous(std::nullopt, config(std::chrono::milliseconds(300)));
    try {
      await(anonymous.getSession(server.token));
    } catch (const LastFmError&) {
    }
    LastFmApiClient client(server.sessionKey, config(std::chrono::milliseconds(300)));
    await(client.updateNowPlaying(sampleTrack()));
    await(client.scrobblePlay(QDateTime::currentDateTime(), sampleTrack()));
  }
  // Without any lines, all the checks for absent text below would pass and prove nothing.
  ASSERT_FALSE(log.lines().isEmpty());
  const QString text = log.lines().join('\n');
  EXPECT_FALSE(text.contains(server.sessionKey));
  EXPECT_FALSE(text.contains(kSecret));
  EXPECT_FALSE(text.contains("127.0.0.1"));
  EXPECT_FALSE(text.contains("api_sig"));
  EXPECT_FALSE(text.contains("sk="));
  // The requests were never cleared, so this goes through the signatures of all five rounds.
  for (const auto& r : server.requests()) {
    const QString sig = r.param("api_sig");
    // An empty text is contained in any text, so a request without a signature would fail the
    // check wrongly.
    if (!sig.isEmpty()) {
      EXPECT_FALSE(text.contains(sig)) << sig.toStdString();
    }
  }
}
