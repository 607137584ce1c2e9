#include "providers/catalogue_loader.h"

#include "core/log.h"

#include <QByteArray>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include <sqlite3.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/epoch_msecs.h"
#include "core/tagged_properties.h"

namespace sorvella::catalogue {

namespace {

using platform::MappingError;
using platform::Statement;

bool sameText(const QString& a, const QString& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// One shared text per distinct text of the rows, found by its UTF-8 bytes before any
// conversion: a repeat costs neither a conversion nor an allocation. The table and the copies
// of the bytes live in a few large blocks, so that nothing small is left behind among the rows'
// texts when the load is over.
class TextPool {
 public:
  TextPool() { slots_.resize(kInitialSlots); }

  SharedText intern(const char* bytes, int size) {
    const size_t hash = qHashBits(bytes, size_t(size));
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.bytes) {
        slot = {hash, store(bytes, size), size, SharedText(QString::fromUtf8(bytes, size))};
        SharedText text = slot.text;
        if (++used_ * 2 > slots_.size()) grow();
        return text;
      }
      if (slot.hash == hash && slot.size == size &&
          std::memcmp(slot.bytes, bytes, size_t(size)) == 0) {
        return slot.text;
      }
    }
  }

 private:
  static constexpr size_t kInitialSlots = 1 << 14;
  static constexpr size_t kChunk = 1 << 20;
  struct Slot {
    size_t hash = 0;
    const char* bytes = nullptr;
    int size = 0;
    SharedText text;
  };

  const char* store(const char* bytes, int size) {
    if (chunks_.empty() || chunkUsed_ + size_t(size) + 1 > kChunk) {
      chunks_.push_back(std::make_unique<char[]>(std::max(kChunk, size_t(size) + 1)));
      chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    std::memcpy(at, bytes, size_t(size));
    at[size] = 0;  // an empty text still gets a non-null place
    chunkUsed_ += size_t(size) + 1;
    return at;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (!s.bytes) continue;
      size_t i = s.hash & mask;
      while (slots_[i].bytes) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunkUsed_ = 0;
};

// A shared text column of the rows. Rows of one album usually follow each other, so a column
// first compares with its value in the row before (once there is one: an empty text in the
// first row is a text like any other).
class TextColumn {
 public:
  SharedText read(sqlite3_stmt* statement, int at, TextPool& pool) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, at));
    return read(p, sqlite3_column_bytes(statement, at), pool);
  }
  SharedText read(const char* p, int n, TextPool& pool) {
    if (hasLast_ && size_t(n) == lastBytes_.size() &&
        std::memcmp(p, lastBytes_.data(), size_t(n)) == 0) {
      return lastText_;
    }
    lastText_ = pool.intern(p, n);
    lastBytes_.assign(p, p + n);
    hasLast_ = true;
    return lastText_;
  }

 private:
  bool hasLast_ = false;
  std::string lastBytes_;
  SharedText lastText_;
};

// The position of the last '/' of UTF-8 bytes, or -1.
int lastSlash(const char* p, int n) {
  const void* found = n > 0 ? memrchr(p, '/', size_t(n)) : nullptr;
  return found ? int(static_cast<const char*>(found) - p) : -1;
}

constexpr size_t kColumns = std::tuple_size_v<std::remove_cvref_t<decltype(db::Tracks::fields)>>;

// The date-times of a date column. Rows written in one batch share their creation time, so a
// value that repeats the row before is copied.
class DateColumn {
 public:
  QDateTime read(qint64 seconds, LocalDateTimes& make) {
    if (last_.isNull() || seconds != lastSeconds_) {
      last_ = make(seconds);
      lastSeconds_ = seconds;
    }
    return last_;
  }

 private:
  qint64 lastSeconds_ = 0;
  QDateTime last_;
};

