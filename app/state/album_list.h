// `AlbumList`: an immutable list of albums that shares them. The albums behind a grid are
// thousands of big values; the list holds a pointer per album, so copying it, patching the
// few albums a play or a rating changed, and telling which albums differ between two lists
// cost a pointer per album rather than an album.
#pragma once

#include <QList>
#include <memory>
#include <utility>
#include <vector>

#include "core/index_iterator.h"
#include "state/album.h"

namespace sorvella {

class AlbumList {
 public:
  using Shared = std::shared_ptr<const Album>;

  AlbumList() = default;
  explicit AlbumList(QList<Shared> albums) : albums_(std::move(albums)) {}
  // A list owning copies of `albums` (tests, small lists).
  static AlbumList of(const QList<Album>& albums) {
    QList<Shared> shared;
    shared.reserve(albums.size());
    for (const Album& a : albums) shared.append(std::make_shared<const Album>(a));
    return AlbumList(std::move(shared));
  }

  qsizetype size() const { return albums_.size(); }
  bool isEmpty() const { return albums_.isEmpty(); }
  const Album& at(qsizetype i) const { return *albums_[i]; }
  const Album& operator[](qsizetype i) const { return at(i); }
  const Shared& shared(qsizetype i) const { return albums_[i]; }
  // Whether the album at `i` is the very one at `j` of `o` (not a copy that may differ).
  bool sameAlbum(qsizetype i, const AlbumList& o, qsizetype j) const {
    return albums_[i] == o.albums_[j];
  }
  // A copy with the album at `i` replaced.
  AlbumList withReplaced(qsizetype i, Shared album) const {
    AlbumList out = *this;
    out.albums_[i] = std::move(album);
    return out;
  }
  // A copy with the albums at those places replaced.
  AlbumList withReplaced(const std::vector<std::pair<qsizetype, Shared>>& albums) const {
    if (albums.empty()) return *this;
    AlbumList out = *this;
    for (const auto& [i, album] : albums) out.albums_[i] = album;
    return out;
  }
  QList<Album> toList() const {
    QList<Album> out;
    out.reserve(albums_.size());
    for (const Shared& a : albums_) out.append(*a);
    return out;
  }

  using const_iterator = IndexIterator<AlbumList, Album>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // By content: the same albums in the same order.
  bool operator==(const AlbumList& o) const {
    if (albums_.size() != o.albums_.size()) return false;
    for (qsizetype i = 0; i < albums_.size(); ++i) {
      if (albums_[i] != o.albums_[i] && !(*albums_[i] == *o.albums_[i])) return false;
    }
    return true;
  }

 private:
  QList<Shared> albums_;
};

}  // namespace sorvella
