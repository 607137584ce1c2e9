// What the Last.fm client needs to know: the application's API key and shared secret, which
// come from the configuration asset, and the two addresses, which are build settings.
//
// The client reads these through LastFmConfig, so tests hand it their own key, secret and a
// server on the loopback address.
#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/reactive/reactive.h"

namespace sorvella {

class LastFmConfig {
 public:
  virtual ~LastFmConfig() = default;
  // The values of LAST_FM_API_KEY and LAST_FM_SHARED_SECRET; empty when the asset lacks them.
  // Throw ConfigurationNotInitialised before start-up has loaded the asset.
  virtual QString apiKey() const = 0;
  virtual QString apiSecret() const = 0;
  // The web-service root every request goes below ("https://ws.audioscrobbler.com/2.0").
  virtual QUrl webServiceRoot() const = 0;
  // The web authorisation page ("https://www.last.fm/api/auth/").
  virtual QUrl authPage() const = 0;
  // A request that takes longer fails like one the server refused.
  virtual std::chrono::milliseconds requestTimeout() const { return std::chrono::seconds(30); }
};

// Reading a value of the configuration asset before start-up has loaded it.
class ConfigurationNotInitialised : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A value of the loaded configuration asset by name; none when the asset lacks it.
using ConfigurationReader = std::function<std::optional<QString>(const QString& name)>;

// Start-up installs the reader once the asset is loaded; an empty function uninstalls it.
void setConfigurationReader(ConfigurationReader reader);

// The key and secret from the installed reader, the addresses from the build settings (or a
// loopback peer named in the environment, core/loopback_peer.h).
std::shared_ptr<const LastFmConfig> buildLastFmConfig();

// Fixed values, for tests and tools.
class FixedLastFmConfig : public LastFmConfig {
 public:
  FixedLastFmConfig(QString apiKey, QString apiSecret, QUrl webServiceRoot, QUrl authPage,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30))
      : apiKey_(std::move(apiKey)),
        apiSecret_(std::move(apiSecret)),
        webServiceRoot_(std::move(webServiceRoot)),
        authPage_(std::move(authPage)),
        timeout_(timeout) {}
  QString apiKey() const override { return apiKey_; }
  QString apiSecret() const override { return apiSecret_; }
  QUrl webServiceRoot() const override { return webServiceRoot_; }
  QUrl authPage() const override { return authPage_; }
  std::chrono::milliseconds requestTimeout() const override { return timeout_; }

 private:
  QString apiKey_, apiSecret_;
  QUrl webServiceRoot_, authPage_;
  std::chrono::milliseconds timeout_;
};

inline const auto lastFmConfigProvider =
    platform::Provider<std::shared_ptr<const LastFmConfig>>::keepAlive(
        "lastFmConfigProvider", [](platform::Ref&) { return buildLastFmConfig(); });

}  // namespace sorvella
