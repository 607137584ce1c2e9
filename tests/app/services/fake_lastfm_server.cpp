/*
 * Answers Last.fm web service calls over HTTP on a local port, for tests that need no real
 * account. Bytes from each connection are gathered until one request is whole, then its signature
 * is checked and the request recorded. After that either the chosen failure is played out or an
 * answer is picked by method, written, and the connection closed. Signing in has an order: the
 * authorisation page marks a token as granted, and only then does asking for a session succeed
 * with it.
 */
#include "tests/app/services/fake_lastfm_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace sorvella::test {

namespace {

// Form decoding as web servers do it: "+" is a blank, "%XX" a byte, the result UTF-8.
QString formDecode(QByteArray part) {
  // Blanks come first: decoding "%2B" yields a real plus that must survive. So "a%2Bb+c" becomes
  // "a+b c".
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

QByteArray json(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

const QString kTokenParam = QStringLiteral("token");

QByteArray errorBody(int code, const QString& message) {
  return json({{"error", code}, {"message", message}});
}

}  // namespace

// The first parameter of that name wins. A missing one gives a null string, which compares equal
// to an empty value, so has() is needed to tell the two apart.
QString FakeLastFmServer::Request::param(const QString& name) const {
  for (const auto& [n, v] : params) {
    if (n == name) return v;
  }
  return {};
}

bool FakeLastFmServer::Request::has(const QString& name) const {
  return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
}

QStringList FakeLastFmServer::Request::names() const {
  QStringList out;
  for (const auto& p : params) out << p.first;
  return out;
}

// Port 0 lets the system pick a free port, so several servers can run side by side. The addresses
// below read the port back, which works because listening has begun by the end of the constructor.
FakeLastFmServer::FakeLastFmServer(QString apiKey, QString secret, QObject* parent)
    : QObject(parent), apiKey_(std::move(apiKey)), secret_(std::move(secret)) {
  connect(&server_, &QTcpServer::newConnection, this, &FakeLastFmServer::onConnection);
  if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("fake Last.fm server cannot listen");
}

QUrl FakeLastFmServer::webServiceRoot() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/2.0").arg(server_.serverPort()));
}

QUrl FakeLastFmServer::authPage() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth/").arg(server_.serverPort()));
}

std::vector<FakeLastFmServer::Request> FakeLastFmServer::requestsFor(const QString& method) const {
  std::vector<Request> out;
  for (const auto& r : requests_) {
    if (r.param(QStringLiteral("method")) == method) out.push_back(r);
  }
  return out;
}

// Sorts the parameters by the bytes of their names, joins names and values without separators,
// adds the secret and takes the MD5 in hex. With b=2, a=1, format=json and the secret "s", the
// text hashed is "a1b2s".
QString FakeLastFmServer::expectedSignature(const QList<QPair<QString, QString>>& params,
                                            const QString& secret) {
  QList<QPair<QString, QString>> signedOnes;
  for (const auto& p : params) {
    if (p.first != QLatin1String("api_sig") && p.first != QLatin1String("format")) signedOnes << p;
  }
  std::sort(signedOnes.begin(), signedOnes.end(),
            [](const auto& a, const auto& b) { return a.first.toUtf8() < b.first.toUtf8(); });
  QByteArray text;
  for (const auto& [n, v] : signedOnes) text += n.toUtf8() + v.toUtf8();
  text += secret.toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

void FakeLastFmServer::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A request may arrive in several pieces, so each connection has its own buffer, kept alive by
    // the handler that fills it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      Request r;
      const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
      const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
      r.method = start.value(0);
      const QByteArray target = start.value(1);
      const qsizetype q = target.indexOf('?');
      r.path = q < 0 ? target : target.left(q);
      r.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case, so the length is found below however the client spelled
        // it. Lines without a name before the colon are skipped.
        if (colon > 0)
          r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
      }
      const qsizetype length = r.headers.value("content-length", "0").toLongLong();
      // The 4 is the blank line after the headers. With headerEnd at 100 and a length of 20, at
      // least 124 bytes must be there; until then the buffer is kept for the next piece.
      if (buffer->size() < headerEnd + 4 + length) return;
      r.body = buffer->mid(headerEnd + 4, length);
      buffer->clear();
      if (!r.rawQuery.isEmpty()) {
        for (const QByteArray& part : r.rawQuery.split('&')) {
          const qsizetype eq = part.indexOf('=');
          r.params << qMakePair(formDecode(part.left(eq)),
                                eq < 0 ? QString() : formDecode(part.mid(eq + 1)));
        }
      }
      // One request per connection: whatever arrives later on this socket is no longer read, in
      // keeping with the "Connection: close" of the answer.
      disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
      handle(socket, std::move(r));
    });
  }
}

