/*
 * Converts a stored rating to whole stars by division and rounding: 127 gives 2, 128 gives 3, and
 * no rating stays none.
 */
#include "db/track_ratings.h"

#include <cmath>

namespace sorvella {

std::optional<qint64> TrackRatings::scaledRating(const Track& track) {
  if (!track.rating) return std::nullopt;
  return scaleRating(*track.rating);
}

qint64 TrackRatings::scaleRating(qint64 rating) {
  return std::llround(double(rating) / 51.0);
}

const std::vector<int>& TrackRatings::ratingRange() {
  static const std::vector<int> range = {1, 2, 3, 4, 5};
  return range;
}

}  // namespace sorvella
