/*
 * Spells an insertion choice as its qualified enumerator name; a value outside the enumerators
 * gives a null string.
 */
#include "providers/playback/track_insertion.h"

namespace sorvella {

QString toString(TrackInsertion insertion) {
  switch (insertion) {
    case TrackInsertion::atCurrentIndex:
      return QStringLiteral("TrackInsertion.atCurrentIndex");
    case TrackInsertion::atEnd:
      return QStringLiteral("TrackInsertion.atEnd");
  }
  return {};
}

}  // namespace sorvella
