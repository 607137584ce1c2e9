#include "providers/tracks_table/tracks_table_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <future>
#include <numeric>
#include <tuple>
#include <type_traits>

#include <QHash>
#include <QThread>

#include "core/freed_elsewhere.h"
#include "core/sort_key.h"

namespace sorvella {

namespace {

template <typename Key>
std::vector<int> ranksOf(std::vector<std::pair<Key, int>> keyed, size_t n) {
  if constexpr (std::is_integral_v<Key>) {
    // Numbers of a small range (disc and track numbers, years, ratings, plays) are ranked by
    // one table over the range rather than by sorting a million pairs.
    constexpr quint64 kLargestRange = 1 << 16;
    if (!keyed.empty()) {
      const auto [lo, hi] =
          std::minmax_element(keyed.begin(), keyed.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
      const Key low = lo->first;
      const quint64 range = quint64(hi->first) - quint64(low);
      if (range < kLargestRange) {
        std::vector<int> rankOf(size_t(range) + 1, -1);
        for (const auto& [key, i] : keyed) rankOf[size_t(quint64(key) - quint64(low))] = 0;
        int rank = 0;
        for (int& r : rankOf) {
          if (r == 0) r = rank++;
        }
        std::vector<int> ranks(n);
        for (const auto& [key, i] : keyed)
          ranks[size_t(i)] = rankOf[size_t(quint64(key) - quint64(low))];
        return ranks;
      }
    }
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<int> ranks(n);
  int rank = -1;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i == 0 || keyed[i - 1].first < keyed[i].first) ++rank;
    ranks[size_t(keyed[i].second)] = rank;
  }
  return ranks;
}

// Four UTF-16 code units of a text from `from` in one integer, missing units as 0: integers
// compare as the texts' beginnings do, so most comparisons of a sort never touch the texts.
quint64 prefixOf(QStringView text, qsizetype from = 0) {
  quint64 p = 0;
  for (qsizetype k = from; k < from + 4; ++k)
    p = (p << 16) | (k < text.size() ? text[k].unicode() : 0u);
  return p;
}

// Ranks of texts (strings or views) by their UTF-16 code units, a prefix before the longer text.
// Texts of a library often begin alike ("the ", "love"), so the first eight units are kept
// beside each text, in two integers.
template <typename Text>
std::vector<int> textRanks(const std::vector<Text>& texts) {
  struct Entry {
    quint64 prefix;
    quint64 next;
    int index;
  };
  std::vector<Entry> entries(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    entries[i] = {prefixOf(texts[i]), prefixOf(texts[i], 4), int(i)};
  const auto alike = [](const Entry& a, const Entry& b) {
    return a.prefix == b.prefix && a.next == b.next;
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.next != b.next) return a.next < b.next;
    return texts[size_t(a.index)] < texts[size_t(b.index)];
  });
  std::vector<int> ranks(texts.size());
  int rank = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || !alike(entries[i - 1], entries[i]) ||
        texts[size_t(entries[i - 1].index)] != texts[size_t(entries[i].index)]) {
      ++rank;
    }
    ranks[size_t(entries[i].index)] = rank;
  }
  return ranks;
}

// Whether two values of a track sort alike in the column.
bool sameSortValue(TrackTableColumn column, const Track& a, const Track& b) {
  switch (column) {
    case TrackTableColumn::filename:
      return a.path == b.path;
    case TrackTableColumn::artist:
      return a.albumArtist.value_or(a.artist) == b.albumArtist.value_or(b.artist);
    case TrackTableColumn::album:
      return a.album == b.album;
    case TrackTableColumn::title:
      return a.title == b.title;
    case TrackTableColumn::format:
      return a.format == b.format;
    case TrackTableColumn::genre:
      return a.genre == b.genre;
    case TrackTableColumn::label:
      return a.label == b.label;
    case TrackTableColumn::comment:
      return a.comment == b.comment;
    case TrackTableColumn::discNumber:
      return a.discNumber == b.discNumber;
    case TrackTableColumn::trackNumber:
      return a.trackNumber == b.trackNumber;
    case TrackTableColumn::year:
      return a.year == b.year;
    case TrackTableColumn::rating:
      return a.rating == b.rating;
    case TrackTableColumn::lastModified:
      return a.lastModified == b.lastModified;
    case TrackTableColumn::mostPlayed:
      return a.playCount == b.playCount;
    case TrackTableColumn::bitrate:
      return a.bitrate == b.bitrate;
    case TrackTableColumn::sampleRate:
      return a.sampleRate == b.sampleRate;
    case TrackTableColumn::duration:
      return a.duration == b.duration;
  }
  return false;
}

