/*
 * Forwards the image row's column, text and hash functions to its table class; having no
 * companion, it offers no copyWith.
 */
#include "db/tables/artist_images_table.h"

namespace sorvella {

using db::ArtistImages;

platform::ColumnValues ArtistImage::toColumns(bool nullsLeftOut) const {
  return ArtistImages::columnsOf(*this, nullsLeftOut);
}
QString ArtistImage::toString() const {
  return ArtistImages::text(*this);
}
size_t qHash(const ArtistImage& row, size_t seed) {
  return ArtistImages::hash(row, seed);
}

}  // namespace sorvella
