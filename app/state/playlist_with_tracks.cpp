/*
 * Pairs a collection with its tracks and derives the id set from them.
 */
#include "state/playlist_with_tracks.h"

#include <QStringList>

namespace sorvella {

PlaylistWithTracks PlaylistWithTracks::of(Playlist playlist, std::vector<Track> tracks) {
  PlaylistWithTracks p;
  p.playlist = std::move(playlist);
  // The ids must be read before the vector is moved from. Tracks 5, 7, 5 give the set {5, 7} while
  // all three rows stay.
  for (const Track& t : tracks) p.trackIds.insert(t.id);
  p.tracks = std::move(tracks);
  return p;
}

QString PlaylistWithTracks::toString() const {
  // Ids come from the tracks because QSet has no stable order; 7, 5, 7 prints {7, 5}.
  QStringList ids;
  for (const Track& t : tracks) {
    const QString id = QString::number(t.id);
    if (!ids.contains(id)) ids << id;
  }
  QStringList rows;
  for (const Track& t : tracks) rows << t.toString();
  return "PlaylistWithTracks(playlist: " + playlist.toString() + ", trackIds: {" + ids.join(", ") +
         "}, tracks: [" + rows.join(", ") + "])";
}

}  // namespace sorvella
