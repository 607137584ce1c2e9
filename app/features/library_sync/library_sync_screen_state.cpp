/*
 * Passes the library sync's state to QML: a subscription copies the new state whole into `state_`
 * and emits the one `changed` signal that all properties share. Commands go the other way, to the
 * notifier, and what they alter comes back through the same subscription. Without a container the
 * default state stays and the commands do nothing.
 */
#include "features/library_sync/library_sync_screen_state.h"

#include "core/number_format.h"
#include "features/library_sync/library_sync.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

namespace {

// A known zero goes through formatCount; only an empty optional gives "-".
QString countText(const std::optional<qint64>& n) {
  return n ? formatCount(*n) : QStringLiteral("-");
}

template <typename L>
QString lengthText(const std::optional<L>& list) {
  return list ? formatCount(list->size()) : QStringLiteral("-");
}

}  // namespace

LibrarySyncScreenState::LibrarySyncScreenState(QObject* parent,
                                               platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) return;
  subscription_ = container_->listen(
      librarySyncProvider,
      [this](const auto&, const LibrarySyncState& next) {
        // The copy comes before the signal, since QML reads the getters again while `changed` is
        // being emitted.
        state_ = next;
        emit changed();
      },
      true);
}

// prepareEnabled() is false while this is true; syncEnabled() does not ask it and relies on the
// state's hasWork().
bool LibrarySyncScreenState::busy() const {
  return state_.phase == LibrarySyncPhase::listing || state_.phase == LibrarySyncPhase::syncing;
}

QString LibrarySyncScreenState::localFiles() const {
  return countText(state_.countLocal);
}
QString LibrarySyncScreenState::remoteFiles() const {
  return countText(state_.countRemote);
}
QString LibrarySyncScreenState::toDelete() const {
  return lengthText(state_.filesToDelete);
}
QString LibrarySyncScreenState::toSync() const {
  return lengthText(state_.filesToSync);
}

void LibrarySyncScreenState::setHost(const QString& host) {
  if (container_) container_->notifier(librarySyncProvider).setHost(host);
}

void LibrarySyncScreenState::prepare() {
  if (container_)
    platform::runDetached(container_->notifier(librarySyncProvider).listFiles(),
                          QStringLiteral("Library sync: Prepare"));
}

void LibrarySyncScreenState::sync() {
  if (container_)
    platform::runDetached(container_->notifier(librarySyncProvider).startSync(),
                          QStringLiteral("Library sync: Sync"));
}

void LibrarySyncScreenState::cancel() {
  // Not a coroutine like the two commands above, so it is called directly and needs no
  // runDetached.
  if (container_) container_->notifier(librarySyncProvider).cancel();
}

}  // namespace sorvella
