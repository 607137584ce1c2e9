/*
 * Fetches the companion's file list and its files over HTTP and turns a failed request into a
 * CompanionError whose kind tells the cause. Both fetchFiles and download build their URL with
 * urlFor and pass a sink to get, which runs the request, hands over the body piece by piece and
 * throws after the reply has finished if something went wrong. Replies under way sit in inFlight_,
 * which get uses to choose a network manager and abortAll to end them. After its wait, get looks
 * at the shared alive_ flag before it changes that set.
 */
#include "features/library_sync/companion_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "platform/async/completer.h"

namespace sorvella {

CompanionClient::CompanionClient(std::chrono::milliseconds idleTimeout)
    : idleTimeout_(idleTimeout) {
  for (QNetworkAccessManager& network : networks_)
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// A get() that is still waiting holds its own reference to the flag, so it can read false there
// after the client is gone and leave inFlight_ alone.
CompanionClient::~CompanionClient() {
  *alive_ = false;
}

QUrl CompanionClient::urlFor(const QString& host, const QString& encodedPath,
                             const QString& query) {
  const QString name = host.trimmed();
  const bool refused = name.isEmpty() || name.contains(u'/') || name.contains(u'@') ||
                       name.contains(u'?') || name.contains(u'#');
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  // Strict mode makes QUrl reject a malformed name instead of repairing it. The host is then empty
  // or the URL invalid, and the next check treats both as a refusal.
  if (!refused) url.setHost(name, QUrl::StrictMode);
  if (refused || !url.isValid() || url.host().isEmpty())
    throw CompanionError(CompanionError::Kind::invalidHost,
                         QStringLiteral("\"%1\" is not a host name or address.").arg(host));
  url.setPort(kPort);
  url.setPath(encodedPath, QUrl::StrictMode);
  if (!query.isEmpty()) url.setQuery(query, QUrl::StrictMode);
  return url;
}

QString CompanionClient::downloadPath(const QString& path) {
  // "A/B #1.mp3" becomes "/file/A/B%20%231.mp3". The path is split first because encoding it whole
  // would turn its slashes into %2F, and a bare "#" would start a URL fragment.
  QStringList segments;
  for (const QString& segment : path.split(u'/'))
    segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
  return QStringLiteral("/file/") + segments.join(u'/');
}

void CompanionClient::abortAll() {
  // Iterates over a copy, because abort() emits finished at once and a get() that resumes removes
  // its reply from inFlight_.
  const QSet<QNetworkReply*> running = inFlight_;
  for (QNetworkReply* reply : running) {
    // Set before abort(), so that get() can tell this ending from the aborts its own handlers
    // make.
    reply->setProperty("sorvellaAborted", true);
    reply->abort();
  }
}

QCoro::Task<void> CompanionClient::get(QUrl url, std::function<bool(const QByteArray&)> sink,
                                       qint64 limit) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // The manager with the fewest requests in flight.
  QNetworkAccessManager* network = &networks_[0];
  // -1 stands for "none looked at yet", so the first manager is taken to begin with and a later
  // one wins only with strictly fewer requests. Ten requests started in a row on an idle client
  // alternate and end up five on each.
  qsizetype fewest = -1;
  for (QNetworkAccessManager& candidate : networks_) {
    const qsizetype n = std::count_if(inFlight_.cbegin(), inFlight_.cend(),
                                      [&](QNetworkReply* r) { return r->manager() == &candidate; });
    if (fewest < 0 || n < fewest) {
      fewest = n;
      network = &candidate;
    }
  }
  QNetworkReply* reply = network->get(request);
  inFlight_.insert(reply);

  // The handlers note here why they aborted, since the aborted reply itself reports only a
  // cancelled operation.
  struct Outcome {
    bool timedOut = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    qint64 received = 0;
  };
  auto outcome = std::make_shared<Outcome>();
  auto finished = std::make_shared<platform::Completer<void>>();
  // As a child of the reply, the timer goes away with it and cannot fire for a deleted request.
  auto* idle = new QTimer(reply);
  idle->setSingleShot(true);
  idle->setInterval(idleTimeout_);
  QObject::connect(idle, &QTimer::timeout, reply, [reply, outcome] {
    outcome->timedOut = true;
    reply->abort();
  });
  // Starting a running timer begins its full interval again, so the limit is on silence, not on
  // the length of the whole transfer.
  const auto activity = [idle] { idle->start(); };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                   [reply, outcome, limit, activity] {
                     activity();
                     // Stops on the announced length before the body is read. An answer without
                     // that header passes here and is held to the limit by the running total in
                     // readyRead.
                     const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                     if (length.isValid() && length.toLongLong() > limit) {
                       outcome->tooLarge = true;
                       reply->abort();
                     }
                   });
  QObject::connect(
      reply, &QNetworkReply::readyRead, reply, [reply, outcome, limit, sink, activity] {
        activity();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) return;  // the body of a refusal is not kept
        const QByteArray piece = reply->readAll();
        // Counted before the sink is called, so the piece that crosses the limit is never handed
        // over: with a limit of 100, pieces of 60 and 50 make 110 and the second is dropped.
        outcome->received += piece.size();
        if (outcome->received > limit) {
          outcome->tooLarge = true;
          reply->abort();
        } else if (!sink(piece)) {
          outcome->sinkFailed = true;
          reply->abort();
        }
      });
  QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished->complete(); });
  // Started before anything has arrived, so the time spent connecting counts as silence too.
  idle->start();

  const auto done = finished->future();
  const std::shared_ptr<bool> alive = alive_;
  co_await done;
  if (*alive) inFlight_.remove(reply);
  // The deletion waits for the event loop, so the reply can still be read below.
  reply->deleteLater();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  using Kind = CompanionError::Kind;
  // The noted reasons come before the reply's own error: after an abort that error is a cancelled
  // operation, which the switch would report as a plain http failure.
  if (reply->property("sorvellaAborted").toBool())
    throw CompanionError(Kind::aborted, QStringLiteral("Cancelled."));
  if (outcome->timedOut)
    throw CompanionError(
        Kind::timedOut,
        QStringLiteral("No answer from the host for %1 seconds.")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(idleTimeout_).count()));
  if (outcome->tooLarge)
    throw CompanionError(
        Kind::tooLarge,
        QStringLiteral("The answer from %1 is larger than expected.").arg(url.toString()));
  if (outcome->sinkFailed)
    throw CompanionError(Kind::file, QStringLiteral("Cannot write the file."));
  switch (error) {
    case QNetworkReply::NoError:
      break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
      throw CompanionError(Kind::connection, reply->errorString());
    default:
      throw CompanionError(Kind::http, reply->errorString());
  }
  // As redirects are not followed, a 302 arrives without a network error and is turned into a
  // failure here.
  if (status < 200 || status > 299)
    throw CompanionError(Kind::http,
                         QStringLiteral("The host answered with status %1.").arg(status));
}

