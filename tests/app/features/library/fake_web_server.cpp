/*
 * Accepts connections on the loopback address, gathers each request up to its blank line, records
 * it and writes back the answer registered for its path. Then it closes the connection, unless the
 * answer is a stall.
 */
#include "tests/app/features/library/fake_web_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace sorvella::test {

FakeWebServer::FakeWebServer() {
  // With no port given, the system picks a free one, which root() reports.
  server_.listen(QHostAddress::LocalHost);
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    // One signal may stand for several waiting connections.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    }
  });
}

QUrl FakeWebServer::root() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void FakeWebServer::serve(QTcpSocket* socket) {
  // A request may arrive in pieces, so the unfinished part is kept on the socket until the blank
  // line comes.
  QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
  const qsizetype end = buffered.indexOf("\r\n\r\n");
  if (end < 0) {
    socket->setProperty("buffered", buffered);
    return;
  }
  socket->setProperty("buffered", buffered.mid(end + 4));
  const QList<QByteArray> lines = buffered.left(end).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  Request request{requestLine.value(1), {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  requests_ << request;

  const QByteArray path = request.target.left(
      request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
  const Answer answer = answers_.value(path, Answer{404, "not found", {}, false});
  // The request is already recorded, so tests can wait for a stalled one.
  if (answer.stall) return;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Recorded\r\n";
  for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + QByteArray::number(answer.body.size()) +
         "\r\nConnection: close\r\n\r\n" + answer.body;
  socket->write(out);
  // Closes after the pending bytes are written.
  socket->disconnectFromHost();
}

}  // namespace sorvella::test
