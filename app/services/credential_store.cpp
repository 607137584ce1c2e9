#include "services/credential_store.h"

#include "platform/async/completer.h"

#ifdef SORVELLA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace sorvella {

namespace {

#ifdef SORVELLA_HAVE_KEYCHAIN

// Whether the secret-service library's own text says that nothing answers on the bus, or that
// there is no bus: it comes as a plain failure in D-Bus's words ("The name
// org.freedesktop.secrets was not provided by any .service files", "Could not connect: ..."),
// which tell a user nothing.
bool saysNoSecretService(const QString& detail) {
  return detail.contains(QLatin1String("org.freedesktop.secrets")) ||
         detail.startsWith(QLatin1String("Could not connect")) ||
         detail.contains(QLatin1String("ServiceUnknown"));
}

QString describe(QKeychain::Error error, const QString& detail) {
  if (error == QKeychain::OtherError && saysNoSecretService(detail))
    error = QKeychain::NoBackendAvailable;
  switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      return QStringLiteral(
          "no secret service (such as GNOME Keyring or KWallet) is running on this desktop");
    case QKeychain::AccessDeniedByUser:
      return QStringLiteral("access to the secret service was denied");
    case QKeychain::AccessDenied:
      return QStringLiteral("access to the secret service was refused");
    default:
      return detail.isEmpty() ? QStringLiteral("the secret service failed") : detail;
  }
}

class KeychainCredentialStore : public CredentialStore {
 public:
  KeychainCredentialStore(QString service, QString key)
      : service_(std::move(service)), key_(std::move(key)) {}

  QCoro::Task<std::optional<QString>> read() override {
    QKeychain::ReadPasswordJob job(service_);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError) {
      throw CredentialStoreError(
          ("The session key cannot be read: " + describe(job.error(), job.errorString()))
              .toStdString());
    }
    co_return job.textData();
  }

  QCoro::Task<void> write(QString secret) override {
    QKeychain::WritePasswordJob job(service_);
    job.setTextData(secret);
    co_await run(job);
    if (job.error() != QKeychain::NoError) {
      throw CredentialStoreError(
          ("The session key cannot be stored: " + describe(job.error(), job.errorString()))
              .toStdString());
    }
  }

  QCoro::Task<void> remove() override {
    QKeychain::DeletePasswordJob job(service_);
    co_await run(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
      throw CredentialStoreError(
          ("The session key cannot be removed: " + describe(job.error(), job.errorString()))
              .toStdString());
    }
  }

 private:
  QCoro::Task<void> run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    // Never a file of settings in the clear when no secret service answers.
    job.setInsecureFallback(false);
    job.setKey(key_);
    platform::Completer<void> finished;
    // Queued, so the job is past its own signal before the caller resumes and destroys it.
    QObject::connect(
        &job, &QKeychain::Job::finished, &job,
        [finished](QKeychain::Job*) mutable { finished.complete(); }, Qt::QueuedConnection);
    job.start();
    auto done = finished.future();
    co_await done;
  }

  QString service_;
  QString key_;
};

#else

// Built without a secret-service library: nothing can be stored, nothing is ever read.
class UnavailableCredentialStore : public CredentialStore {
 public:
  QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }
  QCoro::Task<void> write(QString) override {
    throw CredentialStoreError(
        "The session key cannot be stored: this build has no secret-service support");
    co_return;
  }
  QCoro::Task<void> remove() override { co_return; }
};

#endif

}  // namespace

std::shared_ptr<CredentialStore> makeSystemCredentialStore(const QString& service,
                                                           const QString& key) {
#ifdef SORVELLA_HAVE_KEYCHAIN
  return std::make_shared<KeychainCredentialStore>(service, key);
#else
  (void)service;
  (void)key;
  return std::make_shared<UnavailableCredentialStore>();
#endif
}

std::shared_ptr<CredentialStore> makeLastFmCredentialStore() {
  return makeSystemCredentialStore(QStringLiteral(SORVELLA_CREDENTIAL_SERVICE),
                                   QStringLiteral("lastFmSessionKey"));
}

}  // namespace sorvella
