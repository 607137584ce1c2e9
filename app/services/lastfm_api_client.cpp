/*
 * Builds, signs and sends Last.fm calls through Qt's network classes, as coroutines that resume
 * once the reply has finished. A parameter builder gives an ordered list, signedParams drops the
 * valueless entries and adds the signature, and send turns the list into a query and returns the
 * body or throws LastFmHttpError. Linking an account runs getAuthToken, authUriForToken and
 * getSession in that order. getSession returns the key without storing it here, as sessionKey_ is
 * set by the constructor alone. Both track calls go through sendTrackCall, which logs HTTP
 * failures instead of passing them on.
 */
#include "services/lastfm_api_client.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <cmath>

#include <qcoro/qcoronetworkreply.h>

#include "core/log.h"
#include "state/last_fm_session_key_response.h"

namespace sorvella {

namespace {

const QString kFormat = QStringLiteral("format");
const QString kJson = QStringLiteral("json");
const QString kToken = QStringLiteral("token");
const QString kGetToken = QStringLiteral("auth.getToken");
const QString kGetSession = QStringLiteral("auth.getSession");
const QString kNowPlaying = QStringLiteral("track.updateNowPlaying");
const QString kScrobble = QStringLiteral("track.scrobble");
const QByteArray kUserAgent = QByteArrayLiteral("Sorvella/1.0");
// Enough of a body to see what the server said, without flooding the log.
constexpr qsizetype kLoggedBodyLimit = 2000;

// Signing and encoding share this one test of presence. With two different tests the server would
// compute the signature over another set of parameters than the one signed here, and refuse the
// call.
bool hasValue(const std::optional<QString>& value) {
  return value && !value->isEmpty();
}

std::optional<QString> text(const std::optional<QString>& value) {
  return hasValue(value) ? value : std::nullopt;
}
std::optional<QString> text(const QString& value) {
  return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}
// A number of 0 is a value and becomes "0"; only none is left out.
std::optional<QString> number(const std::optional<qint64>& value) {
  return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

QString loggedBody(const QByteArray& body) {
  // The limit counts bytes, not characters, so the cut may fall inside a multi-byte character;
  // fromUtf8 then yields a replacement character there. A body of exactly 2000 bytes is logged
  // whole, one of 2001 is cut and marked.
  QString s = QString::fromUtf8(body.left(kLoggedBodyLimit));
  if (body.size() > kLoggedBodyLimit) s += QStringLiteral("…");
  return s;
}

// The failure's cause without QNetworkReply::errorString, which quotes the address.
QString networkReason(QNetworkReply::NetworkError error, int status) {
  // A status takes precedence over the error code: an answer with 403 reads "HTTP 403" whatever
  // error Qt derived from it. The switch is reached only with status 0, when no HTTP answer came.
  if (status != 0) return QStringLiteral("HTTP %1").arg(status);
  switch (error) {
    // Qt reports an expired transfer timeout as a cancelled operation, so both codes mean a
    // time-out here.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
      return QStringLiteral("timed out");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("connection closed by the server");
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("host not found");
    default:
      return QStringLiteral("network error %1").arg(int(error));
  }
}

QJsonObject jsonObject(const QByteArray& body) {
  // Text that is not JSON gives a null document, and an array is not an object; both end as an
  // empty object. Looking up a name in that yields an undefined value, so callers need no separate
  // check for a malformed body.
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

// The base class is initialised before the members, so call is read for the message before it is
// moved into call_.
LastFmError::LastFmError(QString call, int httpStatus, QString reason)
    : std::runtime_error(
          (QStringLiteral("Last.fm ") + call + QStringLiteral(" failed: ") + reason).toStdString()),
      call_(std::move(call)),
      httpStatus_(httpStatus) {}

// An empty key is stored as none, which lets the track calls test sessionKey_ for presence alone.
// config must not be null, as the request builders dereference it unchecked.
LastFmApiClient::LastFmApiClient(std::optional<QString> sessionKey,
                                 std::shared_ptr<const LastFmConfig> config)
    : sessionKey_(text(sessionKey)), config_(std::move(config)) {}

// ---------------------------------------------------------------- encoding and signing

QString LastFmApiClient::_signParams(const Params& params, const QString& secret) {
  // For example b=2, a=1 and an empty c with the secret "s" are joined to "a1b2s", and the MD5 of
  // that is the signature.
  std::vector<std::pair<QString, QString>> kept;
  for (const auto& [name, value] : params) {
    if (hasValue(value)) kept.emplace_back(name, *value);
  }
  // QString's operator< compares code units and ignores the locale, so the order, and with it the
  // signature, is the same on every machine.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QString joined;
  for (const auto& [name, value] : kept) joined += name + value;
  joined += secret;
  return QString::fromLatin1(
      QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray LastFmApiClient::percentEncode(const QString& value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const QByteArray bytes = value.toUtf8();
  QByteArray out;
  // Three output bytes per input byte is the worst case, so the appends below never outgrow the
  // buffer.
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    // char may be signed: without the cast a byte such as 0xC3 could be negative, and the shift
    // below would index outside hex.
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                            (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' || u == '~';
    if (unreserved) {
      out += char(u);
    } else {
      out += '%';
      // The high four bits come first: "+" is 0x2B and becomes %2B, and "é", the two bytes C3 A9,
      // becomes %C3%A9.
      out += hex[u >> 4];
      out += hex[u & 0x0F];
    }
  }
  return out;
}

QByteArray LastFmApiClient::encodeQuery(const Params& params) {
  QByteArray query;
  for (const auto& [name, value] : params) {
    if (!hasValue(value)) continue;
    // The separator depends on what has been written, not on the position in the list, so dropped
    // parameters at the front leave no leading "&".
    if (!query.isEmpty()) query += '&';
    query += percentEncode(name) + '=' + percentEncode(*value);
  }
  return query;
}

QString LastFmApiClient::nowPlayingDuration(double seconds) {
  QString s = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
  // 180.0 is first printed as "180" and gets its ".0" here, while 180.5 stays as it is. Infinity,
  // NaN and exponent forms are left alone, since "1e+20.0" would not be a number.
  const bool plainInteger = std::isfinite(seconds) && !s.contains(u'.') && !s.contains(u'e');
  return plainInteger ? s + QStringLiteral(".0") : s;
}

QString LastFmApiClient::scrobbleDuration(double seconds) {
  // 215.9 gives "215". The value must be finite and fit in a qint64, as the cast is undefined
  // otherwise; trackParams tests for finiteness before it calls this.
  return QString::number(static_cast<qint64>(std::trunc(seconds)));
}

LastFmApiClient::Params LastFmApiClient::signedParams(Params params) const {
  std::erase_if(params, [](const auto& p) { return !hasValue(p.second); });
  // The signature is taken before api_sig and format are appended, because Last.fm leaves both out
  // of the signed text. Adding format any earlier would make the signature wrong.
  const QString signature = _signParams(params, config_->apiSecret());
  params.emplace_back(QStringLiteral("api_sig"), signature);
  params.emplace_back(kFormat, kJson);
  return params;
}

LastFmApiClient::Params LastFmApiClient::trackParams(
    const Track& track, const QString& method, const std::optional<QDateTime>& startTime) const {
  // Stays none for a missing, infinite or NaN duration, and is then dropped on signing. A length
  // of 215 seconds is sent as "215" with a start time (a scrobble) and as "215.0" without one (a
  // now-playing notice).
  std::optional<QString> duration;
  if (track.duration && std::isfinite(*track.duration)) {
    duration = startTime ? scrobbleDuration(*track.duration) : nowPlayingDuration(*track.duration);
  }
  // This order only shapes the query, as _signParams sorts for itself. Entries without a value may
  // stay in the list, since signedParams removes them.
  Params params{
      {QStringLiteral("api_key"), text(config_->apiKey())},
      {QStringLiteral("albumArtist"), text(track.albumArtist)},
      {QStringLiteral("artist"), text(track.artist.text())},
      {QStringLiteral("album"), text(track.album.text())},
      {QStringLiteral("duration"), duration},
      {QStringLiteral("method"), method},
      {QStringLiteral("sk"), sessionKey_},
  };
  // toSecsSinceEpoch counts from 1970 in UTC whatever time zone startTime carries, so no
  // conversion is needed first.
  if (startTime)
    params.emplace_back(QStringLiteral("timestamp"),
                        QString::number(startTime->toSecsSinceEpoch()));
  params.emplace_back(QStringLiteral("track"), text(track.title.text()));
  params.emplace_back(QStringLiteral("trackNumber"), number(track.trackNumber));
  return params;
}

// ---------------------------------------------------------------- HTTP

QCoro::Task<QByteArray> LastFmApiClient::send(QString call, Method method, Params params) const {
  QUrl url = config_->webServiceRoot();
  QString path = url.path();
  // A configured root gives the same address with or without its final slash.
  if (!path.endsWith(u'/')) path += u'/';
  url.setPath(path);
  // The encoded query is plain ASCII, so fromLatin1 loses nothing, and StrictMode takes it as
  // already encoded, without the repairs of the tolerant mode.
  url.setQuery(QString::fromLatin1(encodeQuery(params)), QUrl::StrictMode);

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
  // Qt takes this number as milliseconds, so requestTimeout must count in that unit; 0 would turn
  // the timeout off.
  request.setTransferTimeout(int(config_->requestTimeout().count()));
  if (method == Method::post) {
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
  }

  // A fresh client per call, as each call stands on its own.
  QNetworkAccessManager network;
  // reply is declared after network so that it is destroyed first. The manager is the reply's
  // parent and deletes it too, so the reverse order would delete it twice.
  std::unique_ptr<QNetworkReply> reply(method == Method::get ? network.get(request)
                                                             : network.post(request, QByteArray()));
  auto replyAwaiter = qCoro(reply.get());
  auto finished = replyAwaiter.waitForFinished();
  co_await std::move(finished);

  // Without an HTTP answer the attribute is an invalid QVariant, which toInt turns into 0, the
  // value networkReason reads as "no answer".
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
  // Both tests count: the error catches a connection lost after a 200 has arrived, the range a
  // status that Qt does not report as an error.
  const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
  if (!ok) throw LastFmHttpError(call, status, networkReason(reply->error(), status), body);
  co_return body;
}

// The parameter lists are built outside the coroutines: GCC 12 cannot compile QStringLiteral
// inside a braced list in a coroutine body. Likewise every awaited task whose making takes a
// temporary with a destructor is made in a statement of its own, as GCC 12 can destroy such a
// temporary inside a co_await expression twice.
LastFmApiClient::Params LastFmApiClient::authTokenParams() const {
  // This call goes out unsigned, so format is listed here rather than added by signedParams.
  return {{QStringLiteral("api_key"), text(config_->apiKey())},
          {kFormat, kJson},
          {QStringLiteral("method"), kGetToken}};
}

LastFmApiClient::Params LastFmApiClient::sessionParams(const QString& token) const {
  return signedParams({{QStringLiteral("api_key"), text(config_->apiKey())},
                       {QStringLiteral("method"), kGetSession},
                       {QStringLiteral("token"), text(token)}});
}

QCoro::Task<std::optional<QString>> LastFmApiClient::getAuthToken() {
  auto request = send(kGetToken, Method::get, authTokenParams());
  const QByteArray body = co_await std::move(request);
  co_return tokenOf(body);
}

// {"token":"abc"} gives abc. A missing token, a number, an empty text or a body that is not a JSON
// object gives none.
std::optional<QString> LastFmApiClient::tokenOf(const QByteArray& body) {
  const QJsonValue token = jsonObject(body).value(kToken);
  return token.isString() && !token.toString().isEmpty() ? std::optional<QString>(token.toString())
                                                         : std::nullopt;
}

QUrl LastFmApiClient::authUriForToken(const QString& token) const {
  QUrl url = config_->authPage();
  // setQuery replaces any query the configured page has. Both values are encoded first, so an "&"
  // inside one travels as %26 and cannot start another parameter.
  url.setQuery(QStringLiteral("api_key=") + QString::fromLatin1(percentEncode(config_->apiKey())) +
                   QStringLiteral("&token=") + QString::fromLatin1(percentEncode(token)),
               QUrl::StrictMode);
  return url;
}

QCoro::Task<std::optional<LastFmSession>> LastFmApiClient::getSession(QString token) {
  QByteArray body;
  try {
    auto request = send(kGetSession, Method::get, sessionParams(token));
    body = co_await std::move(request);
  } catch (const LastFmHttpError& e) {
    // The answer of this call can hold the session key: nothing of it is logged.
    logSessionFailure(e);
    co_return std::nullopt;
  }
  // sessionOf throws the base class LastFmError, which the handler above would not match, so a 2xx
  // answer without a session reaches the caller as an exception, not as none.
  co_return sessionOf(body);
}

// Leaves out e.body(), which sendTrackCall does log for its own calls.
void LastFmApiClient::logSessionFailure(const LastFmHttpError& e) {
  qCCritical(lcLastfm).noquote() << QStringLiteral("LastFmApiClient.getSession: request failed");
  qCCritical(lcLastfm).noquote() << QStringLiteral("LastFmApiClient.getSession: ") +
                                        QString::fromUtf8(e.what());
}

LastFmSession LastFmApiClient::sessionOf(const QByteArray& body) {
  // getSession comes here only after send has accepted the status; the exact code is not passed
  // along, so both errors below give 200.
  const QJsonValue session = jsonObject(body).value(QStringLiteral("session"));
  if (!session.isObject())
    throw LastFmError(kGetSession, 200, QStringLiteral("the answer holds no session"));
  const LastFMSessionKeyResponse response = LastFMSessionKeyResponse::fromJson(session.toObject());
  if (response.key.isEmpty())
    throw LastFmError(kGetSession, 200, QStringLiteral("the session holds no key"));
  return LastFmSession{response.key, response.name};
}

QCoro::Task<void> LastFmApiClient::sendTrackCall(QString call, Params params) const {
  try {
    // send gets a copy of call, as the name is needed for the log after the wait; params is not
    // read again and is moved.
    auto request = send(call, Method::post, signedParams(std::move(params)));
    const QByteArray body = co_await std::move(request);
    qCDebug(lcLastfm).noquote()
        << QStringLiteral("LastFmApiClient.%1: %2").arg(call, loggedBody(body));
  } catch (const LastFmHttpError& e) {
    qCCritical(lcLastfm).noquote()
        << QStringLiteral("LastFmApiClient: ") + QString::fromUtf8(e.what());
    qCCritical(lcLastfm).noquote()
        << QStringLiteral("LastFmApiClient.%1 response: %2").arg(call, loggedBody(e.body()));
  }
}

QCoro::Task<void> LastFmApiClient::updateNowPlaying(Track track) {
  if (!sessionKey_) co_return;
  // The name goes in twice: as the label for logs and errors, and as the method parameter the
  // server sees.
  auto call = sendTrackCall(kNowPlaying, trackParams(track, kNowPlaying, std::nullopt));
  co_await std::move(call);
}

QCoro::Task<void> LastFmApiClient::scrobblePlay(QDateTime startTime, Track track) {
  if (!sessionKey_) co_return;
  // Passing startTime adds the timestamp and switches the duration to whole seconds.
  auto call = sendTrackCall(kScrobble, trackParams(track, kScrobble, startTime));
  co_await std::move(call);
}

}  // namespace sorvella
