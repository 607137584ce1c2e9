// A track's stored rating (0 to 255, 51 per star) as whole stars.
#pragma once

#include <optional>
#include <vector>

#include "db/tables/tracks_table.h"

namespace sorvella {

class TrackRatings {
 public:
  TrackRatings() = delete;

  // None when the track has no rating.
  static std::optional<qint64> scaledRating(const Track& track);
  // The stored rating divided by 51, rounded to the nearest whole star, a half away from
  // zero; not clamped.
  static qint64 scaleRating(qint64 rating);
  // The star values offered by the rating controls: 1 to 5.
  static const std::vector<int>& ratingRange();
};

}  // namespace sorvella
