/*
 * Sorts and searches a fixed set of tracks, giving rows as vectors of catalogue positions. The
 * constructors gather lower-cased texts; integer ranks for a column are made on first use and
 * kept, so sorting rows compares integers instead of texts. `rows` takes the whole order from
 * `ordered` and filters it, which keeps the sort order without sorting again. Finished orders and
 * recent searches share `kept_` under `keptMutex_`, while once flags guard the ranks.
 */
#include "features/tracks_table/tracks_table_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <tuple>
#include <type_traits>

#include "core/sort_key.h"

namespace sorvella {

namespace {

// Dense ranks from 0, equal keys sharing one: keys 5, 3, 5 for tracks 0, 1, 2 sort to 3, 5, 5 and
// give ranks 1, 0, 1. Every index in `keyed` must be below n.
template <typename Key>
std::vector<int> ranksOf(std::vector<std::pair<Key, int>> keyed, size_t n) {
  std::sort(keyed.begin(), keyed.end());
  std::vector<int> ranks(n);
  int rank = -1;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i == 0 || keyed[i - 1].first < keyed[i].first) ++rank;
    ranks[size_t(keyed[i].second)] = rank;
  }
  return ranks;
}

// An absent text ranks with the empty one, ahead of all others in ascending order.
QString loweredOr(const std::optional<QString>& text) {
  return text ? text->toLower() : QString();
}

// The first four UTF-16 code units of a text in one integer, missing units as 0: integers
// compare as the texts' beginnings do, so most comparisons of a sort never touch the texts.
quint64 prefixOf(QStringView text) {
  quint64 p = 0;
  // The first unit ends up in the highest 16 bits: "ab" gives 0x0061006200000000, which is below
  // "abc" with 0x0061006200630000.
  for (qsizetype k = 0; k < 4; ++k) p = (p << 16) | (k < text.size() ? text[k].unicode() : 0u);
  return p;
}

// Ranks of texts (strings or views) by their UTF-16 code units, a prefix before the longer text.
template <typename Text>
std::vector<int> textRanks(const std::vector<Text>& texts) {
  struct Entry {
    quint64 prefix;
    int index;
  };
  std::vector<Entry> entries(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) entries[i] = {prefixOf(texts[i]), int(i)};
  std::sort(entries.begin(), entries.end(), [&texts](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // Equal prefixes settle nothing, as with "abcde" and "abcdf", so the full texts decide.
    return texts[size_t(a.index)] < texts[size_t(b.index)];
  });
  std::vector<int> ranks(texts.size());
  int rank = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Different prefixes already prove different texts; the texts are read only when the prefixes
    // agree. Equal texts share a rank, which lets the next sort key decide between them.
    if (i == 0 || entries[i - 1].prefix != entries[i].prefix ||
        texts[size_t(entries[i - 1].index)] != texts[size_t(entries[i].index)]) {
      ++rank;
    }
    ranks[size_t(entries[i].index)] = rank;
  }
  return ranks;
}

}  // namespace

// `tracks_` points into `catalogue_`, so the container is moved into the member first and must not
// change while the index lives.
TracksTableIndex::TracksTableIndex(TrackMap tracksById) : catalogue_(std::move(tracksById)) {
  tracks_.reserve(size_t(catalogue_.size()));
  for (const Track& t : catalogue_) tracks_.push_back(&t);
  indexSearchTexts();
}

TracksTableIndex::TracksTableIndex(QList<Track> tracks) : list_(std::move(tracks)) {
  tracks_.reserve(size_t(list_.size()));
  // `std::as_const` keeps the loop from detaching the list, which would copy the tracks if the
  // list were still shared.
  for (const Track& t : std::as_const(list_)) tracks_.push_back(&t);
  indexSearchTexts();
}