QCoro::Task<QList<LibrarySyncFile>> CompanionClient::fetchFiles(QString host) {
  const QUrl url = urlFor(host, QStringLiteral("/files"), QStringLiteral("recursive=true"));
  auto body = std::make_shared<QByteArray>();
  auto request = get(
      url,
      [body](const QByteArray& piece) {
        body->append(piece);
        return true;
      },
      kListLimit);
  co_await std::move(request);
  // A list of 100,000 entries takes a while to parse: a worker does it.
  struct Parsed {
    QList<LibrarySyncFile> files;
    // Carries the exception over by hand, because QtConcurrent would replace a type it does not
    // know with its own and the caller would no longer see a JsonTypeError.
    std::exception_ptr error;
  };
  QFuture<Parsed> parsing = QtConcurrent::run([body] {
    Parsed parsed;
    try {
      parsed.files = parseFileList(*body);
    } catch (...) {
      parsed.error = std::current_exception();
    }
    return parsed;
  });
  Parsed parsed = co_await parsing;
  if (parsed.error) std::rethrow_exception(parsed.error);
  co_return std::move(parsed.files);
}

// "[]" gives an empty list, while an empty body is a parse error and throws. One entry of the
// wrong type refuses the whole list.
QList<LibrarySyncFile> CompanionClient::parseFileList(const QByteArray& body) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isArray())
    throw JsonTypeError("the companion's file list is not a JSON array");
  QList<LibrarySyncFile> files;
  const QJsonArray entries = document.array();
  files.reserve(entries.size());
  for (const QJsonValue& entry : entries) {
    if (!entry.isObject())
      throw JsonTypeError("an entry of the companion's file list is not an object");
    files.append(LibrarySyncFile::fromJson(entry.toObject()));
  }
  return files;
}

QCoro::Task<void> CompanionClient::download(QString host, LibrarySyncFile file, QString localPath) {
  const QUrl url = urlFor(host, downloadPath(file.path));
  // QSaveFile writes beside the target and renames over it on commit; dropped uncommitted, it
  // removes its temporary file and leaves the target as it was.
  auto target = std::make_shared<QSaveFile>(localPath);
  if (!target->open(QIODevice::WriteOnly))
    throw CompanionError(
        CompanionError::Kind::file,
        QStringLiteral("Cannot write %1: %2").arg(localPath, target->errorString()));
  auto received = std::make_shared<qint64>(0);
  auto request = get(
      url,
      [target, received](const QByteArray& piece) {
        *received += piece.size();
        // A partial write counts as a failure and makes get() stop the request.
        return target->write(piece) == piece.size();
      },
      file.size);
  co_await std::move(request);
  // A body that ends short of its listed size is no file: it would only be fetched again at
  // every sync.
  if (*received != file.size)
    throw CompanionError(CompanionError::Kind::http,
                         QStringLiteral("The download of %1 ended after %2 of its %3 bytes.")
                             .arg(file.path)
                             .arg(*received)
                             .arg(file.size));
  // The order matters: data still buffered when the time is set would be written afterwards and
  // change the modification time again, and the time has to be set while the file is open, before
  // commit closes and renames it.
  if (!target->flush() ||
      !target->setFileTime(QDateTime::fromMSecsSinceEpoch(file.lastModified),
                           QFileDevice::FileModificationTime) ||
      !target->commit())
    throw CompanionError(
        CompanionError::Kind::file,
        QStringLiteral("Cannot write %1: %2").arg(localPath, target->errorString()));
}

}  // namespace sorvella
