#include "providers/playback/playback_failure.h"

#include "core/logger.h"

namespace sorvella {

void PlaybackFailures::report(const QString& message) {
  logger().e(QStringLiteral("Playback failed: %1").arg(message));
  setState({message, state().serial + 1});
}

}  // namespace sorvella