// Fills `artistKeys_` and the search texts in the order of `tracks_`, so one position means the
// same track in all three.
void TracksTableIndex::indexSearchTexts() {
  auto texts = std::make_shared<TrackSearchTexts>();
  // About 64 characters a track (artist, album and title): one allocation for most catalogues.
  texts->reserve(tracks_.size(), tracks_.size() * 64);
  artistKeys_.reserve(tracks_.size());
  for (const Track* t : tracks_) {
    artistKeys_.push_back(artistSortValue(*t));
    // The order of the three texts matters: `computeRanks` reads the album as field 1 and the
    // title as field 2. The artist is passed with its accents, unlike the folded key the artist
    // column sorts by.
    texts->append(t->albumArtist.value_or(t->artist).toLower(), t->album.toLower(),
                  t->title.toLower());
  }
  search_ = std::move(texts);
}

// The query must be lower-cased already, as the texts are; `rows` does that for its own searches.
bool TracksTableIndex::matches(int i, const QString& loweredQuery) const {
  return search_->matches(i, loweredQuery);
}

QString TracksTableIndex::fileNameOf(const QString& storedPath) {
  // Without a slash `lastIndexOf` gives -1, so the text is taken from 0 and the whole path is the
  // name.
  return storedPath.mid(storedPath.lastIndexOf(u'/') + 1);
}

QString TracksTableIndex::artistSortValue(const Track& track) {
  // Lower-cased and accent-folded; unlike the album lists, a leading "the" stays.
  return removeDiacritics(track.albumArtist.value_or(track.artist).toLower());
}

const std::vector<int>& TracksTableIndex::ranks(TrackTableColumn column) const {
  const size_t c = size_t(column);
  // Threads asking for the same column wait for one computation. The vector is not written again,
  // so the returned reference stays valid as long as the index.
  std::call_once(rankOnce_[c], [&] { ranks_[c] = computeRanks(column); });
  return ranks_[c];
}

// Gives each track its own rank by album, disc, track number and path, to settle what the chosen
// sort columns leave equal. It calls `ranks` inside its own once flag, so `computeRanks` must
// never call back here, or the two would wait on each other.
const std::vector<int>& TracksTableIndex::tieRanks() const {
  std::call_once(tieOnce_, [&] {
    const std::vector<int>& album = ranks(TrackTableColumn::album);
    const std::vector<int>& disc = ranks(TrackTableColumn::discNumber);
    const std::vector<int>& number = ranks(TrackTableColumn::trackNumber);
    std::vector<int> order(tracks_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      const auto ka = std::tie(album[size_t(a)], disc[size_t(a)], number[size_t(a)]);
      const auto kb = std::tie(album[size_t(b)], disc[size_t(b)], number[size_t(b)]);
      if (ka != kb) return ka < kb;
      // Only tracks equal in album, disc and number get as far as comparing paths.
      return tracks_[size_t(a)]->path < tracks_[size_t(b)]->path;
    });
    tieRanks_.assign(order.size(), 0);
    // Turns the order round, from place to track into track to place: order 2, 0, 1 gives tie
    // ranks 1, 2, 0.
    for (size_t i = 0; i < order.size(); ++i) tieRanks_[size_t(order[i])] = int(i);
  });
  return tieRanks_;
}