// The order of the checks decides which error a client sees. The API key comes first, for the
// authorisation page too. A token is given without a signature, a session needs a valid signature
// and a granted token, and the remaining methods need the session key as well.
QByteArray FakeLastFmServer::answerFor(const Request& r, int* status) {
  const QString method = r.param(QStringLiteral("method"));
  *status = 200;
  if (r.param(QStringLiteral("api_key")) != apiKey_) {
    *status = 403;
    return errorBody(10, QStringLiteral("Invalid API key"));
  }
  // The authorisation page, opened in the browser: the user grants the token access there.
  if (r.path == authPage().path().toUtf8()) {
    authorize(r.param(kTokenParam));
    return "<html><body>Access granted.</body></html>";
  }
  if (method == QLatin1String("auth.getToken")) return json({{"token", token}});
  if (!r.signatureValid) {
    *status = 403;
    return errorBody(13, QStringLiteral("Invalid method signature supplied"));
  }
  if (method == QLatin1String("auth.getSession")) {
    if (!authorized_.contains(r.param(QStringLiteral("token")))) {
      *status = 403;
      return errorBody(14,
                       QStringLiteral("Unauthorized Token - This token has not been authorized"));
    }
    return json({{"session", QJsonObject{{"name", user}, {"key", sessionKey}, {"subscriber", 0}}}});
  }
  if (r.param(QStringLiteral("sk")) != sessionKey) {
    *status = 403;
    return errorBody(9, QStringLiteral("Invalid session key - Please re-authenticate"));
  }
  if (method == QLatin1String("track.updateNowPlaying")) {
    return json({{"nowplaying", QJsonObject{{"track", r.param(QStringLiteral("track"))}}}});
  }
  if (method == QLatin1String("track.scrobble")) {
    return json(
        {{"scrobbles", QJsonObject{{"@attr", QJsonObject{{"accepted", 1}, {"ignored", 0}}}}}});
  }
  *status = 400;
  return errorBody(3, QStringLiteral("Invalid Method"));
}

// The request is recorded before any failure is played out, so tests can also count the calls that
// were dropped or answered with an error.
void FakeLastFmServer::handle(QTcpSocket* socket, Request r) {
  r.signatureValid = r.param(QStringLiteral("api_sig")) == expectedSignature(r.params, secret_);
  requests_.push_back(r);

  switch (failure_) {
    case Failure::drop:
      socket->abort();
      socket->deleteLater();
      return;
    case Failure::status500:
      answer(socket, 500, "<html>upstream failed</html>");
      return;
    case Failure::notJson:
      // Status 200 on purpose: only reading the body can reveal this failure.
      answer(socket, 200, "<html>not json</html>");
      return;
    case Failure::slow: {
      int status = 0;
      // The answer is settled before the wait, so a token or key changed meanwhile does not alter
      // it.
      const QByteArray body = answerFor(r, &status);
      // The client may give up during the delay, and its socket is then deleted. The guarded
      // pointer turns null in that case, and the answer is dropped.
      QPointer<QTcpSocket> guarded(socket);
      QTimer::singleShot(slowDelayMs, this, [this, guarded, status, body] {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
          answer(guarded, status, body);
      });
      return;
    }
    case Failure::none:
      break;
  }
  int status = 0;
  const QByteArray body = answerFor(r, &status);
  answer(socket, status, body);
}

// The length is counted in bytes, as HTTP wants it. Disconnecting still sends what has been
// written before the socket closes.
void FakeLastFmServer::answer(QTcpSocket* socket, int status, const QByteArray& body) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  socket->write(out);
  socket->disconnectFromHost();
}

}  // namespace sorvella::test