bool sameSearchTexts(const Track& a, const Track& b) {
  return sameSortValue(TrackTableColumn::artist, a, b) && a.album == b.album && a.title == b.title;
}

// The order of rows equal on every sort key.
bool sameTieValues(const Track& a, const Track& b) {
  return a.album == b.album && a.discNumber == b.discNumber && a.trackNumber == b.trackNumber &&
         a.path == b.path;
}

// Where a string's characters lie: equal places hold equal texts.
struct Place {
  const QChar* data = nullptr;
  qsizetype size = -1;  // none
  bool operator==(const Place&) const = default;
};

Place placeOf(const QString& text) {
  return {text.constData(), text.size()};
}

// Numbers of places, in an open table that grows to stay at most half full: a look-up is a
// multiplication and a probe or two in one array, where a million look-ups count.
class PlaceNumbers {
 public:
  explicit PlaceNumbers(size_t expected = 0)
      : slots_(std::bit_ceil(std::max<size_t>(64, 2 * expected))) {}

  // The number of `place`, given `next` (and then kept) when it has none yet.
  int numberOf(Place place, int next) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& slot = find(place);
    if (slot.place.size < 0) {
      slot = {place, next};
      ++used_;
    }
    return slot.number;
  }

 private:
  struct Slot {
    Place place;
    int number = -1;
  };
  Slot& find(Place place) {
    const size_t mask = slots_.size() - 1;
    size_t at = size_t((quintptr(place.data) * 0x9E3779B97F4A7C15ull) >> 20) ^ size_t(place.size);
    for (;; ++at) {
      Slot& slot = slots_[at & mask];
      if (slot.place.size < 0 || slot.place == place) return slot;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.place.size >= 0) find(slot.place) = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Texts numbered by where they are kept, each once: a library repeats its artists, albums,
// genres and formats over thousands of tracks, which the catalogue keeps as one string each,
// and what is derived from a text (its lowered form, its rank) is derived once per string. The
// strings are told apart by their characters' place, never hashed by content nor copied: a copy
// would count references to a string that the threads of other runs read too. Two strings of
// equal characters are two texts here and derive equal values, so the results are those of
// texts told apart by content.
struct DistinctTexts {
  std::vector<int> idOf;                 // per entry, the number of its text
  std::vector<const QString*> distinct;  // the texts by number
  std::vector<Place> places;             // and where their characters lie

  DistinctTexts() = default;
  // textOf(i) is a string that outlives this.
  template <typename TextOf>
  DistinctTexts(size_t n, TextOf textOf) {
    static_assert(std::is_lvalue_reference_v<decltype(textOf(size_t()))>);
    idOf.resize(n);
    PlaceNumbers ids;
    Place previous;
    for (size_t i = 0; i < n; ++i) {
      const QString& text = textOf(i);
      // The tracks of an album follow each other and share their texts: the entry before's
      // string is the entry's without a look-up.
      const Place place = placeOf(text);
      if (place == previous) {
        idOf[i] = idOf[i - 1];
        continue;
      }
      previous = place;
      const int id = ids.numberOf(place, int(distinct.size()));
      if (id == int(distinct.size())) {
        distinct.push_back(&text);
        places.push_back(place);
      }
      idOf[i] = id;
    }
  }
};

// The distinct texts of runs of entries, told apart run by run, numbered as one DistinctTexts
// over all the entries in turn numbers them: by the order they are first met in.
struct JoinedTexts {
  std::vector<const QString*> distinct;
  std::vector<std::vector<int>> numberOf;  // per run, by the run's own number

  explicit JoinedTexts(const std::vector<DistinctTexts>& runs) : numberOf(runs.size()) {
    if (runs.size() == 1) {
      distinct = runs.front().distinct;
      numberOf.front().resize(distinct.size());
      std::iota(numberOf.front().begin(), numberOf.front().end(), 0);
      return;
    }
    size_t all = 0;
    for (const DistinctTexts& run : runs) all += run.distinct.size();
    PlaceNumbers ids(all);
    for (size_t r = 0; r < runs.size(); ++r) {
      numberOf[r].reserve(runs[r].distinct.size());
      // (The places kept, not the strings read again: each lies in another track's memory.)
      for (size_t d = 0; d < runs[r].distinct.size(); ++d) {
        const int id = ids.numberOf(runs[r].places[d], int(distinct.size()));
        if (id == int(distinct.size())) distinct.push_back(runs[r].distinct[d]);
        numberOf[r].push_back(id);
      }
    }
  }
};

// Per entry, the rank of its text among all (see textRanks): `sortValues` by text number.
std::vector<int> ranksByNumber(const std::vector<int>& idOf,
                               const std::vector<QString>& sortValues) {
  const std::vector<int> byText = textRanks(sortValues);
  std::vector<int> out(idOf.size());
  for (size_t i = 0; i < idOf.size(); ++i) out[i] = byText[size_t(idOf[i])];
  return out;
}

// Below this many tracks a run of them is not worth a thread of its own: runs side by side take
// more processor time in all than one (they wait on memory more), and at start-up the index is
// made beside the catalogue's grouping, which it must not hold up. A catalogue of 100,000 tracks
// is indexed in one run before its grouping ends; a million in four.
constexpr size_t kLeastTracksPerPart = 65536;
constexpr int kMostParts = 4;

int partsFor(size_t n) {
  const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostParts);
  return int(std::clamp<size_t>(n / kLeastTracksPerPart, 1, size_t(threads)));
}