std::vector<int> TracksTableIndex::computeRanks(TrackTableColumn column) const {
  const size_t n = tracks_.size();
  auto byText = [&](auto value) {
    // Views into the search texts stay views; every other value becomes a string.
    using V = decltype(value(std::declval<const Track&>(), size_t()));
    // Strings made by `value` are held here because `textRanks` goes back to the texts while
    // sorting.
    std::vector<std::conditional_t<std::is_same_v<V, QStringView>, QStringView, QString>> texts;
    texts.reserve(n);
    for (size_t i = 0; i < n; ++i) texts.push_back(value(*tracks_[i], i));
    return textRanks(texts);
  };
  auto byNumber = [&](auto value) {
    using K = decltype(value(std::declval<const Track&>()));
    std::vector<std::pair<K, int>> keyed;
    keyed.reserve(n);
    for (size_t i = 0; i < n; ++i) keyed.emplace_back(value(*tracks_[i]), int(i));
    return ranksOf(std::move(keyed), n);
  };
  switch (column) {
    case TrackTableColumn::filename:
      // File names and formats are ranked as written, so "B" comes before "a"; the other text
      // columns are lower-cased first.
      return byText([](const Track& t, size_t) { return fileNameOf(t.path); });
    case TrackTableColumn::artist:
      return byText([this](const Track&, size_t i) { return artistKeys_[i]; });
    case TrackTableColumn::album:
      return byText([this](const Track&, size_t i) { return search_->field(int(i), 1); });
    case TrackTableColumn::title:
      return byText([this](const Track&, size_t i) { return search_->field(int(i), 2); });
    case TrackTableColumn::format:
      return byText([](const Track& t, size_t) { return t.format; });
    case TrackTableColumn::genre:
      return byText([](const Track& t, size_t) { return loweredOr(t.genre); });
    case TrackTableColumn::label:
      return byText([](const Track& t, size_t) { return loweredOr(t.label); });
    case TrackTableColumn::comment:
      return byText([](const Track& t, size_t) { return loweredOr(t.comment); });
    case TrackTableColumn::discNumber:
      // An absent number counts as 0 here and in the columns below, so it shares a rank with a
      // stored 0.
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
  // A value outside the cases gives every track the same rank, so the column decides nothing and
  // the later keys do.
  return std::vector<int>(n, 0);
}

namespace {

// Orders of whole catalogues kept per index, and searches remembered for narrowing.
constexpr size_t kKeptOrders = 2;
constexpr size_t kRecentSearches = 16;
// A search narrows rows a search before found by testing them one by one while they are few;
// more are cheaper found by one pass over all texts in order.
constexpr size_t kRowsTestedOneByOne = 8;

}  // namespace

TracksTableIndex::Rows TracksTableIndex::ordered(const QList<TrackTableColumnSort>& sort) const {
  {
    std::lock_guard lock(keptMutex_);
    for (const Kept& k : kept_) {
      // A hit does not move to the front, so orders are dropped by when they were made, not by
      // when they were last used.
      if (k.rows && k.sort == sort) return k.rows;
    }
  }
  // The sort runs without the lock, so other callers are not held up; two of them may compute the
  // same order at once.
  std::vector<int> all(static_cast<size_t>(size()));
  std::iota(all.begin(), all.end(), 0);
  Rows rows = std::make_shared<const std::vector<int>>(sortedRows(std::move(all), sort));
  std::lock_guard lock(keptMutex_);
  // Orders go in at the front and searches at the back, so the walk below meets the newest order
  // first. It drops the third and later ones and leaves searches uncounted. Callers still holding
  // a dropped order keep it alive through their own pointer.
  kept_.insert(kept_.begin(), Kept{{}, sort, rows, {}});
  size_t orders = 0;
  std::erase_if(kept_, [&orders](const Kept& k) { return k.rows && ++orders > kKeptOrders; });
  return rows;
}

// Returns null only when the search was cancelled; a search that finds nothing gives an empty
// vector. An empty search returns the shared whole order itself.
TracksTableIndex::Rows TracksTableIndex::rows(const QString& search,
                                              const QList<TrackTableColumnSort>& sort,
                                              const std::atomic<bool>* cancelled) const {
  Rows from = ordered(sort);
  if (search.isEmpty()) return from;
  const QString q = search.toLower();
  {
    // The fewest rows of a search whose text lies within this one: every track this search
    // finds, that one found, in the same order.
    std::lock_guard lock(keptMutex_);
    for (const Kept& k : kept_) {
      // Entries with `rows` set are whole orders, not searches. The sort must be equal because the
      // narrowed rows take over the order of the earlier ones: with the same sort, "abb" can start
      // from the rows found for "ab".
      if (k.rows || k.sort != sort || !q.contains(k.query)) continue;
      // Searches are held weakly, so one whose rows no caller keeps any more gives nothing here.
      if (Rows recent = k.recent.lock(); recent && recent->size() < from->size()) {
        if (k.query == q) return recent;
        from = std::move(recent);
      }
    }
  }
  std::vector<int> out;
  // With 80,000 tracks, 9,000 rows are tested one by one, since 72,000 is below 80,000; 10,000
  // rows take the pass over all texts.
  if (from->size() * kRowsTestedOneByOne < size_t(size())) {
    for (size_t i = 0; i < from->size(); ++i) {
      // The flag is read at the first row and then every 4096 rows, so the check costs little.
      if ((i & 0xFFF) == 0 && cancelled && cancelled->load(std::memory_order_relaxed))
        return nullptr;
      if (search_->matches((*from)[i], q)) out.push_back((*from)[i]);
    }
  } else {
    std::vector<unsigned char> hits;
    if (!search_->markMatches(q, hits, cancelled)) return nullptr;
    // `hits` is indexed by catalogue position; walking `from` instead puts the matches in the sort
    // order.
    for (int row : *from) {
      if (hits[size_t(row)]) out.push_back(row);
    }
  }
  Rows rows = std::make_shared<const std::vector<int>>(std::move(out));
  std::lock_guard lock(keptMutex_);
  std::erase_if(kept_, [](const Kept& k) { return !k.rows && k.recent.expired(); });
  kept_.push_back(Kept{q, sort, nullptr, rows});
  size_t searches = 0;
  // Counts from the newest search at the back, the one just added included. Older ones past the
  // limit only lose their rows here; the `erase_if` above removes their entries at the next
  // search.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (!it->rows && ++searches > kRecentSearches) it->recent.reset();
  }
  return rows;
}

