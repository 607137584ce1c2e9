// The platform's secure credential store, holding one secret of the application.
//
// On Linux this is the desktop's secret service (through QtKeychain). There is no plaintext
// fallback: where no secret service runs, writing fails with a CredentialStoreError that says
// the secret cannot be stored, and nothing is written anywhere.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

class CredentialStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored secret, or none when there is no entry. Throws CredentialStoreError when the
  // store cannot be read.
  virtual QCoro::Task<std::optional<QString>> read() = 0;
  // Throws CredentialStoreError when the secret cannot be stored.
  virtual QCoro::Task<void> write(QString secret) = 0;
  // Removing an absent entry succeeds; other failures throw CredentialStoreError.
  virtual QCoro::Task<void> remove() = 0;
};

// The entry `key` of `service` in the desktop's secret service.
std::shared_ptr<CredentialStore> makeSystemCredentialStore(const QString& service,
                                                           const QString& key);
// The entry of the Last.fm session key; its service name is a build setting.
std::shared_ptr<CredentialStore> makeLastFmCredentialStore();

// The store of the Last.fm session key; tests replace it with one of their own.
inline const auto credentialStoreProvider =
    platform::Provider<std::shared_ptr<CredentialStore>>::keepAlive(
        "credentialStoreProvider", [](platform::Ref&) { return makeLastFmCredentialStore(); });

}  // namespace sorvella
