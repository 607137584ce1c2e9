// A web server on 127.0.0.1 that plays recorded answers: one per path (the query is not part
// of the match), each a status with a body and headers, or no answer at all (a stall). Every
// request is recorded as it arrived: its raw target and its headers.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace sorvella::test {

class FakeWebServer : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool stall = false;  // the connection stays open without an answer
  };
  struct Request {
    QByteArray target;                      // path and query, as sent
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
  };

  FakeWebServer();

  QUrl root() const;  // http://127.0.0.1:<port>
  void answer(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }
  const QList<Request>& requests() const { return requests_; }

 private:
  void serve(class QTcpSocket* socket);

  QTcpServer server_;
  QHash<QByteArray, Answer> answers_;
  QList<Request> requests_;
};

}  // namespace sorvella::test