std::vector<int> TracksTableIndex::sortedRows(std::vector<int> out,
                                              const QList<TrackTableColumnSort>& sort) const {
  const int n = size();
  // With no sort columns the rows keep the order they came in, and the tie ranks are not used.
  if (sort.isEmpty() || out.size() < 2) return out;

  struct Key {
    const std::vector<int>* ranks;
    bool desc;
  };
  std::vector<Key> keys;
  keys.reserve(size_t(sort.size()));
  for (const auto& s : sort) keys.push_back({&ranks(s.column), s.mode == SortMode::desc});
  // Comes after every chosen column and stays ascending, even when those columns are descending.
  keys.push_back({&tieRanks(), false});

  // Ranks and the catalogue position are below n, so when all of them fit in 64 bits one
  // integer per row carries the whole comparison, the catalogue position last.
  const int bits = std::bit_width(unsigned(n));
  // For 100,000 tracks `bits` is 17: one sort column, the tie rank and the position take 51 bits
  // and fit, while a second column makes 68 and goes to the comparison sort below.
  if ((keys.size() + 1) * size_t(bits) <= 64) {
    std::vector<quint64> packed;
    packed.reserve(out.size());
    for (int row : out) {
      quint64 k = 0;
      for (const auto& key : keys) {
        const int r = (*key.ranks)[size_t(row)];
        // Earlier keys end up in higher bits and so weigh more. A descending rank is mirrored
        // within 0 to n - 1, with n = 5 turning 0 into 4, so it still fits its bits and equal
        // ranks stay equal.
        k = (k << bits) | quint64(key.desc ? n - 1 - r : r);
      }
      packed.push_back((k << bits) | quint64(row));
    }
    std::sort(packed.begin(), packed.end());
    const quint64 mask = (quint64(1) << bits) - 1;
    // The low bits hold the catalogue position, so the sorted integers give the rows back without
    // another lookup.
    for (size_t i = 0; i < packed.size(); ++i) out[i] = int(packed[i] & mask);
    return out;
  }
  // Must give the same order as the packed sort: the same keys in the same sequence, with the tie
  // ranks last telling any two tracks apart.
  std::stable_sort(out.begin(), out.end(), [&keys](int a, int b) {
    for (const auto& key : keys) {
      const int ra = (*key.ranks)[size_t(a)];
      const int rb = (*key.ranks)[size_t(b)];
      if (ra != rb) return key.desc ? ra > rb : ra < rb;
    }
    return false;
  });
  return out;
}

}  // namespace sorvella
