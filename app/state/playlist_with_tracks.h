// One collection with its tracks, as the collections list holds it.
#pragma once

#include <QSet>
#include <QString>
#include <vector>

#include "db/tables/playlists_table.h"
#include "db/tables/tracks_table.h"

namespace sorvella {

struct PlaylistWithTracks {
  Playlist playlist;
  QSet<qint64> trackIds;      // the ids of `tracks`
  std::vector<Track> tracks;  // in the collection's order; a track may stand more than once

  // The collection with `tracks`, its id set made from them.
  static PlaylistWithTracks of(Playlist playlist, std::vector<Track> tracks);

  bool operator==(const PlaylistWithTracks&) const = default;
  QString toString() const;
};

}  // namespace sorvella
