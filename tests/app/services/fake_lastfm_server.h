// A Last.fm web service on 127.0.0.1 for tests.
//
// It records every request (method, path, the raw query and its decoded parameters in the
// order sent, headers, body), checks the signature of signed calls with its own secret the
// way the real service does (the decoded values, "+" read as a blank as form decoding does),
// answers the five calls, and can be told to fail.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <vector>

namespace sorvella::test {

// No Q_OBJECT: other test folders compile this file into their own binaries (see
// tests/app/features/settings/fake_lastfm_server_unit.cpp), where no moc runs for it.
class FakeLastFmServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery;
    QList<QPair<QString, QString>> params;  // decoded, in the order sent
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    bool signatureValid = false;

    QString param(const QString& name) const;
    bool has(const QString& name) const;
    QStringList names() const;
  };

  enum class Failure {
    none,
    status500,  // "500 Internal Server Error" with a short body
    drop,       // the connection closes without an answer
    notJson,    // "200 OK" with a body that is not JSON
    slow,       // the answer comes after `slowDelayMs`
  };

  FakeLastFmServer(QString apiKey, QString secret, QObject* parent = nullptr);

  QUrl webServiceRoot() const;  // http://127.0.0.1:<port>/2.0
  QUrl authPage() const;        // http://127.0.0.1:<port>/api/auth/

  // Every request from now on fails this way (none: answer normally).
  void setFailure(Failure failure) { failure_ = failure; }
  int slowDelayMs = 3000;

  // The token that auth.getToken hands out, and whether the user has granted it (here, or by
  // a GET of the authorisation page with the API key and the token, as a browser makes).
  QString token = QStringLiteral("tok-4f1c");
  void authorize(const QString& t) { authorized_.insert(t); }
  QString sessionKey = QStringLiteral("SESSIONKEY-9d2e71");
  QString user = QStringLiteral("listener");

  const std::vector<Request>& requests() const { return requests_; }
  std::vector<Request> requestsFor(const QString& method) const;
  void clear() { requests_.clear(); }

  // The signature the real service expects for these decoded parameters.
  static QString expectedSignature(const QList<QPair<QString, QString>>& params,
                                   const QString& secret);

 private:
  void onConnection();
  void handle(QTcpSocket* socket, Request request);
  void answer(QTcpSocket* socket, int status, const QByteArray& body);
  QByteArray answerFor(const Request& r, int* status);

  QTcpServer server_;
  QString apiKey_;
  QString secret_;
  Failure failure_ = Failure::none;
  QSet<QString> authorized_;
  std::vector<Request> requests_;
};

}  // namespace sorvella::test
