/*
 * Supplies the Last.fm settings from two sources. The key and secret go through one process-wide
 * reader at each call, so the reader must be installed before they are asked for, though not
 * before buildLastFmConfig runs. The addresses are settled when the object is made.
 */
#include "core/lastfm_config.h"

#include "core/loopback_peer.h"

namespace sorvella {

namespace {

ConfigurationReader& installedReader() {
  static ConfigurationReader reader;
  return reader;
}

class BuildLastFmConfig : public LastFmConfig {
 public:
  QString apiKey() const override { return value(QStringLiteral("LAST_FM_API_KEY")); }
  QString apiSecret() const override { return value(QStringLiteral("LAST_FM_SHARED_SECRET")); }
  QUrl webServiceRoot() const override { return webServiceRoot_; }
  QUrl authPage() const override { return authPage_; }

 private:
  // The environment is consulted once per object; later changes to the variable do not reach it.
  const QUrl webServiceRoot_ =
      webRootFor(kLastFmApiRootVariable, QUrl(QStringLiteral(SORVELLA_LASTFM_API_ROOT)));
  const QUrl authPage_ =
      webRootFor(kLastFmAuthPageVariable, QUrl(QStringLiteral(SORVELLA_LASTFM_AUTH_PAGE)));

  static QString value(const QString& name) {
    // An empty std::function tests false, which is how a missing reader shows.
    const ConfigurationReader& reader = installedReader();
    if (!reader) throw ConfigurationNotInitialised("the configuration asset is not loaded yet");
    return reader(name).value_or(QString());
  }
};

}  // namespace

void setConfigurationReader(ConfigurationReader reader) {
  installedReader() = std::move(reader);
}

std::shared_ptr<const LastFmConfig> buildLastFmConfig() {
  return std::make_shared<BuildLastFmConfig>();
}

}  // namespace sorvella
