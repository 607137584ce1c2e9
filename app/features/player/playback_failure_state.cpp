/*
 * Keeps the latest playback failure for QML to show until it is dismissed; a newer failure
 * replaces the message and shows it again.
 */
#include "features/player/playback_failure_state.h"

#include "platform/reactive/qml_container.h"
#include "providers/playback/playback_failure.h"

namespace sorvella {

PlaybackFailureState::PlaybackFailureState(QObject* parent)
    : PlaybackFailureState(nullptr, parent) {}

PlaybackFailureState::PlaybackFailureState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent) {
  container = platform::containerForQml(container);
  if (!container) return;
  subscription_ = container->listen(
      playbackFailureProvider,
      [this](const auto&, const PlaybackFailure& failure) {
        // Serial 0 leaves the message and the shown flag untouched.
        if (failure.serial == 0) return;
        message_ = failure.message;
        shown_ = true;
        emit changed();
      },
      true);
}

void PlaybackFailureState::dismiss() {
  // A repeated dismissal emits nothing; the message text itself is kept.
  if (!shown_) return;
  shown_ = false;
  emit changed();
}

}  // namespace sorvella
