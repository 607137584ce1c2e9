/*
 * Logs each failure and publishes it with a raised serial, so a repeated message still changes the
 * state.
 */
#include "providers/playback/playback_failure.h"

#include "core/log.h"

namespace sorvella {

void PlaybackFailuresNotifier::report(const QString& message) {
  qCCritical(lcAudio).noquote() << QStringLiteral("Playback failed: %1").arg(message);
  setState({message, state().serial + 1});
}

}  // namespace sorvella
