// Application updates from an appcast feed: fetches the feed, compares the newest item's
// version with ours and announces a newer one. Without a feed address (the default build
// setting) every check does nothing.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

struct AppcastItem {
  QString version;
  QString title;
  QUrl downloadUrl;
  bool operator==(const AppcastItem&) const = default;
};

// The item with the highest version of an RSS appcast (version from the enclosure's
// sparkle:version, or the item's <sparkle:version>); none when it has none.
std::optional<AppcastItem> newestAppcastItem(const QByteArray& feed);
// Compares dotted version texts number by number ("1.10" > "1.9"); missing parts count as 0.
int compareVersions(const QString& a, const QString& b);

class UpdateService : public QObject {
  Q_OBJECT

 public:
  explicit UpdateService(QString currentVersion, QObject* parent = nullptr);
  ~UpdateService() override;

  // HTTPS only (plain HTTP is allowed on the loopback address, for tests); an empty address
  // turns checks off. Any other address throws std::invalid_argument.
  virtual QCoro::Task<void> setFeedUrl(QUrl url);
  QUrl feedUrl() const { return feedUrl_; }

  // Starts a check and returns at once; the check's outcome is logged and announced.
  virtual QCoro::Task<void> checkForUpdatesInBackground();
  // Checks now: the newer item, or none (also when checks are off).
  virtual QCoro::Task<std::optional<AppcastItem>> checkForUpdates();

 signals:
  void updateAvailable(const sorvella::platform::AppcastItem& item);
  void checkFailed(const QString& message);

 private:
  QString currentVersion_;
  QUrl feedUrl_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

UpdateService& updateService();
void registerUpdateService(std::shared_ptr<UpdateService> service);

}  // namespace sorvella::platform
