/*
 * Converts a location to its printable name, and a stored number to a location.
 */
#include "core/media_location.h"

#include <stdexcept>

namespace sorvella {

QString toString(MediaLocation location) {
  return location == MediaLocation::internal ? QStringLiteral("MediaLocation.internal")
                                             : QStringLiteral("MediaLocation.external");
}

MediaLocation mediaLocationFromIndex(qint64 index) {
  // Indexes are matched one by one, so 2 or -1 throws instead of becoming an unnamed enum value.
  if (index == 0) return MediaLocation::internal;
  if (index == 1) return MediaLocation::external;
  throw std::out_of_range("No MediaLocation at index " + std::to_string(index));
}

}  // namespace sorvella
