// How a stored path is anchored: under the documents directory, or absolute.
#pragma once

#include <QString>

namespace sorvella {

// Stored by its index in the `location` column.
enum class MediaLocation { internal = 0, external = 1 };

// "MediaLocation.internal" / "MediaLocation.external".
QString toString(MediaLocation location);

// The value at a stored index; throws std::out_of_range for any other index.
MediaLocation mediaLocationFromIndex(qint64 index);

}  // namespace sorvella
