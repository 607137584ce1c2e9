#include "providers/catalogue_loader.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/tagged_properties.h"
#include "providers/catalogue_parts.h"

namespace sorvella::catalogue {

namespace {

bool sameText(const QString& a, const QString& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The album key with its lower-cased texts from the cache: the same rule as
// TrackIO::toAlbumKey (the artist part empty for a compilation; with grouping by album artist
// the album artist when present, an empty one included, else the artist).
AlbumKey albumKeyOf(const Track& t, bool groupByAlbumArtist, TagTextCache& cache) {
  const QString* artist = &t.artist.text();
  static const QString kNone;
  if (t.flagCompilation == 1) {
    artist = &kNone;
  } else if (groupByAlbumArtist && t.albumArtist) {
    artist = &*t.albumArtist;
  }
  return AlbumKey{cache.loweredOf(t.album),
                  artist->isEmpty() ? QString() : cache.loweredOf(*artist)};
}
// Threads for grouping rows and making albums: one below 50,000 rows, else one per core but one,
// up to eight. The core left over is the tracks table's: its index is made of the same rows at
// the same time, on one thread, and the first rows wait for it.
size_t groupingThreads(size_t rows) {
  if (rows < 50000) return 1;
  return size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
}

// The texts a row's album key is made of: its album and its grouping artist (none for a
// compilation). Rows with the same texts have the same key.
struct KeyTexts {
  const QString* album = nullptr;
  const QString* artist = nullptr;
};
KeyTexts keyTextsOf(const Track& t, bool groupByAlbumArtist) {
  const QString* artist = nullptr;
  if (t.flagCompilation != 1)
    artist = groupByAlbumArtist && t.albumArtist ? &*t.albumArtist : &t.artist.text();
  return {&t.album.text(), artist};
}
bool sameKeyTexts(const KeyTexts& a, const KeyTexts& b) {
  return sameText(*a.album, *b.album) &&
         (a.artist == b.artist || (a.artist && b.artist && sameText(*a.artist, *b.artist)));
}

// Album keys numbered in order of first occurrence, found by their hash: a flat table of key
// numbers, so that a look-up is a probe or two and a comparison of two keys.
class KeyNumbers {
 public:
  explicit KeyNumbers(size_t expected) {
    size_t n = 1024;
    while (n < expected * 2) n *= 2;
    slots_.assign(n, -1);
    keys.reserve(expected);
    hashes.reserve(expected);
  }
  // The number of `key`, numbered next when it is new.
  qint32 numberOf(const AlbumKey& key, size_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const qint32 n = slots_[i];
      if (n < 0) {
        slots_[i] = qint32(keys.size());
        keys.push_back(key);
        hashes.push_back(hash);
        if (keys.size() * 2 > slots_.size()) grow();
        return qint32(keys.size() - 1);
      }
      if (hashes[size_t(n)] == hash && keys[size_t(n)] == key) return n;
    }
  }

  std::vector<AlbumKey> keys;
  std::vector<size_t> hashes;

 private:
  void grow() {
    slots_.assign(slots_.size() * 2, -1);
    const size_t mask = slots_.size() - 1;
    for (size_t n = 0; n < keys.size(); ++n) {
      size_t i = hashes[n] & mask;
      while (slots_[i] >= 0) i = (i + 1) & mask;
      slots_[i] = qint32(n);
    }
  }
  std::vector<qint32> slots_;
};

// The keys of a run of rows: keys in order of first occurrence in the run, the number of each
// row's key and how many rows each key has.
struct RunKeys {
  KeyNumbers numbers{0};
  std::vector<qint32> keyOfRow;  // for the run's rows, in order
  std::vector<qint32> rowsOf;    // by key number
};

RunKeys keysOfRun(const std::vector<Track>& rows, size_t from, size_t to, bool groupByAlbumArtist,
                  TagTextCache& cache) {
  RunKeys out{KeyNumbers((to - from) / 8 + 16), {}, {}};
  out.keyOfRow.resize(to - from);
  // Rows of one album mostly follow each other, with now and then a row of another album in
  // between: the keys of the last two texts met are kept at hand.
  struct Recent {
    KeyTexts texts;
    qint32 key = -1;
  };
  std::array<Recent, 2> recent;
  for (size_t i = from; i < to; ++i) {
    const KeyTexts texts = keyTextsOf(rows[i], groupByAlbumArtist);
    qint32 k;
    if (recent[0].key >= 0 && sameKeyTexts(texts, recent[0].texts)) {
      k = recent[0].key;
    } else if (recent[1].key >= 0 && sameKeyTexts(texts, recent[1].texts)) {
      k = recent[1].key;
      std::swap(recent[0], recent[1]);
    } else {
      const AlbumKey key = albumKeyOf(rows[i], groupByAlbumArtist, cache);
      k = out.numbers.numberOf(key, qHash(key));
      if (size_t(k) == out.rowsOf.size()) out.rowsOf.push_back(0);
      recent[1] = recent[0];
    }
    recent[0] = {texts, k};
    out.keyOfRow[i - from] = k;
    ++out.rowsOf[size_t(k)];
  }
  return out;
}

// The row positions of each key, keys in order of first occurrence, a key's rows in row order:
// the rows of key g are positions[start[g]] … positions[start[g + 1] - 1].
struct Grouped {
  std::vector<AlbumKey> keys;
  std::vector<qint32> start;
  std::vector<qint32> positions;
};

// Runs work(0) … work(count - 1) on `threads` threads, each thread taking the next piece of
// work as it is done with one, so that a thread that runs late (the machine is busy) holds up
// none of the others. `worker` makes a thread's own state first (a cache).
template <typename MakeWorker>
void inPieces(size_t threads, size_t count, const MakeWorker& worker) {
  std::atomic<size_t> next{0};
  inParts(std::min(threads, std::max<size_t>(count, 1)), [&](size_t thread) {
    auto work = worker(thread);
    for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(piece);
  });
}

// The rows grouped by key: the keys of many runs of rows found on a few threads at once; then
// the runs' keys numbered in run order, so each key takes the place where it first occurs,
// each thread numbering the keys of one share of the hashes; then each run puts its rows in
// place.
Grouped groupRows(const std::vector<Track>& rows, bool groupByAlbumArtist,
                  const TagSplitter& splitter, size_t threads) {
  std::vector<RunKeys> runs(threads == 1 ? 1 : threads * 3);
  auto firstRow = [&](size_t run) { return rows.size() * run / runs.size(); };
  inPieces(threads, runs.size(), [&](size_t) {
    return [&, cache = std::make_shared<TagTextCache>(splitter)](size_t run) {
      runs[run] = keysOfRun(rows, firstRow(run), firstRow(run + 1), groupByAlbumArtist, *cache);
    };
  });

  // Each share numbers its keys in run order; a key's first occurrence is marked, so that the
  // catalogue's numbers follow in one pass over the marks.
  const size_t shares = threads;
  const auto shareOf = [shares](size_t hash) { return size_t(quint64(hash) >> 40) % shares; };
  std::vector<std::vector<qint32>> numberIn(runs.size());  // in its share, then the catalogue's
  std::vector<std::vector<char>> first(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    numberIn[r].resize(runs[r].numbers.keys.size());
    first[r].resize(runs[r].numbers.keys.size());
  }
  std::vector<size_t> sharedKeys(shares);
  inParts(shares, [&](size_t share) {
    KeyNumbers own(runs[0].numbers.keys.size() * 2 / shares + 16);
    for (size_t r = 0; r < runs.size(); ++r) {
      const KeyNumbers& keys = runs[r].numbers;
      std::vector<char>& isFirst = first[r];
      for (size_t k = 0; k < keys.keys.size(); ++k) {
        if (shareOf(keys.hashes[k]) != share) continue;
        const size_t before = own.keys.size();
        numberIn[r][k] = own.numberOf(keys.keys[k], keys.hashes[k]);
        if (own.keys.size() != before) isFirst[k] = 1;
      }
    }
    sharedKeys[share] = own.keys.size();
  });
  Grouped out;
  std::vector<std::vector<qint32>> numberOfShared(shares);
  for (size_t share = 0; share < shares; ++share) numberOfShared[share].resize(sharedKeys[share]);
  for (size_t r = 0; r < runs.size(); ++r) {
    const KeyNumbers& keys = runs[r].numbers;
    for (size_t k = 0; k < keys.keys.size(); ++k) {
      if (!first[r][k]) continue;
      numberOfShared[shareOf(keys.hashes[k])][size_t(numberIn[r][k])] = qint32(out.keys.size());
      out.keys.push_back(keys.keys[k]);
    }
  }
  const size_t keys = out.keys.size();
  inPieces(threads, runs.size(), [&](size_t) {
    return [&](size_t r) {
      const KeyNumbers& own = runs[r].numbers;
      for (size_t k = 0; k < own.keys.size(); ++k)
        numberIn[r][k] = numberOfShared[shareOf(own.hashes[k])][size_t(numberIn[r][k])];
    };
  });

  out.start.assign(keys + 1, 0);
  // Where each run's first row of each of its keys goes: after the rows of the runs before.
  for (size_t r = 0; r < runs.size(); ++r) {
    std::vector<qint32>& at = runs[r].rowsOf;
    for (size_t k = 0; k < at.size(); ++k) {
      qint32& cursor = out.start[size_t(numberIn[r][k]) + 1];
      const qint32 count = at[k];
      at[k] = cursor;
      cursor += count;
    }
  }
  // Those places count from the key's own start.
  for (size_t g = 0; g < keys; ++g) out.start[g + 1] += out.start[g];
  out.positions.resize(rows.size());
  inPieces(threads, runs.size(), [&](size_t) {
    return [&](size_t run) {
      const std::vector<qint32>& at = runs[run].rowsOf;
      const std::vector<qint32>& number = numberIn[run];
      const std::vector<qint32>& keyOfRow = runs[run].keyOfRow;
      std::vector<qint32> next(at.size());
      for (size_t k = 0; k < at.size(); ++k) next[k] = out.start[size_t(number[k])] + at[k];
      const size_t from = firstRow(run);
      for (size_t i = 0; i < keyOfRow.size(); ++i)
        out.positions[size_t(next[size_t(keyOfRow[i])]++)] = qint32(from + i);
      runs[run] = {};
    };
  });
  return out;
}

// Puts row positions in album order, equal numbers keeping their order. Most albums are a few
// rows already in order: those take one look, the others an insertion sort without a buffer.
void putInAlbumOrder(QList<qint32>& positions, const Track* row) {
  const auto before = [row](qint32 a, qint32 b) { return inAlbumOrder(row[a], row[b]); };
  if (std::is_sorted(positions.cbegin(), positions.cend(), before)) return;
  if (positions.size() > 64) {
    std::stable_sort(positions.begin(), positions.end(), before);
    return;
  }
  qint32* p = positions.data();
  for (qsizetype i = 1; i < positions.size(); ++i) {
    const qint32 x = p[i];
    qsizetype j = i;
    for (; j > 0 && before(x, p[j - 1]); --j) p[j] = p[j - 1];
    p[j] = x;
  }
}

// Bounds of `parts` runs of groups holding about the same number of rows: run i is
// [bounds[i], bounds[i + 1]).
std::vector<size_t> splitByRows(const std::vector<qint32>& start, size_t parts) {
  const size_t groups = start.size() - 1;
  const auto total = size_t(start.back());
  std::vector<size_t> bounds{0};
  for (size_t g = 0; g < groups && bounds.size() < parts; ++g) {
    if (size_t(start[g + 1]) * parts >= total * bounds.size()) bounds.push_back(g + 1);
  }
  if (bounds.size() == 1 || bounds.back() != groups) bounds.push_back(groups);
  return bounds;
}

}  // namespace

TracksState groupIntoAlbums(const TrackMap& tracksById, bool groupByAlbumArtist,
                            const QString& splitCharacters) {
  // Grouping reads the block as a load lays it out: every track in place, in row order.
  if (!tracksById.block() || tracksById.replacedCount() > 0 || !tracksById.block()->order.empty()) {
    std::vector<Track> rows;
    rows.reserve(size_t(tracksById.size()));
    for (const Track& t : tracksById) rows.push_back(t);
    return groupIntoAlbums(catalogueTracks(std::move(rows)), groupByAlbumArtist, splitCharacters);
  }
  const std::shared_ptr<const TrackBlock>& tracks = tracksById.block();
  const std::vector<Track>& rows = tracks->values;
  const TagSplitter splitter(splitCharacters);

  const size_t threads = groupingThreads(rows.size());
  Grouped grouped = groupRows(rows, groupByAlbumArtist, splitter, threads);
  const std::vector<AlbumKey>& keys = grouped.keys;

  const std::shared_ptr<const Track> base(tracks, tracks->values.data());

  // The albums are made on a few threads at once, each taking run after run of groups with a
  // cache of its own; each album lands at its group's place. The first thread makes the index
  // by key before it takes any.
  AlbumBlock albumBlock;
  albumBlock.values.resize(keys.size());
  const size_t threadsForAlbums = keys.size() < 1000 ? 1 : threads;
  const std::vector<size_t> bounds =
      splitByRows(grouped.start, threadsForAlbums == 1 ? 1 : threadsForAlbums * 8);
  const Track* row = base.get();
  inPieces(threadsForAlbums, bounds.size() - 1, [&](size_t thread) {
    if (thread == 0) {
      albumBlock.positionOf.reserve(qsizetype(keys.size()));
      for (size_t g = 0; g < keys.size(); ++g) albumBlock.positionOf.emplace(keys[g], qint32(g));
    }
    return [&, cache = std::make_shared<TagTextCache>(splitter)](size_t piece) {
      for (size_t g = bounds[piece]; g < bounds[piece + 1]; ++g) {
        QList<qint32> positions(grouped.positions.cbegin() + grouped.start[g],
                                grouped.positions.cbegin() + grouped.start[g + 1]);
        putInAlbumOrder(positions, row);
        albumBlock.values[g] =
            Album::fromOrdered(keys[g], AlbumTracks(base, std::move(positions)), *cache);
      }
    };
  });
  return TracksState{AlbumMap(share(std::move(albumBlock))), tracksById};
}
}  // namespace sorvella::catalogue
