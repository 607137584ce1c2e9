// The `artist_images` table: images by artist name, at most one per name. It belongs to the
// schema, but nothing writes it, so it has no partial row.
#pragma once

#include <QByteArray>
#include <QString>

#include "db/tables/table.h"

namespace sorvella {

struct ArtistImage {
  qint64 id = 0;
  QString artist;
  QByteArray image;

  bool operator==(const ArtistImage&) const = default;
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

size_t qHash(const ArtistImage& row, size_t seed = 0);

namespace db {

class ArtistImages : public Table<ArtistImages, ArtistImage> {
 public:
  static constexpr const char* tableName = "artist_images";
  static constexpr const char* rowName = "ArtistImage";
  static constexpr const char* companionName = "";

  static constexpr auto fields = std::make_tuple(
      column("id", "id", &ArtistImage::id, nullptr, "NOT NULL PRIMARY KEY AUTOINCREMENT", "",
             kAutoIncrement),
      column("artist", "artist", &ArtistImage::artist, nullptr, "NOT NULL", "", kRequiredOnInsert),
      column("image", "image", &ArtistImage::image, nullptr, "NOT NULL", "", kRequiredOnInsert));
};

}  // namespace db
}  // namespace sorvella

template <>
struct std::hash<sorvella::ArtistImage> {
  size_t operator()(const sorvella::ArtistImage& r) const noexcept { return sorvella::qHash(r); }
};
