// The identity of an album: its title and grouping artist, both lower-cased.
#pragma once

#include <QHash>
#include <QString>

namespace sorvella {

struct AlbumKey {
  QString album;
  QString artist;  // empty for compilations

  bool operator==(const AlbumKey&) const = default;
  QString toString() const { return "AlbumKey(album: " + album + ", artist: " + artist + ")"; }
};

inline size_t qHash(const AlbumKey& k, size_t seed = 0) { return qHashMulti(seed, k.album, k.artist); }

}  // namespace sorvella

template <>
struct std::hash<sorvella::AlbumKey> {
  size_t operator()(const sorvella::AlbumKey& k) const noexcept { return sorvella::qHash(k); }
};
