/*
 * Builds an AlbumsFilter from the plain values a QML page holds and returns it as the variant map
 * AlbumGridModel reads back, keeping no state between calls.
 */
#include "features/albums/album_filters.h"

#include "core/log.h"
#include "providers/aggregates.h"

namespace sorvella {

QVariantMap AlbumFilters::ofAggregate(const QString& extractor, const QVariant& value) const {
  const auto kind = aggregateExtractorFromName(extractor);
  if (!kind) {
    // An unknown kind would otherwise open a grid of every album without a word.
    qCCritical(lcUi).noquote() << QStringLiteral("AlbumFilters: no aggregate kind ") + extractor;
    return albumsFilterToVariant(AlbumsFilter{.limit = 0});
  }
  // QML's undefined arrives invalid and its null as a null variant; an empty string is neither, so
  // it stays a value.
  const bool none = !value.isValid() || value.isNull();
  return albumsFilterToVariant(
      albumFilterOfEntry(*kind, none ? std::nullopt : std::optional(value.toString())));
}

QVariantMap AlbumFilters::ofArtists(const QStringList& artists) const {
  return albumsFilterToVariant(AlbumsFilter{.artists = TextSet::of(artists)});
}

QVariantMap AlbumFilters::ofWork(const QString& composer, const QString& work) const {
  // Both arguments are strings placed by position, composer first: swapped, they would still
  // compile.
  return albumsFilterToVariant(AlbumsFilter{.work = ClassicalWork{composer, work}});
}

}  // namespace sorvella
