/*
 * Derives the seek bar's fraction and elapsed time from three watched values. buildPlayPosition
 * watches them all, so a change in one recomputes the result, and playPositionOf does the
 * arithmetic.
 */
#include "providers/playback/play_position.h"

#include <algorithm>
#include <cmath>

#include "providers/playback/player_streams.h"

namespace sorvella {

PlayPosition playPositionOf(std::optional<double> scrub, std::optional<qint64> durationSeconds,
                            std::optional<qint64> positionSeconds) {
  if (!durationSeconds) return {};
  const double d = double(*durationSeconds);
  double shown = 0;
  // A drag wins over the player's position; a NaN scrub falls through to it. With 200 seconds, a
  // scrub of 0.25 shows 50.
  if (scrub && !std::isnan(*scrub)) {
    shown = *scrub * d;
  } else if (positionSeconds) {
    shown = double(*positionSeconds);
  } else {
    return {};
  }
  // The divisor is at least 1, so a zero duration gives no division by zero.
  const double fraction = std::clamp(shown / std::max(d, 1.0), 0.0, 1.0);
  // The epsilon keeps 185 x (62 / 185) at 62 rather than a hair below it.
  return {fraction, std::chrono::seconds(qint64(std::trunc(d * fraction + 1e-9)))};
}

PlayPosition buildPlayPosition(platform::Ref& ref) {
  const std::optional<double> scrub = ref.watch(playScrubValueProvider);
  const auto duration = ref.watch(playerDurationProvider);
  const auto position = ref.watch(positionProvider);
  return playPositionOf(scrub, duration.value() ? *duration.value() : std::nullopt,
                        position.value() ? std::optional<qint64>(*position.value()) : std::nullopt);
}

}  // namespace sorvella
