#include "core/lastfm_config.h"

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
  QUrl webServiceRoot() const override { return QUrl(QStringLiteral(SORVELLA_LASTFM_API_ROOT)); }
  QUrl authPage() const override { return QUrl(QStringLiteral(SORVELLA_LASTFM_AUTH_PAGE)); }

 private:
  static QString value(const QString& name) {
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