// Where part p of n entries cut into `parts` begins.
size_t partStart(size_t n, int parts, int p) {
  return size_t(quint64(n) * quint64(p) / quint64(parts));
}

// Runs work(from, to) over `parts` runs of 0..n that together make it whole, side by side.
template <typename Work>
void inRuns(size_t n, int parts, const Work& work) {
  inParts(parts, [&](int p) { work(partStart(n, parts, p), partStart(n, parts, p + 1)); });
}

// f of each text (given as strings or as pointers to them), side by side in `parts` runs.
template <typename Text, typename F>
std::vector<QString> eachOf(const std::vector<Text>& texts, int parts, const F& f) {
  std::vector<QString> out(texts.size());
  inRuns(texts.size(), parts, [&](size_t from, size_t to) {
    for (size_t d = from; d < to; ++d) {
      if constexpr (std::is_pointer_v<Text>) {
        out[d] = f(*texts[d]);
      } else {
        out[d] = f(texts[d]);
      }
    }
  });
  return out;
}

// The title lower-cased in `buffer`: an ASCII title (as most are) is lowered as it is kept,
// without a string made of it first.
QStringView loweredTitle(const PackedText& title, QString& buffer) {
  if (!title.isAscii()) {
    buffer = title.utf16().toString().toLower();
    return buffer;
  }
  const QLatin1StringView ascii = title.ascii();
  buffer.resize(ascii.size());
  char16_t* out = reinterpret_cast<char16_t*>(buffer.data());
  for (qsizetype i = 0; i < ascii.size(); ++i) {
    const char16_t c = char16_t(uchar(ascii.data()[i]));
    out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
  }
  return buffer;
}

const QString& artistOf(const Track& t) {
  return t.albumArtist ? *t.albumArtist : t.artist.text();
}

// Orders `rows` by rank[row], ascending or descending, keeping the order of rows of equal rank.
// Every rank is below `n`. One counting pass, however many rows: `start` and `scratch` are
// buffers kept between passes.
void stablyByRank(std::vector<int>& rows, const std::vector<int>& rank, bool desc, size_t n,
                  std::vector<int>& start, std::vector<int>& scratch) {
  const auto key = [&](int row) {
    const int r = rank[size_t(row)];
    return size_t(desc ? int(n) - 1 - r : r);
  };
  start.assign(n + 1, 0);
  for (int row : rows) ++start[key(row) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  scratch.resize(rows.size());
  for (int row : rows) scratch[size_t(start[key(row)]++)] = row;
  rows.swap(scratch);
}

}  // namespace

TracksTableIndex::TracksTableIndex(TrackMap tracksById, int parts)
    : catalogue_(std::move(tracksById)) {
  auto tracks = std::make_shared<std::vector<const Track*>>();
  tracks->reserve(size_t(catalogue_.size()));
  for (const Track& t : catalogue_) tracks->push_back(&t);
  tracks_ = std::move(tracks);
  if (const auto& block = catalogue_.block()) {
    auto placeOf = std::make_shared<std::vector<int>>(block->values.size(), -1);
    for (qsizetype i = 0; i < catalogue_.size(); ++i) {
      const qint32 position = block->order.empty() ? qint32(i) : block->order[size_t(i)];
      (*placeOf)[size_t(position)] = int(i);
    }
    placeOf_ = std::move(placeOf);
  }
  indexSearchTexts(parts);
}

