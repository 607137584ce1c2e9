// Where tracks added to the play queue go.
#pragma once

#include <QString>

namespace sorvella {

enum class TrackInsertion {
  // Directly after the player's current entry.
  atCurrentIndex,
  // After the last entry.
  atEnd,
};

// "TrackInsertion.atCurrentIndex", "TrackInsertion.atEnd".
QString toString(TrackInsertion insertion);

}  // namespace sorvella
