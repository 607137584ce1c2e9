/*
 * Reads, writes and removes the Last.fm session key in the credential store and keeps the
 * provider's value in step with it. build reads the store and, the first time that read succeeds
 * without finding a key, looks in the settings row and moves a key found there. save and clear
 * change the store first and then have the provider built again, so its value comes from the store
 * and not from their arguments. The two free functions offer the same operations to code that
 * holds only a container.
 */
#include "services/lastfm_session_key.h"

#include "core/log.h"
#include "providers/app_state_persistence.h"
#include "services/credential_store.h"

namespace sorvella {

namespace {

bool isKey(const std::optional<QString>& text) {
  return text && !text->isEmpty();
}

AppStatePersistenceData withoutSessionKey(const AppStatePersistenceData& row) {
  AppStatePersistenceData next = row;
  next.lastFmSessionKey.reset();
  return next;
}

}  // namespace

QCoro::Task<std::optional<QString>> LastFmSessionKeyNotifier::build(platform::Ref& ref) {
  std::shared_ptr<CredentialStore> store = ref.watch(credentialStoreProvider);
  platform::ProviderContainer* container = &ref.container();
  std::optional<QString> stored;
  try {
    stored = co_await store->read();
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote() << withError(
        QStringLiteral("The Last.fm session key cannot be read from the credential store"), e);
    co_return std::nullopt;
  }
  // Cleared only once the store has answered: a failed read returns above and leaves the flag set,
  // so a later build can still try the move.
  const bool first = std::exchange(firstRead_, false);
  if (isKey(stored)) co_return stored;
  if (!first) co_return std::nullopt;
  // Tasks whose making takes temporaries are made in statements of their own (GCC 12).
  auto move = moveKeyFromSettingsRow(*container, store);
  co_return co_await std::move(move);
}

QCoro::Task<std::optional<QString>> LastFmSessionKeyNotifier::moveKeyFromSettingsRow(
    platform::ProviderContainer& container, std::shared_ptr<CredentialStore> store) {
  std::optional<QString> key;
  try {
    const AppStatePersistenceData row = co_await container.readFuture(appStatePersistenceProvider);
    key = row.lastFmSessionKey;
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote() << withError(
        QStringLiteral("The settings row cannot be read for a Last.fm session key"), e);
    co_return std::nullopt;
  }
  if (!isKey(key)) co_return std::nullopt;
  try {
    auto write = store->write(*key);
    co_await std::move(write);
  } catch (const std::exception& e) {
    // The row keeps the key; it is used from there and moved at a later start.
    qCCritical(lcLastfm).noquote() << withError(
        QStringLiteral("The Last.fm session key cannot be moved into the credential store"), e);
    co_return key;
  }
  // Reached only after the write has succeeded. The key is returned from memory, without a second
  // read of the store.
  container.notifier(appStatePersistenceProvider).updateValue(&withoutSessionKey);
  co_return key;
}

QCoro::Task<void> LastFmSessionKeyNotifier::save(QString key) {
  platform::ProviderContainer* container = &ref().container();
  std::shared_ptr<CredentialStore> store = container->read(credentialStoreProvider);
  auto write = store->write(key);
  // An exception here skips the reread, so the provider is not invalidated; the same holds for a
  // failed remove in clear.
  co_await std::move(write);
  co_await reread(*container);
}

QCoro::Task<void> LastFmSessionKeyNotifier::clear() {
  platform::ProviderContainer* container = &ref().container();
  std::shared_ptr<CredentialStore> store = container->read(credentialStoreProvider);
  co_await store->remove();
  // A key the move could not take out of the row must not come back at the next start.
  const auto settings = container->read(appStatePersistenceProvider);
  // A row that has not loaded may still hold a key, so it is treated as if it did.
  if (!settings.hasData() || isKey(settings.value()->lastFmSessionKey)) {
    container->notifier(appStatePersistenceProvider).updateValue(&withoutSessionKey);
  }
  co_await reread(*container);
}

QCoro::Task<void> LastFmSessionKeyNotifier::reread(platform::ProviderContainer& container) {
  // Without the invalidation, readFuture could hand back the value from before the change. Waiting
  // for it means save and clear complete only after the new read.
  container.invalidate(lastFmSessionKeyProvider);
  co_await container.readFuture(lastFmSessionKeyProvider);
}

// The container is held by reference and must outlive the returned task; the key is owned by the
// coroutine.
QCoro::Task<void> saveLastFmSessionKey(platform::ProviderContainer& container, QString key) {
  auto save = container.notifier(lastFmSessionKeyProvider).save(std::move(key));
  co_await std::move(save);
}

QCoro::Task<void> clearLastFmSessionKey(platform::ProviderContainer& container) {
  co_await container.notifier(lastFmSessionKeyProvider).clear();
}

}  // namespace sorvella