std::shared_ptr<const TracksTableIndex> TracksTableIndex::patched(
    const std::shared_ptr<const TracksTableIndex>& older, const TrackMap& tracksById) {
  if (!older || !older->placeOf_ || !tracksById.block()) return nullptr;
  if (!tracksById.changesSince(older->catalogue_)) return nullptr;
  auto* index = new TracksTableIndex();
  const std::shared_ptr<const TracksTableIndex> out = freedElsewhere<TracksTableIndex>(index);
  index->catalogue_ = tracksById;
  // Pointers into the map the index keeps.
  const auto changes = index->catalogue_.changesSince(older->catalogue_);
  index->placeOf_ = older->placeOf_;
  index->search_ = older->search_;
  index->tracks_ = older->tracks_;
  index->replaced_ = older->replaced_;
  index->patchedFrom_ = older.get();
  index->patchedFromAlive_ = older;
  const catalogue::TrackBlock& block = *index->catalogue_.block();
  for (const auto& [before, after] : *changes) {
    const qint32 position = block.position(after->id);
    if (position < 0 || size_t(position) >= index->placeOf_->size()) return nullptr;
    const int at = (*index->placeOf_)[size_t(position)];
    if (at < 0) return nullptr;
    // Values not listed are the very objects the new map holds, so the pointers kept for them
    // stay valid; a listed one is taken from the new map, also when alike to the older one's.
    auto& replaced = index->replaced_;
    const auto place = std::lower_bound(replaced.begin(), replaced.end(), at,
                                        [](const auto& r, int p) { return r.first < p; });
    if (place != replaced.end() && place->first == at) {
      place->second = after;
    } else {
      replaced.insert(place, {at, after});
    }
    if (*before == *after) continue;
    if (!sameSearchTexts(*before, *after)) return nullptr;
    index->changed_.push_back(at);
    for (TrackTableColumn column : allTrackTableColumns()) {
      if (!sameSortValue(column, *before, *after)) index->rankChanged_[size_t(column)] = true;
    }
    if (!sameTieValues(*before, *after)) index->tieChanged_ = true;
  }
  std::sort(index->changed_.begin(), index->changed_.end());
  // Past a few thousand replaced places (a long day of plays), one copy of all the pointers
  // keeps finding a track a single step.
  constexpr size_t kMostReplaced = 4096;
  if (index->replaced_.size() > kMostReplaced) {
    auto all = std::make_shared<std::vector<const Track*>>(*index->tracks_);
    for (const auto& [at, track] : index->replaced_) (*all)[size_t(at)] = track;
    index->tracks_ = std::move(all);
    index->replaced_.clear();
  }
  // Tables the older index has made and no change touched are shared; the others are made
  // again when a sort asks for them.
  {
    const std::lock_guard lock(older->rankMutex_);
    for (TrackTableColumn column : allTrackTableColumns()) {
      const size_t c = size_t(column);
      if (!index->rankChanged_[c]) index->ranks_[c] = older->ranks_[c];
    }
    if (!index->tieChanged_) index->tieRanks_ = older->tieRanks_;
  }
  {
    // What the older index found is what this one finds (searched texts never change in a
    // patch), and its orders that no change reordered are this one's.
    const std::lock_guard lock(older->keptMutex_);
    for (const Order& o : older->orders_) {
      if (index->ordersAlike(o.sort)) index->orders_.push_back(o);
    }
    index->searches_ = older->searches_;
  }
  return out;
}

std::optional<std::vector<int>> TracksTableIndex::changedSince(
    const TracksTableIndex* older) const {
  if (!older || patchedFrom_ != older || patchedFromAlive_.expired()) return std::nullopt;
  return changed_;
}

bool TracksTableIndex::keepsOrderOf(const TracksTableIndex* older,
                                    const QList<TrackTableColumnSort>& sort) const {
  return changedSince(older) && ordersAlike(sort);
}

bool TracksTableIndex::ordersAlike(const QList<TrackTableColumnSort>& sort) const {
  if (changed_.empty() || sort.isEmpty()) return true;
  if (tieChanged_) return false;
  for (const auto& s : sort) {
    if (rankChanged_[size_t(s.column)]) return false;
  }
  return true;
}

TracksTableIndex::TracksTableIndex(QList<Track> tracks, int parts) : list_(std::move(tracks)) {
  auto all = std::make_shared<std::vector<const Track*>>();
  all->reserve(size_t(list_.size()));
  for (const Track& t : std::as_const(list_)) all->push_back(&t);
  tracks_ = std::move(all);
  indexSearchTexts(parts);
}

