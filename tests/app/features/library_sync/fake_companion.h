// A companion sync app for tests: an HTTP server on its own loopback address (the protocol's
// port is fixed, so each test binary takes an address of its own: 127.0.0.2, 127.0.0.3, …).
//
// It records every request target as sent and answers through `answer`: a status and body, or
// a stall (headers and nothing more, or nothing at all), or a body longer than its announced
// length would be.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>

class QTcpSocket;

namespace sorvella::test {

class FakeCompanion : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    // Nothing is sent at all (the request hangs).
    bool stall = false;
    // The headers and this many bytes of the body are sent, then nothing more.
    qint64 stallAfter = -1;
    // Announced instead of the body's own length; -1 sends the body without a length and
    // closes the connection after it.
    qint64 contentLength = -2;  // -2: the body's own length
    // The answer waits this long after the request arrived.
    int delayMs = 0;
  };

  explicit FakeCompanion(const QString& address, QObject* parent = nullptr);
  ~FakeCompanion() override;

  // The request target ("/files?recursive=true", "/file/a%20b.flac") to its answer.
  std::function<Answer(const QByteArray& target)> answer;

  QList<QByteArray> targets() const { return targets_; }
  // Requests whose connection is open now, and the most open at once so far.
  int open() const { return open_; }
  int mostOpen() const { return mostOpen_; }
  // The number of connections closed by the client before their answer was complete.
  int abandoned() const { return abandoned_; }

  // A JSON list of file entries.
  struct Entry {
    QString path;
    qint64 size;
    qint64 lastModified;
  };
  static QByteArray listOf(const QList<Entry>& entries);

 private:
  void onConnection();
  static void send(QTcpSocket* socket, const std::shared_ptr<bool>& complete, const Answer& a);

  QTcpServer server_;
  QList<QByteArray> targets_;
  int open_ = 0;
  int mostOpen_ = 0;
  int abandoned_ = 0;
};

}  // namespace sorvella::test
