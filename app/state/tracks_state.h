// The catalogue in memory: every album under its key and every track under its id.
//
// Both maps are immutable and cheap to copy. A load lays its tracks out in one shared block
// (each album's tracks side by side, in album order) and its albums in another; a map is a
// view of such a block plus a small set of replaced entries, so that counting a play, which
// replaces one track and one album, copies neither block. Replaced values are held shared, so
// that a map made from another copies pointers and not values, and a map remembers what its
// last replacement changed, so that a reader comparing it with the map it was made from looks
// at those values only: a play costs the same after a day of ratings as after a load. Blocks of a
// big catalogue are freed on a worker thread, so dropping an old catalogue never stalls the UI
// thread.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/index_iterator.h"
#include "db/tables/tracks_table.h"
#include "state/album.h"
#include "state/album_key.h"

namespace sorvella {

namespace catalogue {

inline qint64 keyOf(const Track& t) {
  return t.id;
}
inline const AlbumKey& keyOf(const Album& a) {
  return a.key;
}

// The values of one load with their index by key. `order` lists positions in the map's
// iteration order; when empty, the map iterates `values` as they lie. Track ids, which the
// database hands out one after another, are mostly indexed by a plain array.
template <typename K, typename V>
struct Block {
  std::vector<V> values;
  std::vector<qint32> order;
  QHash<K, qint32> positionOf;
  std::vector<qint32> positionById;  // by id, -1 for none; used instead of `positionOf` when filled

  // Indexes `values` by key; a later value whose key is already indexed is not indexed.
  void index();
  qint32 position(const K& key) const {
    if constexpr (std::is_integral_v<K>) {
      if (!positionById.empty()) {
        return key >= 0 && quint64(key) < positionById.size() ? positionById[size_t(key)] : -1;
      }
    }
    return positionOf.value(key, -1);
  }
  bool contains(const K& key) const { return position(key) >= 0; }
};
using TrackBlock = Block<qint64, Track>;
using AlbumBlock = Block<AlbumKey, Album>;

// Shared ownership of a block that, when big, is freed on a worker thread (and its memory
// handed back).
template <typename K, typename V>
std::shared_ptr<const Block<K, V>> share(Block<K, V> block);

}  // namespace catalogue

// An immutable map over a block, iterating in the block's order.
template <typename K, typename V>
class CatalogueMap {
 public:
  using Block = catalogue::Block<K, V>;

  CatalogueMap() = default;
  explicit CatalogueMap(std::shared_ptr<const Block> block) : block_(std::move(block)) {}
  // A map of `values` in their order; a later value whose key is already present is dropped.
  static CatalogueMap of(std::vector<V> values);

  qsizetype size() const;
  bool isEmpty() const { return size() == 0; }
  bool contains(const K& key) const { return position(key) >= 0; }
  // The value of that key, or null; valid while this map (or a copy of it) lives.
  const V* find(const K& key) const;
  std::optional<V> value(const K& key) const;
  // The value at an index of the iteration order.
  const V& at(qsizetype index) const;
  QList<K> keys() const;

  // A copy with the value of the same key replaced; unchanged when the key is not present.
  CatalogueMap withReplaced(const V& value) const;
  // The same for many values at once (values whose key is not present are left out).
  CatalogueMap withReplaced(const std::vector<V>& values) const;
  // How many values replace those of the block.
  qsizetype replacedCount() const { return overlay_.size(); }
  // When this map and `older` view the same block: the values that may differ between them,
  // each as (older's, this map's), valid while both maps live; a key whose value is the very
  // same object in both is left out. None for different blocks, where any value may differ.
  using Change = std::pair<const V*, const V*>;
  std::optional<std::vector<Change>> changesSince(const CatalogueMap& older) const;

  // Same block and same replacements: an identity that changes with every new map.
  bool isSameAs(const CatalogueMap& o) const {
    return block_ == o.block_ && overlay_.isSharedWith(o.overlay_);
  }
  const std::shared_ptr<const Block>& block() const { return block_; }

  using const_iterator = IndexIterator<CatalogueMap, V>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // By content: the same keys with equal values.
  bool operator==(const CatalogueMap& o) const;
  // "{key: value, …}"
  QString toString() const;

 private:
  qint32 position(const K& key) const { return block_ ? block_->position(key) : -1; }
  const V& atPosition(qint32 position) const;

  // A copy with the values at those block positions replaced, this map being its parent.
  CatalogueMap madeFrom(const std::vector<std::pair<qint32, const V*>>& replacements) const;

  std::shared_ptr<const Block> block_;
  QHash<qint32, std::shared_ptr<const V>> overlay_;  // replaced values by block position
  // Which replacement made this map (0 for none, as a load's own map) and which made the map
  // it was made from, with the positions it replaced: a comparison with that parent needs to
  // look at those only. Copies share them, as they share the overlay.
  quint64 serial_ = 0;
  quint64 parentSerial_ = 0;
  std::shared_ptr<const std::vector<qint32>> lastReplaced_;
};

// Track id to Track, in the order the rows were read.
using TrackMap = CatalogueMap<qint64, Track>;
// AlbumKey to Album, in the order of the keys' first occurrence.
using AlbumMap = CatalogueMap<AlbumKey, Album>;

extern template class CatalogueMap<qint64, Track>;
extern template class CatalogueMap<AlbumKey, Album>;

struct TracksState {
  AlbumMap albums;
  TrackMap tracksById;

  bool operator==(const TracksState& o) const;
  QString toString() const;
};

}  // namespace sorvella
