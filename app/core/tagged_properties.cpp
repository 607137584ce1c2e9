/*
 * Gathers the tag values of a group of tracks into sets without duplicates. Tracks are walked in
 * album order, so the first spelling met there is the one kept. Values pass through a
 * TagTextCache, which splits and lower-cases a distinct text once, and finished sets go back
 * through it so that alike albums share storage. One cache can serve many fromOrdered calls, but
 * the tracks given there must already be in order.
 */
#include "core/tagged_properties.h"

#include <algorithm>

namespace sorvella {

namespace {

size_t identityHash(const QChar* data, qsizetype size) {
  // Characters are at least 2-aligned and usually 8: the low bits of the address carry little.
  uint64_t h = (uint64_t(quintptr(data)) >> 1) ^ (uint64_t(size) << 48);
  // Slot tables use only the low bits of a hash, so the multiplication mixes the address upwards
  // and the shift below brings the high bits back down.
  h *= 0x9e3779b97f4a7c15ULL;
  return size_t(h ^ (h >> 29));
}

}  // namespace

// Doubling keeps the slot count a power of two, which the masks rely on. With 1024 slots, the
// 513th entry triggers it (513 * 2 > 1024), so free slots always remain and probing ends.
// References returned earlier by `find` on this table are stale afterwards.
void TagTextCache::SlotTable::grow() {
  std::pmr::vector<Slot> old(slots_.size() * 2, slots_.get_allocator());
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.entry == 0) continue;
    size_t i = s.hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// Looks by address and length first, then by text. Either way the string gets an identity slot, so
// the next lookup of the same characters stops at the first table.
uint32_t TagTextCache::entryNumberOf(const QString& value) {
  const QChar* data = value.constData();
  const qsizetype size = value.size();
  const size_t idHash = identityHash(data, size);
  Slot& id =
      byIdentity_.find(idHash, [&](const Slot& s) { return s.data == data && s.size == size; });
  if (id.entry != 0) return id.entry;

  // New characters: the text may still be known from another string.
  const size_t textHash = qHash(value);
  Slot& text = byText_.find(
      textHash, [&](const Slot& s) { return QStringView(s.data, s.size) == QStringView(value); });
  uint32_t number = text.entry;
  if (number == 0) {
    entries_.push_back(Entry{value});
    number = uint32_t(entries_.size());
    text = {data, size, textHash, number};
    byText_.added();
  } else {
    // Without this copy the characters could be freed and their address reused by another text of
    // the same length, which the identity lookup would then take for this one.
    alsoHeld_.push_back(value);
  }
  // `text` may have moved with the growth of its table, but `id` is in the other one.
  id = {data, size, idHash, number};
  byIdentity_.added();
  return number;
}

// Parts of all entries lie in one growing vector, so an entry stores a start index and a count
// instead of a pointer. `loweredOf` may add entries in the loop; `entry` stays valid because the
// deque does not move its elements.
std::span<const TagTextCache::Part> TagTextCache::partsOf(const QString& value) {
  Entry& entry = entryOf(value);
  if (!entry.hasParts) {
    scratch_.clear();
    splitter_.split(value, scratch_);
    entry.firstPart = parts_.size();
    entry.partCount = scratch_.size();
    for (QStringView p : scratch_) {
      // A part that is the whole value shares its text.
      QString text = p.size() == value.size() ? value : p.toString();
      QString lowered = loweredOf(text);
      parts_.push_back({std::move(text), std::move(lowered)});
    }
    entry.hasParts = true;
  }
  return std::span<const Part>(parts_.data() + entry.firstPart, entry.partCount);
}

const QString& TagTextCache::loweredOf(const QString& value) {
  Entry& entry = entryOf(value);
  if (!entry.hasLowered) {
    entry.lowered = value.toLower();
    entry.hasLowered = true;
  }
  return entry.lowered;
}

const QString& TagTextCache::yearText(qint64 year) {
  auto it = years_.find(year);
  if (it != years_.end()) return it->second;
  return years_.emplace(year, QString::number(year)).first->second;
}

namespace {

// Hashes addresses, not characters, and depends on order. The addresses stay meaningful because
// the kept sets hold their strings.
size_t storageHash(const QStringList& values) {
  size_t h = size_t(values.size());
  for (const QString& v : values) h = h * 1000003u ^ std::hash<const void*>()(v.constData());
  return h;
}

// Stricter than set equality, which ignores order and, for the case-insensitive kind, spelling: a
// looser match would hand an album another album's spelling. Equal texts in different storage are
// merely kept twice.
bool sameStorage(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].constData() != b[i].constData() || a[i].size() != b[i].size()) return false;
  }
  return true;
}

template <typename Map, typename Set>
Set sharedIn(Map& sets, Set set) {
  if (set.isEmpty()) return set;
  const size_t hash = storageHash(set.values());
  auto [from, to] = sets.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (sameStorage(it->second.values(), set.values())) return it->second;
  }
  sets.emplace(hash, set);
  return set;
}

}  // namespace

CaseInsensitiveSet TagTextCache::shared(CaseInsensitiveSet set) {
  return sharedIn(sets_, std::move(set));
}

