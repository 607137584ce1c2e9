// The sort fields of album lists, stored by name.
#pragma once

#include <QString>
#include <optional>

namespace sorvella {

enum class MusicSortField {
  album,
  artist,
  lastAdded,
  lastModified,
  lastPlayed,
  mostPlayed,
  rating,
  title,
  year
};

QString nameOf(MusicSortField field);    // "lastAdded"
QString toString(MusicSortField field);  // "MusicSortField.lastAdded"
// The field with exactly that name, or none.
std::optional<MusicSortField> musicSortFieldFromName(const QString& name);

}  // namespace sorvella
