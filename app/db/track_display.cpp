/*
 * Turns a track's optional duration into clock text, dropping any fraction of a second: 185.9
 * shows as 03:05.
 */
#include "db/track_display.h"

#include <chrono>
#include <cmath>

#include "core/format.h"

namespace sorvella {

QString TrackDisplay::formatDuration(const Track& track) {
  if (!track.duration) return {};
  const auto seconds = static_cast<qint64>(std::trunc(*track.duration));
  return formatHMS(std::chrono::milliseconds(seconds * 1000));
}

}  // namespace sorvella