void TracksTableIndex::indexSearchTexts(int parts) {
  const size_t n = tracks_->size();
  const std::vector<const Track*>& tracks = *tracks_;
  if (parts <= 0) parts = partsFor(n);
  // What is derived from an artist or an album (its lowered and folded forms, its rank) is
  // derived once per distinct text: each run of tracks tells its texts apart, and the runs'
  // distinct texts are then numbered as one.
  std::vector<DistinctTexts> artistRuns;
  std::vector<DistinctTexts> albumRuns;
  artistRuns.reserve(size_t(parts));
  albumRuns.reserve(size_t(parts));
  for (int p = 0; p < parts; ++p) {
    artistRuns.emplace_back();
    albumRuns.emplace_back();
  }
  inParts(parts, [&](int p) {
    const size_t from = partStart(n, parts, p);
    const size_t to = partStart(n, parts, p + 1);
    artistRuns[size_t(p)] = DistinctTexts(
        to - from, [&](size_t i) -> const QString& { return artistOf(*tracks[from + i]); });
    albumRuns[size_t(p)] = DistinctTexts(
        to - from, [&](size_t i) -> const QString& { return tracks[from + i]->album.text(); });
  });
  const JoinedTexts artists(artistRuns);
  const JoinedTexts albums(albumRuns);
  const std::vector<QString> artistLowered =
      eachOf(artists.distinct, parts, [](const QString& t) { return t.toLower(); });
  const std::vector<QString> albumLowered =
      eachOf(albums.distinct, parts, [](const QString& t) { return t.toLower(); });
  // The artist's sort value is lower-cased and accent-folded; the album's is its search text.
  const std::vector<QString> artistFolded = eachOf(artistLowered, parts, removeDiacritics);
  std::vector<int> artistRankOf;
  std::vector<int> albumRankOf;
  inParts(std::min(parts, 2), [&](int p) {
    if (p == 0 || parts == 1) artistRankOf = textRanks(artistFolded);
    if (p == 1 || parts == 1) albumRankOf = textRanks(albumLowered);
  });

  auto artistRanks = std::make_shared<std::vector<int>>(n);
  auto albumRanks = std::make_shared<std::vector<int>>(n);
  std::vector<TrackSearchTexts> texts(static_cast<size_t>(parts));
  inParts(parts, [&](int p) {
    const size_t from = partStart(n, parts, p);
    const size_t to = partStart(n, parts, p + 1);
    TrackSearchTexts& part = texts[size_t(p)];
    // About 64 characters a track (artist, album and title): one allocation for most parts.
    part.reserve(to - from, (to - from) * 64);
    const std::vector<int>& artistIds = artistRuns[size_t(p)].idOf;
    const std::vector<int>& albumIds = albumRuns[size_t(p)].idOf;
    const std::vector<int>& artistNumber = artists.numberOf[size_t(p)];
    const std::vector<int>& albumNumber = albums.numberOf[size_t(p)];
    QString title;
    // A title lies in memory of its own: it is fetched a few tracks ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = from; i < to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(tracks[i + kAhead]->title.storage());
      const size_t artist = size_t(artistNumber[size_t(artistIds[i - from])]);
      const size_t album = size_t(albumNumber[size_t(albumIds[i - from])]);
      (*artistRanks)[i] = artistRankOf[artist];
      (*albumRanks)[i] = albumRankOf[album];
      part.append(artistLowered[artist], albumLowered[album],
                  loweredTitle(tracks[i]->title, title));
    }
  });
  search_ = std::make_shared<const TrackSearchTexts>(TrackSearchTexts::joined(std::move(texts)));
  ranks_[size_t(TrackTableColumn::artist)] = std::move(artistRanks);
  ranks_[size_t(TrackTableColumn::album)] = std::move(albumRanks);
}

bool TracksTableIndex::matches(int i, const QString& loweredQuery) const {
  return search_->matches(i, loweredQuery);
}

QString TracksTableIndex::fileNameOf(const QString& storedPath) {
  return storedPath.mid(storedPath.lastIndexOf(u'/') + 1);
}

QString TracksTableIndex::artistSortValue(const Track& track) {
  // Lower-cased and accent-folded; unlike the album lists, a leading "the" stays.
  return removeDiacritics(track.albumArtist.value_or(track.artist).toLower());
}

