/*
 * Indexes the values of a load, shares them as an immutable block and lays replaced values over
 * it. A block is filled, then index() builds its key lookup, and share() puts it behind a const
 * pointer, so index() has to run before share(). Lookups turn a key into a block position, and
 * atPosition() prefers the overlay's value there to the block's. Both withReplaced() forms resolve
 * keys to positions and leave the copying to madeFrom(), whose serials and position list let
 * changesSince(), and through it operator==, pass over untouched values.
 */
#include "state/tracks_state.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

#include "platform/memory/freed_memory.h"

namespace sorvella {

namespace catalogue {

namespace {
// Blocks with more values than this are freed on a worker thread: freeing a hundred thousand
// rows takes tens of milliseconds.
constexpr size_t kFreeElsewhereAbove = 2000;

QString keyText(qint64 id) {
  return QString::number(id);
}
QString keyText(const AlbumKey& key) {
  return key.toString();
}
}  // namespace

template <typename K, typename V>
void Block<K, V>::index() {
  // Both lookups are emptied first because position() uses the array whenever it is not empty: old
  // entries left there would hide a newly filled hash.
  positionOf.clear();
  positionById.clear();
  if constexpr (std::is_integral_v<K>) {
    K largest = 0;
    bool dense = true;
    for (const V& v : values) {
      const K key = keyOf(v);
      // A negative key cannot be an array index, so a single one sends the whole block to the
      // hash.
      if (key < 0) dense = false;
      largest = std::max(largest, key);
    }
    // Bounds the array's size when ids have gaps: 1000 tracks allow ids up to 5024, and a largest
    // id of 5025 means the hash. An empty track block still gets one entry of -1.
    if (dense && quint64(largest) <= 4 * quint64(values.size()) + 1024) {
      positionById.assign(size_t(largest) + 1, -1);
      for (size_t p = 0; p < values.size(); ++p) {
        qint32& at = positionById[size_t(keyOf(values[p]))];
        if (at < 0) at = qint32(p);
      }
      return;
    }
  }
  positionOf.reserve(qsizetype(values.size()));
  for (size_t p = 0; p < values.size(); ++p) positionOf.emplace(keyOf(values[p]), qint32(p));
}

template struct Block<qint64, Track>;
template struct Block<AlbumKey, Album>;

template <typename K, typename V>
std::shared_ptr<const Block<K, V>> share(Block<K, V> block) {
  // Counted before the move below empties the caller's block.
  const size_t n = block.values.size();
  auto* raw = new Block<K, V>(std::move(block));
  if (n <= kFreeElsewhereAbove) return std::shared_ptr<const Block<K, V>>(raw);
  return std::shared_ptr<const Block<K, V>>(raw, [](const Block<K, V>* b) {
    // The pool is used only while the application object is there and not shutting down; otherwise
    // the block is freed on the thread that dropped the last reference.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
      QThreadPool::globalInstance()->start([b] {
        delete b;
        platform::releaseFreedMemory();
      });
    } else {
      delete b;
    }
  });
}

template std::shared_ptr<const TrackBlock> share(TrackBlock);
template std::shared_ptr<const AlbumBlock> share(AlbumBlock);

}  // namespace catalogue

template <typename K, typename V>
CatalogueMap<K, V> CatalogueMap<K, V>::of(std::vector<V> values) {
  Block block;
  block.values.reserve(values.size());
  QSet<K> seen;
  for (V& v : values) {
    // The key is read before the value is moved from. Dropping duplicates here also means index()
    // sees each key once.
    if (seen.contains(catalogue::keyOf(v))) continue;
    seen.insert(catalogue::keyOf(v));
    block.values.push_back(std::move(v));
  }
  block.index();
  return CatalogueMap(catalogue::share(std::move(block)));
}

template <typename K, typename V>
qsizetype CatalogueMap<K, V>::size() const {
  if (!block_) return 0;
  return qsizetype(block_->order.empty() ? block_->values.size() : block_->order.size());
}

// Takes a block position, not an iteration index, and needs a block and a position within it;
// nothing is checked here.
template <typename K, typename V>
const V& CatalogueMap<K, V>::atPosition(qint32 position) const {
  if (!overlay_.isEmpty()) {
    auto it = overlay_.constFind(position);
    if (it != overlay_.constEnd()) return **it;
  }
  return block_->values[size_t(position)];
}

template <typename K, typename V>
const V& CatalogueMap<K, V>::at(qsizetype index) const {
  // With an order of {2, 0, 1}, index 0 reads block position 2. The index must lie below size().
  return atPosition(block_->order.empty() ? qint32(index) : block_->order[size_t(index)]);
}

template <typename K, typename V>
const V* CatalogueMap<K, V>::find(const K& key) const {
  const qint32 p = position(key);
  return p < 0 ? nullptr : &atPosition(p);
}

template <typename K, typename V>
std::optional<V> CatalogueMap<K, V>::value(const K& key) const {
  const V* v = find(key);
  return v ? std::optional<V>(*v) : std::nullopt;
}

