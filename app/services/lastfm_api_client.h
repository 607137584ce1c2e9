// The client of the Last.fm web-service API: the authentication calls that link an account,
// and now-playing notices and scrobbles for a linked one.
//
// Every parameter travels in the query string, also for POST requests (whose body stays
// empty). Each value is percent-encoded here, byte by byte, so that the server decodes exactly
// the text that was signed; a query builder that leaves "+" alone would make the server read a
// blank where a plus was signed. Parameters without a value, the empty text included, are
// neither sent nor signed.
//
// The request address holds the session key and the signature, so nothing here ever logs an
// address, a query or an error text of the network layer (which quotes the address): failures
// are logged as the call, the HTTP status and the response body.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/lastfm_config.h"
#include "db/tables/tracks_table.h"

namespace sorvella {

// What auth.getSession gives: the session key and the account's user name.
struct LastFmSession {
  QString key;
  QString user;
  bool operator==(const LastFmSession&) const = default;
};

// A request that failed: no connection, a time-out, a status outside 200 to 299, or an answer
// that lacks what the call needs. Its text names the call and the status, never the address.
class LastFmError : public std::runtime_error {
 public:
  LastFmError(QString call, int httpStatus, QString reason);
  const QString& call() const { return call_; }
  // 0 when no HTTP answer came (no connection, time-out, dropped connection).
  int httpStatus() const { return httpStatus_; }

 private:
  QString call_;
  int httpStatus_;
};

// The HTTP exchange failed; `body` is the answer's body (empty when none came).
class LastFmHttpError : public LastFmError {
 public:
  LastFmHttpError(QString call, int httpStatus, QString reason, QByteArray body)
      : LastFmError(std::move(call), httpStatus, std::move(reason)), body_(std::move(body)) {}
  const QByteArray& body() const { return body_; }

 private:
  QByteArray body_;
};

class LastFmApiClient {
 public:
  // Parameters in the order they are sent; a value of none is dropped.
  using Params = std::vector<std::pair<QString, std::optional<QString>>>;

  explicit LastFmApiClient(std::optional<QString> sessionKey = std::nullopt,
                           std::shared_ptr<const LastFmConfig> config = buildLastFmConfig());

  const std::optional<QString>& sessionKey() const { return sessionKey_; }

  // A request token; none when the answer holds none. HTTP failures reach the caller.
  QCoro::Task<std::optional<QString>> getAuthToken();
  // The web authorisation page for the token.
  QUrl authUriForToken(const QString& token) const;
  // The session of an authorised token; none when the request fails (logged at error level).
  // An answer without a session is an error for the caller. Nothing of the answer is logged.
  QCoro::Task<std::optional<LastFmSession>> getSession(QString token);
  // Both do nothing without a session key; failures are logged, never raised.
  QCoro::Task<void> updateNowPlaying(Track track);
  QCoro::Task<void> scrobblePlay(QDateTime startTime, Track track);

  // The signature: the parameters that have a value, sorted by name in character-code order,
  // each as name followed by value, joined without separators, the secret appended, then MD5
  // of the UTF-8 bytes in lower-case hexadecimal.
  static QString _signParams(const Params& params, const QString& secret);
  // RFC 3986 percent-encoding of the UTF-8 bytes: everything but letters, digits and "-._~".
  static QByteArray percentEncode(const QString& value);
  // The query of `params` (values encoded, valueless ones dropped), in the given order.
  static QByteArray encodeQuery(const Params& params);
  // The duration texts: the shortest decimal that reads back to the value, whole numbers with
  // ".0" (now-playing), and the value truncated to an integer (scrobble).
  static QString nowPlayingDuration(double seconds);
  static QString scrobbleDuration(double seconds);

  // The token of a getToken answer; none when it holds none.
  static std::optional<QString> tokenOf(const QByteArray& body);
  // The session of a getSession answer; throws LastFmError when it holds none.
  static LastFmSession sessionOf(const QByteArray& body);

 private:
  enum class Method { get, post };
  Params signedParams(Params params) const;
  Params authTokenParams() const;
  Params sessionParams(const QString& token) const;
  static void logSessionFailure(const LastFmHttpError& e);
  Params trackParams(const Track& track, const QString& method,
                     const std::optional<QDateTime>& startTime) const;
  QCoro::Task<QByteArray> send(QString call, Method method, Params params) const;
  QCoro::Task<void> sendTrackCall(QString call, Params params) const;

  std::optional<QString> sessionKey_;
  std::shared_ptr<const LastFmConfig> config_;
};

}  // namespace sorvella