const std::vector<int>& TracksTableIndex::ranks(TrackTableColumn column) const {
  const size_t c = size_t(column);
  {
    const std::lock_guard lock(rankMutex_);
    if (ranks_[c]) return *ranks_[c];
  }
  // Made outside the lock, which the UI thread takes to patch this index: a sort on a worker
  // never holds it up. Two sorts may both make a table; the first one kept stays, as it may be
  // in use.
  auto made = std::make_shared<const std::vector<int>>(computeRanks(column));
  const std::lock_guard lock(rankMutex_);
  if (!ranks_[c]) ranks_[c] = std::move(made);
  return *ranks_[c];
}

const std::vector<int>& TracksTableIndex::tieRanks() const {
  {
    const std::lock_guard lock(rankMutex_);
    if (tieRanks_) return *tieRanks_;
  }
  // Made outside the lock, as the rank tables are.
  const std::vector<int>& album = ranks(TrackTableColumn::album);
  const std::vector<int>& disc = ranks(TrackTableColumn::discNumber);
  const std::vector<int>& number = ranks(TrackTableColumn::trackNumber);
  const size_t n = size_t(size());
  // Ordered by album, disc and track number by one counting pass per key (ranks are below n),
  // the last key first: equal rows stay in catalogue order.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  {
    std::vector<int> start;
    std::vector<int> scratch;
    for (const std::vector<int>* rank : {&number, &disc, &album})
      stablyByRank(order, *rank, false, n, start, scratch);
  }
  // Only tracks equal on all three (a repeat, such as the same album title of two artists)
  // compare their paths, as stored: never made into strings.
  struct Run {
    size_t from, to;
  };
  std::vector<Run> ties;
  size_t tied = 0;
  const auto same = [&](int a, int b) {
    return album[size_t(a)] == album[size_t(b)] && disc[size_t(a)] == disc[size_t(b)] &&
           number[size_t(a)] == number[size_t(b)];
  };
  for (size_t from = 0; from < n;) {
    size_t to = from + 1;
    while (to < n && same(order[from], order[to])) ++to;
    if (to - from > 1) {
      ties.push_back({from, to});
      tied += to - from;
    }
    from = to;
  }
  // Runs of about equal numbers of tied tracks, side by side.
  const int parts = std::max(1, std::min(partsFor(tied), int(ties.size())));
  std::vector<size_t> firstTie(size_t(parts) + 1, ties.size());
  {
    size_t counted = 0;
    int part = 0;
    firstTie[0] = 0;
    for (size_t t = 0; t < ties.size() && part + 1 < parts; ++t) {
      counted += ties[t].to - ties[t].from;
      if (counted * size_t(parts) >= tied * size_t(part + 1)) firstTie[size_t(++part)] = t + 1;
    }
  }
  inParts(parts, [&](int p) {
    for (size_t t = firstTie[size_t(p)]; t < firstTie[size_t(p) + 1]; ++t) {
      std::sort(order.begin() + qsizetype(ties[t].from), order.begin() + qsizetype(ties[t].to),
                [this](int a, int b) {
                  const int c = track(a).path.compare(track(b).path);
                  return c != 0 ? c < 0 : a < b;
                });
    }
  });
  auto tieRanks = std::make_shared<std::vector<int>>(n, 0);
  for (size_t i = 0; i < n; ++i) (*tieRanks)[size_t(order[i])] = int(i);
  const std::lock_guard lock(rankMutex_);
  // Two sorts may both have made it; the first one made is kept, as it may be in use.
  if (!tieRanks_) tieRanks_ = std::move(tieRanks);
  return *tieRanks_;
}