template <typename K, typename V>
QList<K> CatalogueMap<K, V>::keys() const {
  QList<K> out;
  out.reserve(size());
  for (const V& v : *this) out << catalogue::keyOf(v);
  return out;
}

namespace {
// Tells maps made by a replacement apart; 0 is a map no replacement made.
std::atomic<quint64> lastSerial{0};
}  // namespace

// Copies each given value into a shared object of its own, so the pointers need to last only for
// this call. If a position comes twice, the later value wins.
template <typename K, typename V>
CatalogueMap<K, V> CatalogueMap<K, V>::madeFrom(
    const std::vector<std::pair<qint32, const V*>>& replacements) const {
  // Nothing to replace keeps the serial and the shared overlay, so isSameAs() still holds for the
  // result.
  if (replacements.empty()) return *this;
  CatalogueMap copy = *this;
  copy.overlay_.reserve(overlay_.size() + qsizetype(replacements.size()));
  auto positions = std::make_shared<std::vector<qint32>>();
  positions->reserve(replacements.size());
  for (const auto& [position, value] : replacements) {
    copy.overlay_.insert(position, std::make_shared<const V>(*value));
    positions->push_back(position);
  }
  // Sorted so that unique() drops repeats: 7, 3, 7 becomes 3, 7, and changesSince() reports each
  // position once.
  std::sort(positions->begin(), positions->end());
  positions->erase(std::unique(positions->begin(), positions->end()), positions->end());
  copy.serial_ = ++lastSerial;
  copy.parentSerial_ = serial_;
  copy.lastReplaced_ = std::move(positions);
  return copy;
}

template <typename K, typename V>
CatalogueMap<K, V> CatalogueMap<K, V>::withReplaced(const V& value) const {
  const qint32 p = position(catalogue::keyOf(value));
  if (p < 0) return *this;
  return madeFrom({{p, &value}});
}

template <typename K, typename V>
CatalogueMap<K, V> CatalogueMap<K, V>::withReplaced(const std::vector<V>& values) const {
  std::vector<std::pair<qint32, const V*>> replacements;
  replacements.reserve(values.size());
  for (const V& value : values) {
    const qint32 p = position(catalogue::keyOf(value));
    if (p >= 0) replacements.emplace_back(p, &value);
  }
  return madeFrom(replacements);
}

template <typename K, typename V>
bool CatalogueMap<K, V>::operator==(const CatalogueMap& o) const {
  if (isSameAs(o)) return true;
  // Needed for the lookup loop below, which only checks that this map's keys are in the other:
  // with equal sizes, no key can be left over there. Iteration order plays no part.
  if (size() != o.size()) return false;
  if (const auto changes = changesSince(o)) {
    for (const auto& [before, after] : *changes) {
      if (!(*before == *after)) return false;
    }
    return true;
  }
  for (const V& v : *this) {
    const V* other = o.find(catalogue::keyOf(v));
    if (!other || !(*other == v)) return false;
  }
  return true;
}

template <typename K, typename V>
auto CatalogueMap<K, V>::changesSince(const CatalogueMap& older) const
    -> std::optional<std::vector<Change>> {
  // Positions mean the same key only within one block.
  if (block_ != older.block_) return std::nullopt;
  std::vector<Change> changes;
  if (overlay_.isSharedWith(older.overlay_)) return changes;
  // Made from `older` by one replacement: only what it replaced differs.
  if (serial_ != 0 && parentSerial_ == older.serial_ && lastReplaced_) {
    changes.reserve(lastReplaced_->size());
    for (qint32 p : *lastReplaced_) {
      changes.emplace_back(&older.atPosition(p), &atPosition(p));
    }
    return changes;
  }
  // Any other pair of the same load: the entries either replaced, but for those holding the
  // very same value.
  for (auto it = overlay_.constBegin(); it != overlay_.constEnd(); ++it) {
    const V* before = &older.atPosition(it.key());
    if (before != it.value().get()) changes.emplace_back(before, it.value().get());
  }
  // Finds what only the older map replaced, where this map still shows the block's value. If the
  // older map replaced 3 and 5 and this one 5 and 8, the loop above handles 5 and 8, and this one
  // adds 3.
  for (auto it = older.overlay_.constBegin(); it != older.overlay_.constEnd(); ++it) {
    if (!overlay_.contains(it.key()))
      changes.emplace_back(it.value().get(), &block_->values[size_t(it.key())]);
  }
  return changes;
}

template <typename K, typename V>
QString CatalogueMap<K, V>::toString() const {
  QStringList entries;
  for (const V& v : *this)
    entries << catalogue::keyText(catalogue::keyOf(v)) + QStringLiteral(": ") + v.toString();
  return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

// The member templates are defined in this source file, so a map of another key and value type
// needs its own instantiation here to link.
template class CatalogueMap<qint64, Track>;
template class CatalogueMap<AlbumKey, Album>;

bool TracksState::operator==(const TracksState& o) const {
  return tracksById == o.tracksById && albums == o.albums;
}

QString TracksState::toString() const {
  return QStringLiteral("TracksState(albums: ") + albums.toString() +
         QStringLiteral(", tracksById: ") + tracksById.toString() + u')';
}

}  // namespace sorvella
