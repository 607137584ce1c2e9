// The companion sync app's protocol: plain HTTP to port 41324 of the host the user typed, a file
// list (GET /files?recursive=true, a JSON array) and file downloads (GET /file/<path>).
//
// Everything that arrives is outside input and is checked before it is used:
// - the host is set as the URL's host and nothing else (text holding "/", "@", "?" or "#", or
//   that is no host name or address, is refused), and each segment of a remote path is
//   percent-encoded into the download URL;
// - redirects are not followed, and an answer outside 2xx is a failure;
// - a request that receives nothing for the idle time-out (30 s) fails, so a stalled companion
//   never holds a listing or a download for ever;
// - the file list is refused above 64 MB, a download above its listed size;
// - a download goes into a temporary file beside its target, renamed over it only once it is
//   complete; a failed download leaves the old file as it was and nothing else behind.
// `abortAll` ends every request in flight (as "Cancel" does).
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "state/library_sync_state.h"

class QNetworkReply;

namespace sorvella {

class CompanionError : public std::runtime_error {
 public:
  enum class Kind {
    invalidHost,  // the typed host is no host
    connection,   // the companion cannot be reached
    timedOut,     // nothing arrived for the idle time-out
    aborted,      // abortAll ended it
    tooLarge,     // more than the list limit or the listed size
    http,         // any other failure of the request (an answer outside 2xx, ...)
    file,         // the local file could not be written
  };
  CompanionError(Kind kind, const QString& message)
      : std::runtime_error(message.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class CompanionClient {
 public:
  static constexpr quint16 kPort = 41324;
  static constexpr qint64 kListLimit = 64LL * 1024 * 1024;

  explicit CompanionClient(std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));
  ~CompanionClient();
  CompanionClient(const CompanionClient&) = delete;
  CompanionClient& operator=(const CompanionClient&) = delete;

  // http://<host>:41324<encodedPath>; throws CompanionError(invalidHost) for a host that is
  // not one. `encodedPath` is already percent-encoded.
  static QUrl urlFor(const QString& host, const QString& encodedPath, const QString& query = {});
  // "/file/" and each "/"-separated segment of `path` percent-encoded.
  static QString downloadPath(const QString& path);

  // The companion's list, as it sent it. A body that is not a JSON array of file objects
  // throws JsonTypeError.
  QCoro::Task<QList<LibrarySyncFile>> fetchFiles(QString host);
  // The entries of a /files answer; throws JsonTypeError unless it is a JSON array of file
  // objects.
  static QList<LibrarySyncFile> parseFileList(const QByteArray& body);
  // Downloads `file` to `localPath` (whose folder exists) through a temporary file beside it,
  // then sets its modification time to the listed one.
  QCoro::Task<void> download(QString host, LibrarySyncFile file, QString localPath);

  void abortAll();
  int inFlight() const { return int(inFlight_.size()); }

 private:
  // Runs a GET, handing each piece of the body to `sink` (false stops it as a failure), up to
  // `limit` bytes in all; fails as described above.
  QCoro::Task<void> get(QUrl url, std::function<bool(const QByteArray&)> sink, qint64 limit);

  // A network manager opens at most six connections to one host; the sync downloads ten at a
  // time, so its requests are spread over two.
  std::array<QNetworkAccessManager, 2> networks_;
  std::chrono::milliseconds idleTimeout_;
  QSet<QNetworkReply*> inFlight_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sorvella