std::vector<int> TracksTableIndex::computeRanks(TrackTableColumn column) const {
  const size_t n = size_t(size());
  auto byText = [&](auto value) {
    // Views into the search texts stay views; every other value becomes a string.
    using V = decltype(value(std::declval<const Track&>(), size_t()));
    std::vector<std::conditional_t<std::is_same_v<V, QStringView>, QStringView, QString>> texts;
    texts.reserve(n);
    for (size_t i = 0; i < n; ++i) texts.push_back(value(track(int(i)), i));
    return textRanks(texts);
  };
  // For the columns whose texts repeat over many tracks: the sort value is made and ranked
  // once per distinct stored text.
  auto byRepeatedText = [&](auto stored, auto sortValue) {
    const DistinctTexts texts(n, [&](size_t i) -> const QString& { return stored(track(int(i))); });
    return ranksByNumber(texts.idOf, eachOf(texts.distinct, 1, sortValue));
  };
  const auto same = [](const QString& t) { return t; };
  const auto lowered = [](const QString& t) { return t.toLower(); };
  const auto orNone = [](const OptionalText& t) -> const QString& {
    return t ? *t : compact::kNoText;
  };
  auto byNumber = [&](auto value) {
    using K = decltype(value(std::declval<const Track&>()));
    std::vector<std::pair<K, int>> keyed;
    keyed.reserve(n);
    for (size_t i = 0; i < n; ++i) keyed.emplace_back(value(track(int(i))), int(i));
    return ranksOf(std::move(keyed), n);
  };
  switch (column) {
    case TrackTableColumn::filename:
      // What follows the path's last '/' is its stored name: the path is not made.
      return byText([](const Track& t, size_t) { return t.path.fileName(); });
    case TrackTableColumn::artist:
      return byRepeatedText(artistOf,
                            [](const QString& t) { return removeDiacritics(t.toLower()); });
    case TrackTableColumn::album:
      // The lowered album is the album's search text.
      return byRepeatedText([](const Track& t) -> const QString& { return t.album.text(); },
                            lowered);
    case TrackTableColumn::title:
      return byText([this](const Track&, size_t i) { return search_->field(int(i), 2); });
    case TrackTableColumn::format:
      return byRepeatedText([](const Track& t) -> const QString& { return t.format.text(); }, same);
    case TrackTableColumn::genre:
      return byRepeatedText([&](const Track& t) -> const QString& { return orNone(t.genre); },
                            lowered);
    case TrackTableColumn::label:
      return byRepeatedText([&](const Track& t) -> const QString& { return orNone(t.label); },
                            lowered);
    case TrackTableColumn::comment:
      return byRepeatedText([&](const Track& t) -> const QString& { return orNone(t.comment); },
                            lowered);
    case TrackTableColumn::discNumber:
      return byNumber([](const Track& t) { return t.discNumber.value_or(0); });
    case TrackTableColumn::trackNumber:
      return byNumber([](const Track& t) { return t.trackNumber.value_or(0); });
    case TrackTableColumn::year:
      return byNumber([](const Track& t) { return t.year.value_or(0); });
    case TrackTableColumn::rating:
      return byNumber([](const Track& t) { return t.rating.value_or(0); });
    case TrackTableColumn::lastModified:
      return byNumber([](const Track& t) { return t.lastModified.toMSecsSinceEpoch(); });
    case TrackTableColumn::mostPlayed:
      return byNumber([](const Track& t) { return t.playCount; });
    case TrackTableColumn::bitrate:
      return byNumber([](const Track& t) { return t.bitrate; });
    case TrackTableColumn::sampleRate:
      return byNumber([](const Track& t) { return t.sampleRate; });
    case TrackTableColumn::duration:
      // A track holds no NaN duration (OptionalReal reads it as absent), which would break
      // the ordering the sort relies on.
      return byNumber([](const Track& t) { return t.duration.value_or(0.0); });
  }
  return std::vector<int>(n, 0);
}

namespace {

// Orders of whole catalogues kept per index, and searches remembered.
constexpr size_t kKeptOrders = 2;
constexpr size_t kRecentSearches = 16;
// A search narrows what a search before found by testing those tracks one by one (in catalogue
// order, so the texts are read in order) while they are fewer than half of all; more are
// cheaper found by one pass over all texts.
constexpr size_t kTestedOneByOne = 2;

bool hit(const std::vector<quint64>& hits, int track) {
  return (hits[size_t(track) >> 6] >> (track & 63)) & 1u;
}

}  // namespace

TracksTableIndex::Rows TracksTableIndex::ordered(const QList<TrackTableColumnSort>& sort) const {
  {
    std::lock_guard lock(keptMutex_);
    for (auto it = orders_.begin(); it != orders_.end(); ++it) {
      if (it->sort != sort) continue;
      std::rotate(orders_.begin(), it, it + 1);
      return orders_.front().rows;
    }
  }
  if (!sort.isEmpty()) {
    // The rank tables this order compares, the order of equal rows' among them, made side by
    // side (a table already made is taken as it is).
    std::vector<TrackTableColumn> columns = {TrackTableColumn::album, TrackTableColumn::discNumber,
                                             TrackTableColumn::trackNumber};
    for (const auto& s : sort) {
      if (std::find(columns.begin(), columns.end(), s.column) == columns.end())
        columns.push_back(s.column);
    }
    std::vector<std::future<void>> ranking;
    for (size_t c = 1; c < columns.size(); ++c)
      ranking.push_back(
          std::async(std::launch::async, [this, column = columns[c]] { ranks(column); }));
    ranks(columns.front());
    for (auto& r : ranking) r.get();
  }
  std::vector<int> all(static_cast<size_t>(size()));
  std::iota(all.begin(), all.end(), 0);
  Rows rows = std::make_shared<const std::vector<int>>(sortedRows(std::move(all), sort));
  std::lock_guard lock(keptMutex_);
  // Two searches may both have sorted; the first order kept stays, as it may be in use.
  for (const Order& o : orders_) {
    if (o.sort == sort) return o.rows;
  }
  orders_.insert(orders_.begin(), Order{sort, rows});
  if (orders_.size() > kKeptOrders) orders_.resize(kKeptOrders);
  return rows;
}

