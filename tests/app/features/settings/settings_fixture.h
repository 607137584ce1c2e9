// A settings screen's world for tests: a catalogue file, the settings row, a credential store
// in memory and a Last.fm service on the loopback address.
#pragma once

#include <gtest/gtest.h>

#include <QUrl>
#include <memory>

#include "core/lastfm_config.h"
#include "db/db_provider.h"
#include "platform/channels/services.h"
#include "providers/app_state_persistence.h"
#include "services/credential_store.h"
#include "tests/app/services/fake_credential_store.h"
#include "tests/app/services/fake_lastfm_server.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

namespace sorvella::test {

inline const QString kSettingsApiKey = QStringLiteral("apikey-settings");
inline const QString kSettingsSecret = QStringLiteral("secret-settings");

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture()
      : db(std::make_shared<Db>(dir.filePath("db.sqlite"))),
        store(std::make_shared<FakeCredentialStore>()) {
    platform::registerLinksService({[this](QUrl url) -> QCoro::Task<bool> {
      opened << url;
      co_return true;
    }});
  }
  ~SettingsFixture() override { platform::registerLinksService({}); }

  // A fresh container over the same file and store: what a restart sees.
  platform::ProviderContainer& start() {
    container.reset();
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::overrideWithValue(dbProvider, db),
        platform::overrideWithValue(credentialStoreProvider,
                                    std::shared_ptr<CredentialStore>(store)),
        platform::overrideWithValue(
            lastFmConfigProvider,
            std::shared_ptr<const LastFmConfig>(std::make_shared<FixedLastFmConfig>(
                kSettingsApiKey, kSettingsSecret, server.webServiceRoot(), server.authPage(),
                std::chrono::milliseconds(2000))))});
    await(container->readFuture(appStatePersistenceProvider));
    return *container;
  }

  AppStatePersistenceData settings() {
    return *container->read(appStatePersistenceProvider).value();
  }
  // The row as stored, once the notifier's writes have reached the file.
  AppStatePersistenceData storedRow() {
    drainEvents();
    return await(
        db->run([](platform::Connection& c) { return db::AppStatePersistence::all(c).at(0); }));
  }

  TempDir dir;
  FakeLastFmServer server{kSettingsApiKey, kSettingsSecret};
  std::shared_ptr<Db> db;
  std::shared_ptr<FakeCredentialStore> store;
  std::unique_ptr<platform::ProviderContainer> container;
  QList<QUrl> opened;
};

}  // namespace sorvella::test
