/*
 * Forwards the operations of membership rows to their static table class, which walks its three
 * columns in order. That class has an empty primary key, so replace() throws std::logic_error and
 * stored rows are changed through update() instead.
 */
#include "db/tables/playlists_tracks_table.h"

namespace sorvella {

using db::PlaylistsTracks;

PlaylistsTrack PlaylistsTrack::copyWith(const PlaylistsTracksCompanion& changes) const {
  return PlaylistsTracks::copyWith(*this, changes);
}
platform::ColumnValues PlaylistsTrack::toColumns(bool nullsLeftOut) const {
  return PlaylistsTracks::columnsOf(*this, nullsLeftOut);
}
QString PlaylistsTrack::toString() const {
  return PlaylistsTracks::text(*this);
}
platform::ColumnValues PlaylistsTracksCompanion::toColumns() const {
  return PlaylistsTracks::columnsOf(*this);
}
QString PlaylistsTracksCompanion::toString() const {
  return PlaylistsTracks::text(*this);
}
size_t qHash(const PlaylistsTrack& row, size_t seed) {
  return PlaylistsTracks::hash(row, seed);
}

}  // namespace sorvella