TracksTableIndex::Rows TracksTableIndex::rows(const QString& search,
                                              const QList<TrackTableColumnSort>& sort,
                                              const std::atomic<bool>* cancelled) const {
  const Rows order = ordered(sort);
  if (search.isEmpty()) return order;
  const QString q = search.toLower();
  const auto stopped = [cancelled] {
    return cancelled && cancelled->load(std::memory_order_relaxed);
  };
  const int n = size();
  std::shared_ptr<const Hits> hits;
  size_t found = 0;
  // What the fewest-finding search whose text lies within this one found: every track this
  // search finds, that one found.
  std::shared_ptr<const Hits> within;
  size_t withinFound = size_t(n);
  {
    std::lock_guard lock(keptMutex_);
    for (auto it = searches_.begin(); it != searches_.end(); ++it) {
      if (it->query == q) {
        std::rotate(searches_.begin(), it, it + 1);
        hits = searches_.front().hits;
        found = searches_.front().found;
        break;
      }
      if (q.contains(it->query) && it->found < withinFound) {
        within = it->hits;
        withinFound = it->found;
      }
    }
  }
  if (!hits) {
    auto made = std::make_shared<Hits>((size_t(n) + 63) / 64, 0);
    if (within && withinFound * kTestedOneByOne < size_t(n)) {
      // Parts of whole words of bits, so that no two threads write one word.
      constexpr int kLeastWordsPerPart = 512;
      std::atomic<size_t> total{0};
      std::atomic<bool> whole{true};
      inChunks(int(within->size()), kLeastWordsPerPart, [&](int from, int to) {
        size_t part = 0;
        for (int w = from; w < to; ++w) {
          if ((w & 0xFF) == 0 && stopped()) {
            whole = false;
            return;
          }
          for (quint64 bits = (*within)[size_t(w)]; bits; bits &= bits - 1) {
            const int t = w * 64 + std::countr_zero(bits);
            if (search_->matches(t, q)) {
              (*made)[size_t(w)] |= quint64(1) << (t & 63);
              ++part;
            }
          }
        }
        total += part;
      });
      if (!whole) return nullptr;
      found = total;
    } else {
      std::vector<unsigned char> bytes;
      if (!search_->markMatches(q, bytes, cancelled)) return nullptr;
      for (int t = 0; t < n; ++t) {
        if (!bytes[size_t(t)]) continue;
        (*made)[size_t(t) >> 6] |= quint64(1) << (t & 63);
        ++found;
      }
    }
    hits = made;
    std::lock_guard lock(keptMutex_);
    searches_.insert(searches_.begin(), Search{q, hits, found});
    if (searches_.size() > kRecentSearches) searches_.resize(kRecentSearches);
  }
  std::vector<int> out;
  out.reserve(found);
  for (size_t i = 0; i < order->size(); ++i) {
    if ((i & 0xFFFF) == 0 && stopped()) return nullptr;
    if (hit(*hits, (*order)[i])) out.push_back((*order)[i]);
  }
  return std::make_shared<const std::vector<int>>(std::move(out));
}

std::vector<int> TracksTableIndex::sortedRows(std::vector<int> out,
                                              const QList<TrackTableColumnSort>& sort) const {
  const int n = size();
  if (sort.isEmpty() || out.size() < 2) return out;

  struct Key {
    const std::vector<int>* ranks;
    bool desc;
  };
  std::vector<Key> keys;
  keys.reserve(size_t(sort.size()));
  for (const auto& s : sort) keys.push_back({&ranks(s.column), s.mode == SortMode::desc});
  // Tie ranks differ for every track, so ordering by the keys and then the tie rank leaves
  // nothing equal: one counting pass per key, from the tie rank to the first key, each keeping
  // the order the passes before made.
  keys.push_back({&tieRanks(), false});
  std::vector<int> start;
  std::vector<int> scratch;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    stablyByRank(out, *key->ranks, key->desc, size_t(n), start, scratch);
  return out;
}

}  // namespace sorvella