TextSet TagTextCache::shared(TextSet set) {
  return sharedIn(textSets_, std::move(set));
}

bool inAlbumOrder(const Track& a, const Track& b) {
  const qint64 da = a.discNumber.value_or(0);
  const qint64 db = b.discNumber.value_or(0);
  if (da != db) return da < db;
  return a.trackNumber.value_or(0) < b.trackNumber.value_or(0);
}

void sortInAlbumOrder(std::vector<const Track*>& tracks) {
  std::stable_sort(tracks.begin(), tracks.end(),
                   [](const Track* a, const Track* b) { return inAlbumOrder(*a, *b); });
}

// The cache lives only for this call; the returned sets own their strings jointly with it, so they
// outlive it.
TaggedProperties TaggedProperties::fromTracks(std::span<const Track> tracks,
                                              const std::optional<QString>& splitCharacters) {
  std::vector<const Track*> ordered;
  ordered.reserve(tracks.size());
  for (const Track& t : tracks) ordered.push_back(&t);
  sortInAlbumOrder(ordered);
  TagTextCache cache{TagSplitter(splitCharacters.value_or(QString()))};
  return fromOrdered(ordered, cache);
}

TaggedProperties TaggedProperties::fromOrdered(std::span<const Track* const> ordered,
                                               TagTextCache& cache) {
  CaseInsensitiveSet::Builder a, b, composers, genres, performers, labels, works;
  TextSet years;
  // The tracks of an album mostly repeat each other's values, and the catalogue load shares
  // repeated texts: a value that is the very string of the track before adds nothing new.
  struct Last {
    const QChar* data = nullptr;
    // No string has size -1, so the first value is never taken for a repeat.
    qsizetype size = -1;
    bool same(const QString& v) {
      const bool repeat = v.constData() == data && v.size() == size;
      data = v.constData();
      size = v.size();
      return repeat;
    }
  };
  Last lastArtist, lastAlbumArtist, lastComposer, lastGenre, lastPerformer, lastLabel, lastWork;
  // One `Last` per tag: a repeat skips the cache and the builder. Equal text in other storage gets
  // past this check and is dropped by the builder instead.
  auto addParts = [&cache](CaseInsensitiveSet::Builder& into, const QString& value, Last& last) {
    if (last.same(value)) return;
    for (const TagTextCache::Part& p : cache.partsOf(value)) into.add(p.text, p.lowered);
  };
  auto addWhole = [&cache](CaseInsensitiveSet::Builder& into, const QString& value, Last& last) {
    if (last.same(value)) return;
    into.add(value, cache.loweredOf(value));
  };
  for (const Track* t : ordered) {
    addParts(a, t->artist, lastArtist);
    if (t->albumArtist) addParts(b, *t->albumArtist, lastAlbumArtist);
    if (t->composer) addParts(composers, *t->composer, lastComposer);
    if (t->genre) addParts(genres, *t->genre, lastGenre);
    if (t->performer) addParts(performers, *t->performer, lastPerformer);
    // Labels and works enter whole, neither split nor trimmed, so split characters inside a name
    // do not break it up.
    if (t->label) addWhole(labels, *t->label, lastLabel);
    if (t->work) addWhole(works, *t->work, lastWork);
    if (t->year) years.add(cache.yearText(*t->year));
  }

  TaggedProperties p;
  p.albumArtists = std::move(b).build();
  const CaseInsensitiveSet artistSet = std::move(a).build();
  if (p.albumArtists.isEmpty()) {
    // The usual case: the three artist sets are one list, shared.
    p.allArtists = artistSet;
    p.artists = artistSet;
  } else {
    // Artists {X, Y} with album artists {x, Z} give all = {X, Y, Z} and only = {Y}: artists go in
    // first, so their spelling X wins over x, and X is left out of `only` because the lower-cased
    // forms match.
    CaseInsensitiveSet::Builder all, only;
    for (qsizetype i = 0; i < artistSet.size(); ++i) {
      const QString& lowered = artistSet.lowered()[i];
      all.add(artistSet.values()[i], lowered);
      if (!p.albumArtists.containsLowered(lowered)) only.add(artistSet.values()[i], lowered);
    }
    for (qsizetype i = 0; i < p.albumArtists.size(); ++i) {
      all.add(p.albumArtists.values()[i], p.albumArtists.lowered()[i]);
    }
    p.allArtists = std::move(all).build();
    p.artists = std::move(only).build();
  }
  // Sharing comes last, once the derived sets no longer need building. When there are no album
  // artists, the lookup for `artists` finds the very set stored or found for `allArtists`.
  p.albumArtists = cache.shared(std::move(p.albumArtists));
  p.allArtists = cache.shared(std::move(p.allArtists));
  p.artists = cache.shared(std::move(p.artists));
  p.composers = cache.shared(std::move(composers).build());
  p.genres = cache.shared(std::move(genres).build());
  p.labels = cache.shared(std::move(labels).build());
  p.performers = cache.shared(std::move(performers).build());
  p.works = cache.shared(std::move(works).build());
  p.years = cache.shared(std::move(years));
  return p;
}

}  // namespace sorvella
