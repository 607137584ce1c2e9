// Where a track's audio file lies: a stored path with its anchor.
#pragma once

#include <QHash>
#include <QString>

#include "core/media_location.h"

namespace sorvella {

struct LocatedMedia {
  MediaLocation location = MediaLocation::external;
  QString path;

  bool operator==(const LocatedMedia&) const = default;
  QString toString() const {
    return "LocatedMedia(location: " + sorvella::toString(location) + ", path: " + path + ")";
  }
};

inline size_t qHash(const LocatedMedia& m, size_t seed = 0) {
  return qHashMulti(seed, int(m.location), m.path);
}

}  // namespace sorvella

// Lists of them (a scan's listing) grow by moving the bytes, not by copying each element.
Q_DECLARE_TYPEINFO(sorvella::LocatedMedia, Q_RELOCATABLE_TYPE);

template <>
struct std::hash<sorvella::LocatedMedia> {
  size_t operator()(const sorvella::LocatedMedia& m) const noexcept { return sorvella::qHash(m); }
};
