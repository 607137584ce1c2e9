// The Last.fm session key: the link to the user's account, kept in the platform's secure
// credential store and nowhere else.
//
// Older versions kept the key in the settings row. The first read of the store moves such a
// key: it writes the key to the store and clears the row's column only once that write has
// succeeded, so a failed write loses nothing (the key stays in the row and is used from there,
// and the move is tried again at the next start).
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

class CredentialStore;

class LastFmSessionKeyNotifier : public platform::AsyncNotifier<std::optional<QString>> {
 public:
  // The stored key, or none. A store that cannot be read counts as one without a key.
  QCoro::Task<std::optional<QString>> build(platform::Ref& ref) override;

  // Writes the key to the store, then reads the store again. A failed write (no secret
  // service) throws CredentialStoreError and stores nothing.
  QCoro::Task<void> save(QString key);
  // Removes the key from the store (and any key left in the settings row), then reads the store
  // again. A failed removal throws CredentialStoreError.
  QCoro::Task<void> clear();

 private:
  QCoro::Task<std::optional<QString>> moveKeyFromSettingsRow(
      platform::ProviderContainer& container, std::shared_ptr<CredentialStore> store);
  static QCoro::Task<void> reread(platform::ProviderContainer& container);

  bool firstRead_ = true;
};

inline const auto lastFmSessionKeyProvider =
    platform::AsyncNotifierProvider<LastFmSessionKeyNotifier>::keepAlive(
        "lastFmSessionKeyProvider");

QCoro::Task<void> saveLastFmSessionKey(platform::ProviderContainer& container, QString key);
QCoro::Task<void> clearLastFmSessionKey(platform::ProviderContainer& container);

}  // namespace sorvella
