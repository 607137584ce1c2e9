/*
 * Speaks just enough HTTP over raw sockets for a test to steer status, length and timing. A
 * connection's handlers share one buffer and one completion flag: once a header block is in, its
 * target is recorded and handed to `answer`, and the result is sent at once, after a delay or not
 * at all. The flag is set when a whole answer has been written, so a disconnect without it counts
 * as abandoned.
 */
#include "tests/app/features/library_sync/fake_companion.h"

#include <QTimer>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace sorvella::test {

FakeCompanion::FakeCompanion(const QString& address, QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, [this] { onConnection(); });
  if (!server_.listen(QHostAddress(address), 41324))
    qFatal("the fake companion cannot listen on %s:41324", qPrintable(address));
}

FakeCompanion::~FakeCompanion() {
  server_.close();
}

QByteArray FakeCompanion::listOf(const QList<Entry>& entries) {
  QJsonArray list;
  for (const Entry& e : entries)
    list.append(QJsonObject{
        {"size", double(e.size)}, {"path", e.path}, {"last_modified", double(e.lastModified)}});
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void FakeCompanion::onConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    auto complete = std::make_shared<bool>(false);
    ++open_;
    mostOpen_ = std::max(mostOpen_, open_);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, complete] {
      --open_;
      if (!*complete) ++abandoned_;
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, complete] {
      *buffer += socket->readAll();
      // A request head may arrive in pieces; nothing is parsed until its closing blank line is
      // buffered.
      if (buffer->indexOf("\r\n\r\n") < 0) return;
      const QByteArray target = buffer->left(buffer->indexOf("\r\n")).split(' ').value(1);
      buffer->clear();
      targets_.append(target);
      const Answer a = answer ? answer(target) : Answer{404, "no handler"};
      if (a.stall) return;
      if (a.delayMs > 0) {
        // With the socket as context, the timer is dropped if the client leaves and the socket is
        // deleted first.
        QTimer::singleShot(a.delayMs, socket, [socket, complete, a] { send(socket, complete, a); });
        return;
      }
      send(socket, complete, a);
    });
  }
}

void FakeCompanion::send(QTcpSocket* socket, const std::shared_ptr<bool>& complete,
                         const Answer& a) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\n";
  const qint64 length = a.contentLength == -2 ? a.body.size() : a.contentLength;
  if (length >= 0) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head);
  if (a.stallAfter >= 0) {
    socket->write(a.body.left(a.stallAfter));
    return;
  }
  socket->write(a.body);
  *complete = true;
  // Qt closes the connection after the pending bytes are written, which also ends a body sent
  // without a length.
  socket->disconnectFromHost();
}

}  // namespace sorvella::test
