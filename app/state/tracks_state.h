// The catalogue in memory: every album under its key and every track under its id.
//
// Both maps are immutable and cheap to copy. A load lays its tracks out in one shared block
// (each album's tracks side by side, in album order) and its albums in another; a map is a
// view of such a block plus a small set of replaced entries, so that counting a play, which
// replaces one track and one album, copies neither block. Blocks of a big catalogue are freed
// on a worker thread, so dropping an old catalogue never stalls the UI thread.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "db/tables/tracks_table.h"
#include "state/album.h"
#include "state/album_key.h"

namespace sorvella {

namespace catalogue {

// The tracks of one load, in album order, with the row order and an index by id.
struct TrackBlock {
  std::vector<Track> tracks;
  std::vector<qint32> rowOrder;         // positions in `tracks`, in the order rows were read
  QHash<qint64, qint32> positionById;
};

struct AlbumBlock {
  std::vector<Album> albums;            // in order of their keys' first occurrence
  QHash<AlbumKey, qint32> positionByKey;
};

// Shared ownership of a block that, when big, is freed on a worker thread.
template <typename Block>
std::shared_ptr<const Block> share(Block block, size_t entries);

}  // namespace catalogue

// A map from track id to Track, iterating in the order the rows were read.
class TrackMap {
 public:
  TrackMap() = default;
  explicit TrackMap(std::shared_ptr<const catalogue::TrackBlock> block) : block_(std::move(block)) {}
  // A map of `tracks` in the given order (later tracks with an id already present are dropped).
  static TrackMap of(std::vector<Track> tracks);

  qsizetype size() const { return block_ ? qsizetype(block_->rowOrder.size()) : 0; }
  bool isEmpty() const { return size() == 0; }
  bool contains(qint64 id) const { return position(id) >= 0; }
  // The track of that id, or null; valid while this map (or a copy) lives.
  const Track* find(qint64 id) const;
  std::optional<Track> value(qint64 id) const;
  // The tracks in row order.
  const Track& at(qsizetype rowIndex) const;
  QList<qint64> keys() const;

  // A copy with the track of `track.id` replaced; unchanged when the id is not in the map.
  TrackMap withReplaced(const Track& track) const;

  // Same storage and same replacements: a cheap identity that changes with every new map.
  bool isSameAs(const TrackMap& o) const { return block_ == o.block_ && overlay_.isSharedWith(o.overlay_); }
  const std::shared_ptr<const catalogue::TrackBlock>& block() const { return block_; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Track;
    using difference_type = qsizetype;
    using pointer = const Track*;
    using reference = const Track&;
    const_iterator(const TrackMap* map, qsizetype i) : map_(map), i_(i) {}
    const Track& operator*() const { return map_->at(i_); }
    const Track* operator->() const { return &map_->at(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const TrackMap* map_;
    qsizetype i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  bool operator==(const TrackMap& o) const;
  QString toString() const;

 private:
  qint32 position(qint64 id) const;
  const Track& atPosition(qint32 position) const;

  std::shared_ptr<const catalogue::TrackBlock> block_;
  QHash<qint32, Track> overlay_;  // replaced tracks by block position
};

// A map from AlbumKey to Album, iterating in the order of the keys' first occurrence.
class AlbumMap {
 public:
  AlbumMap() = default;
  explicit AlbumMap(std::shared_ptr<const catalogue::AlbumBlock> block) : block_(std::move(block)) {}
  // A map of `albums` in the given order (later albums with a key already present are dropped).
  static AlbumMap of(std::vector<Album> albums);

  qsizetype size() const { return block_ ? qsizetype(block_->albums.size()) : 0; }
  bool isEmpty() const { return size() == 0; }
  bool contains(const AlbumKey& key) const { return position(key) >= 0; }
  const Album* find(const AlbumKey& key) const;
  std::optional<Album> value(const AlbumKey& key) const;
  const Album& at(qsizetype index) const;
  QList<AlbumKey> keys() const;

  // A copy with the album of `album.key` replaced; unchanged when the key is not in the map.
  AlbumMap withReplaced(const Album& album) const;

  bool isSameAs(const AlbumMap& o) const { return block_ == o.block_ && overlay_.isSharedWith(o.overlay_); }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Album;
    using difference_type = qsizetype;
    using pointer = const Album*;
    using reference = const Album&;
    const_iterator(const AlbumMap* map, qsizetype i) : map_(map), i_(i) {}
    const Album& operator*() const { return map_->at(i_); }
    const Album* operator->() const { return &map_->at(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const AlbumMap* map_;
    qsizetype i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  bool operator==(const AlbumMap& o) const;
  QString toString() const;

 private:
  qint32 position(const AlbumKey& key) const;

  std::shared_ptr<const catalogue::AlbumBlock> block_;
  QHash<qint32, Album> overlay_;  // replaced albums by block position
};

struct TracksState {
  AlbumMap albums;
  TrackMap tracksById;

  bool operator==(const TracksState& o) const;
  QString toString() const;
};

}  // namespace sorvella