// Maps result rows of the table's columns, selected in table order, as the table's own row
// mapping does (a NULL in a NOT NULL column or an unknown location fails; date-times are local
// at the stored seconds), sharing repeated texts.
class RowReader {
 public:
  void read(const Statement& s, Track& row) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (readField<I>(s, row), ...);
    }
    (std::make_index_sequence<kColumns>{});
  }

 private:
  template <size_t I>
  void readField(const Statement& s, Track& row) {
    constexpr const auto& f = std::get<I>(db::Tracks::fields);
    using F = std::remove_cvref_t<decltype(f)>;
    using V = typename F::Value;
    using M = typename F::Stored;
    constexpr int at = int(I);
    if (s.isNull(at)) {
      if constexpr (F::nullable) {
        return;
      } else {
        throw MappingError(
            QStringLiteral("tracks.%1 is NULL but may not be null").arg(QLatin1String(f.column)));
      }
    }
    if constexpr (std::is_same_v<M, QString>) {
      // Texts of their own (the title) are not worth looking up.
      row.*f.row = s.textAt(at);
    } else if constexpr (std::is_same_v<M, PathText>) {
      // The folder is shared with the other files of that folder; the name is the file's own.
      sqlite3_stmt* h = s.handle();
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, at));
      const int n = sqlite3_column_bytes(h, at);
      const int slash = lastSlash(p, n);
      row.*f.row =
          PathText::fromUtf8Name(folders_.read(p, slash + 1, pool_), p + slash + 1, n - slash - 1);
    } else if constexpr (std::is_same_v<M, OptionalUtf8Text>) {
      sqlite3_stmt* h = s.handle();
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, at));
      row.*f.row = OptionalUtf8Text::fromUtf8(p, sqlite3_column_bytes(h, at));
    } else if constexpr (std::is_same_v<V, QString>) {
      row.*f.row = texts_[I].read(s.handle(), at, pool_);
    } else if constexpr (std::is_same_v<V, QDateTime>) {
      row.*f.row = dates_[I].read(s.intAt(at), makeDate_);
    } else {
      try {
        row.*f.row = db::StoredForm<V>::decode(s, at);
      } catch (const std::out_of_range& e) {
        throw MappingError(QStringLiteral("tracks.%1: %2")
                               .arg(QLatin1String(f.column), QString::fromUtf8(e.what())));
      }
    }
  }

  std::array<TextColumn, kColumns> texts_;
  TextColumn folders_;
  TextPool pool_;
  std::array<DateColumn, kColumns> dates_;
  LocalDateTimes makeDate_;
};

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

// Threads for making the albums: one for a small catalogue, else up to four.
size_t albumThreads(size_t albums) {
  if (albums < 1000) return 1;
  return size_t(std::clamp(QThread::idealThreadCount(), 1, 4));
}

// Bounds of `parts` runs of groups holding about the same number of tracks: run i is
// [bounds[i], bounds[i + 1]).
std::vector<size_t> splitByTracks(const std::vector<QList<qint32>>& groups, size_t parts) {
  size_t total = 0;
  for (const auto& g : groups) total += size_t(g.size());
  std::vector<size_t> bounds{0};
  size_t seen = 0;
  for (size_t g = 0; g < groups.size() && bounds.size() < parts; ++g) {
    seen += size_t(groups[g].size());
    if (seen * parts >= total * bounds.size()) bounds.push_back(g + 1);
  }
  if (bounds.size() == 1 || bounds.back() != groups.size()) bounds.push_back(groups.size());
  return bounds;
}

// Asks the kernel to back a large block that is about to be written once through in huge pages.
// Each page first touched costs the kernel a fault; the rows of a large library are tens of
// megabytes, thousands of small pages but a few dozen huge ones, and the block takes no more
// room (only whole huge pages inside it are used, and the rows fill it).
void preferHugePages(const void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kWorthAbove = size_t(8) << 20;
  if (bytes < kWorthAbove) return;
  const auto page = quintptr(sysconf(_SC_PAGESIZE));
  const quintptr from = (quintptr(block) + page - 1) & ~(page - 1);
  const quintptr to = (quintptr(block) + bytes) & ~(page - 1);
  // Only advice: where the kernel has no huge pages the block is backed as before.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  Q_UNUSED(block);
  Q_UNUSED(bytes);
#endif
}

}  // namespace

