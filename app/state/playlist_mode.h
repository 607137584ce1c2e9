// How a collection is shown. Stored by its declaration index, so the order is fixed.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace sorvella {

enum class PlaylistMode { trackList = 0, albums = 1 };

inline QString toString(PlaylistMode mode) {
  return mode == PlaylistMode::albums ? QStringLiteral("PlaylistMode.albums")
                                      : QStringLiteral("PlaylistMode.trackList");
}

// The value at a stored index; throws std::out_of_range for any other index.
inline PlaylistMode playlistModeFromIndex(qint64 index) {
  if (index == 0) return PlaylistMode::trackList;
  if (index == 1) return PlaylistMode::albums;
  throw std::out_of_range("No PlaylistMode at index " + std::to_string(index));
}

}  // namespace sorvella
