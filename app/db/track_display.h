// A track's values as the views show them.
#pragma once

#include <QString>

#include "db/tables/tracks_table.h"

namespace sorvella {

class TrackDisplay {
 public:
  TrackDisplay() = delete;

  // The duration's whole seconds as "03:05" or "1:02:03"; empty when there is no duration.
  static QString formatDuration(const Track& track);
};

}  // namespace sorvella