std::vector<Track> readTrackRows(platform::Connection& c) {
  // The count is only a size hint, so that the rows take no more room than they need.
  const qint64 expected = db::Tracks::count(c);
  std::vector<Track> rows;
  rows.reserve(size_t(expected));
  preferHugePages(rows.data(), rows.capacity() * sizeof(Track));
  RowReader reader;
  // A row that cannot be read (a location index naming no MediaLocation) is left out, so that
  // one bad row does not keep the whole library from loading; its stored row stays as it is.
  std::vector<size_t> unreadable;
  db::Tracks::readAll(c, [&](const Statement& s) {
    rows.emplace_back();
    try {
      reader.read(s, rows.back());
    } catch (const platform::MappingError& e) {
      unreadable.push_back(rows.size() - 1);
      qCCritical(lcDb).noquote() << QStringLiteral("Track %1 is left out of the catalogue: %2")
                                        .arg(s.intAt(0))
                                        .arg(QString::fromUtf8(e.what()));
    }
  });
  for (auto it = unreadable.rbegin(); it != unreadable.rend(); ++it)
    rows.erase(rows.begin() + qsizetype(*it));
  // The pages the whole-table read pulled into SQLite's cache are of no use to later queries.
  sqlite3_db_release_memory(c.handle());
  return rows;
}

TracksState buildCatalogue(std::vector<Track> rows, bool groupByAlbumArtist,
                           const QString& splitCharacters) {
  TagTextCache cache{TagSplitter(splitCharacters)};

  // Group row indices by key, keys in order of first occurrence.
  std::vector<AlbumKey> keys;
  std::vector<QList<qint32>> groups;
  QHash<AlbumKey, qint32> groupOf;
  groupOf.reserve(qsizetype(rows.size() / 8 + 16));
  const Track* previous = nullptr;
  qint32 previousGroup = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Track& t = rows[i];
    // Rows of one album mostly follow each other: the same texts give the same key.
    if (previous && sameText(t.album, previous->album) && sameText(t.artist, previous->artist) &&
        t.albumArtist.has_value() == previous->albumArtist.has_value() &&
        (!t.albumArtist || sameText(*t.albumArtist, *previous->albumArtist)) &&
        (t.flagCompilation == 1) == (previous->flagCompilation == 1)) {
      groups[size_t(previousGroup)].push_back(qint32(i));
      previous = &t;
      continue;
    }
    AlbumKey key = albumKeyOf(t, groupByAlbumArtist, cache);
    auto it = groupOf.constFind(key);
    qint32 g;
    if (it == groupOf.constEnd()) {
      g = qint32(groups.size());
      groupOf.insert(key, g);
      keys.push_back(std::move(key));
      groups.emplace_back();
    } else {
      g = *it;
    }
    groups[size_t(g)].push_back(qint32(i));
    previous = &t;
    previousGroup = g;
  }
  groupOf.clear();

  // The rows stay where they are, in row order; each album lists its rows in album order.
  for (QList<qint32>& members : groups) {
    std::stable_sort(members.begin(), members.end(), [&rows](qint32 a, qint32 b) {
      return inAlbumOrder(rows[size_t(a)], rows[size_t(b)]);
    });
  }
  TrackBlock trackBlock;
  trackBlock.values = std::move(rows);
  trackBlock.index();
  std::shared_ptr<const TrackBlock> tracks = share(std::move(trackBlock));
  const std::shared_ptr<const Track> base(tracks, tracks->values.data());

  // The albums are made on a few threads at once, each over a run of groups with a cache of
  // its own; each album lands at its group's place.
  AlbumBlock albumBlock;
  albumBlock.values.resize(groups.size());
  auto makeAlbums = [&](size_t from, size_t to) {
    TagTextCache own{cache.splitter()};
    for (size_t g = from; g < to; ++g) {
      albumBlock.values[g] =
          Album::fromOrdered(std::move(keys[g]), AlbumTracks(base, std::move(groups[g])), own);
    }
  };
  const std::vector<size_t> bounds = splitByTracks(groups, albumThreads(groups.size()));
  std::vector<std::thread> helpers;
  std::vector<std::exception_ptr> failures(bounds.size());
  for (size_t part = 1; part + 1 < bounds.size(); ++part) {
    helpers.emplace_back([&, part] {
      try {
        makeAlbums(bounds[part], bounds[part + 1]);
      } catch (...) {
        failures[part] = std::current_exception();
      }
    });
  }
  try {
    makeAlbums(bounds[0], bounds[1]);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  albumBlock.index();
  return TracksState{AlbumMap(share(std::move(albumBlock))), TrackMap(std::move(tracks))};
}

}  // namespace sorvella::catalogue
