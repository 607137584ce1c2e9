/*
 * Fetches an appcast feed, picks its highest version and announces it when it is above the current
 * one. setFeedUrl() comes first, since an empty address makes both checks return at once. The
 * background check hands checkForUpdates() to runDetached(); network and parse failures end in
 * checkFailed() and an empty result, not in an exception. The process-wide service is stored by
 * registerUpdateService() and reached through updateService().
 */
#include "platform/channels/updates.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <stdexcept>

#include <qcoro/qcoronetworkreply.h>

#include "platform/channels/channels.h"
#include "platform/channels/crash_reports.h"

namespace sorvella::platform {

namespace {
std::shared_ptr<UpdateService>& current() {
  static std::shared_ptr<UpdateService> service;
  return service;
}
constexpr auto kSparkle = "http://www.andymatuschak.org/xml-namespaces/sparkle";
}  // namespace

UpdateService& updateService() {
  ChannelRegistry::instance().require(QString::fromLatin1(channel::updates));
  if (!current()) throw MissingChannelError(QString::fromLatin1(channel::updates));
  return *current();
}

void registerUpdateService(std::shared_ptr<UpdateService> service) {
  // Stored before the channel is announced, so the lookup does not find an open channel with no
  // service. Registering null still makes updateService() throw.
  current() = std::move(service);
  ChannelRegistry::instance().add(QString::fromLatin1(channel::updates));
}

// Compares part by part until one differs. "2.0.1" against "2.0": 2 equals 2, 0 equals 0, then 1
// against a missing part read as 0 gives 1. A part that is not a number also reads as 0.
int compareVersions(const QString& a, const QString& b) {
  const QStringList pa = a.split('.');
  const QStringList pb = b.split('.');
  for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
    const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Walks the feed once, filling item between an item's start and end tags. Outside one, item is
// empty, so the channel's own title is passed over.
std::optional<AppcastItem> newestAppcastItem(const QByteArray& feed) {
  QXmlStreamReader xml(feed);
  std::optional<AppcastItem> best;
  std::optional<AppcastItem> item;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == u"item") {
        item = AppcastItem{};
      } else if (item && xml.name() == u"title") {
        item->title = xml.readElementText();
      } else if (item && xml.name() == u"enclosure") {
        const auto attrs = xml.attributes();
        item->downloadUrl = QUrl(attrs.value(QStringLiteral("url")).toString());
        const QString v = attrs.value(QString::fromLatin1(kSparkle), QStringLiteral("version")).toString();
        // An enclosure without the attribute must not wipe a version already read from the
        // element.
        if (!v.isEmpty()) item->version = v;
      } else if (item && xml.name() == u"version" && xml.namespaceUri() == QString::fromLatin1(kSparkle)) {
        item->version = xml.readElementText().trimmed();
      }
    } else if (xml.isEndElement() && xml.name() == u"item" && item) {
      // Items without a version are dropped. The comparison is strict, so of two equal versions
      // the earlier in the feed stays.
      if (!item->version.isEmpty() && (!best || compareVersions(item->version, best->version) > 0)) best = item;
      item.reset();
    }
  }
  // A parse error also ends the loop, so this check throws away a best item found in a broken
  // feed.
  if (xml.hasError()) throw std::runtime_error("The update feed is not valid XML: " + xml.errorString().toStdString());
  return best;
}

UpdateService::UpdateService(QString currentVersion, QObject* parent)
    : QObject(parent), currentVersion_(std::move(currentVersion)) {}

UpdateService::~UpdateService() = default;

QCoro::Task<void> UpdateService::setFeedUrl(QUrl url) {
  if (!url.isEmpty()) {
    const bool loopback = url.host() == u"127.0.0.1" || url.host() == u"localhost" || url.host() == u"::1";
    if (!url.isValid() || !(url.scheme() == u"https" || (url.scheme() == u"http" && loopback))) {
      throw std::invalid_argument("The update feed must be an HTTPS address: " + url.toString().toStdString());
    }
  }
  // Reached only by an accepted address; after a refusal the earlier one stays in force.
  feedUrl_ = std::move(url);
  co_return;
}

QCoro::Task<void> UpdateService::checkForUpdatesInBackground() {
  if (feedUrl_.isEmpty()) co_return;
  // The service goes in as a parameter, which the coroutine frame keeps, where a capture would die
  // with the lambda. It is a plain pointer, so the service has to live until the check ends.
  runDetached(
      [](UpdateService* self) -> QCoro::Task<void> { co_await self->checkForUpdates(); }(this),
      QStringLiteral("background update check"));
  co_return;
}

QCoro::Task<std::optional<AppcastItem>> UpdateService::checkForUpdates() {
  if (feedUrl_.isEmpty()) co_return std::nullopt;
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(feedUrl_);
  // A stalled transfer is aborted after 30 seconds and then arrives below as an ordinary network
  // error.
  request.setTransferTimeout(30000);
  // Owned by the coroutine frame, so the reply is freed on each way out, including the early
  // returns.
  std::unique_ptr<QNetworkReply> reply(network_->get(request));
  co_await qCoro(reply.get()).waitForFinished();
  if (reply->error() != QNetworkReply::NoError) {
    const QString message = QStringLiteral("Update check failed: %1").arg(reply->errorString());
    emit checkFailed(message);
    co_return std::nullopt;
  }
  std::optional<AppcastItem> newest;
  try {
    newest = newestAppcastItem(reply->readAll());
  } catch (const std::exception& e) {
    emit checkFailed(QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
  // An equal version is no update: 1.4 in the feed against our 1.4.0 compares as 0.
  if (!newest || compareVersions(newest->version, currentVersion_) <= 0) co_return std::nullopt;
  emit updateAvailable(*newest);
  co_return newest;
}

}  // namespace sorvella::platform
