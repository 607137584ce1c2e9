/*
 * Forwards the copy, column, text and hash operations of a playlist row and its partial row to the
 * static table class, whose column list drives each result, so a new column needs no change here.
 */
#include "db/tables/playlists_table.h"

namespace sorvella {

using db::Playlists;

Playlist Playlist::copyWith(const PlaylistsCompanion& changes) const {
  return Playlists::copyWith(*this, changes);
}
platform::ColumnValues Playlist::toColumns(bool nullsLeftOut) const {
  return Playlists::columnsOf(*this, nullsLeftOut);
}
QString Playlist::toString() const {
  return Playlists::text(*this);
}
platform::ColumnValues PlaylistsCompanion::toColumns() const {
  return Playlists::columnsOf(*this);
}
QString PlaylistsCompanion::toString() const {
  return Playlists::text(*this);
}
size_t qHash(const Playlist& row, size_t seed) {
  return Playlists::hash(row, seed);
}

}  // namespace sorvella
