#include "providers/catalogue_loader.h"
#include "providers/catalogue_parts.h"

#include "core/log.h"

#include <QByteArray>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

#include <sqlite3.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/epoch_msecs.h"
#include "core/name_box_blocks.h"
#include "core/tagged_properties.h"

namespace sorvella::catalogue {

namespace {

using platform::MappingError;
using platform::Statement;

// One shared text per distinct text of the rows, found by its UTF-8 bytes before any
// conversion: a repeat costs neither a conversion nor an allocation. The table and the copies
// of the bytes live in a few large blocks, so that nothing small is left behind among the rows'
// texts when the load is over.
//
// The pools of the parts of a read made at once share their texts through one pool (`shared`):
// a part asks it only for a text that is new to the part. That pool is split by hash into
// shards with a lock each, so that the parts seldom wait for each other: most of what a part
// asks for is new to every part (the folders and albums of its own range).
class TextPool {
 public:
  struct Shared;
  explicit TextPool(Shared* shared = nullptr, size_t capacity = kInitialSlots) : shared_(shared) {
    slots_.resize(capacity);
  }

  // The shared text of `bytes`, and where the pool keeps a copy of them (as long as it lives).
  struct Interned {
    SharedText text;
    const char* bytes;
  };
  Interned intern(const char* bytes, int size) {
    return intern(bytes, size, qHashBits(bytes, size_t(size)));
  }

 private:
  Interned intern(const char* bytes, int size, size_t hash) {
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.bytes) {
        slot = {hash, store(bytes, size), size, made(bytes, size, hash)};
        Interned found{slot.text, slot.bytes};
        if (++used_ * 2 > slots_.size()) grow();
        return found;
      }
      if (slot.hash == hash && slot.size == size &&
          std::memcmp(slot.bytes, bytes, size_t(size)) == 0) {
        return {slot.text, slot.bytes};
      }
    }
  }

  static constexpr size_t kInitialSlots = 1 << 14;
  static constexpr size_t kInitialShardSlots = 1 << 10;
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

  // The text of new bytes: from the shared pool (their hash already known) or made here.
  SharedText made(const char* bytes, int size, size_t hash);

  Shared* shared_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunkUsed_ = 0;
};

struct TextPool::Shared {
  // The shard is chosen by the hash's top bits: its pool places a text by the low ones.
  static constexpr int kShardBits = 6;
  struct Shard {
    std::mutex lock;
    TextPool pool{nullptr, kInitialShardSlots};
  };
  std::array<Shard, size_t(1) << kShardBits> shards;

  Shard& of(size_t hash) { return shards[size_t(quint64(hash) >> (64 - kShardBits))]; }
};

SharedText TextPool::made(const char* bytes, int size, size_t hash) {
  if (!shared_) return SharedText(QString::fromUtf8(bytes, size));
  Shared::Shard& shard = shared_->of(hash);
  std::lock_guard hold(shard.lock);
  return shard.pool.intern(bytes, size, hash).text;
}

// A shared text column of the rows. Rows of one album usually follow each other, so a column
// first compares with its value in the row before (once there is one: an empty text in the
// first row is a text like any other).
class TextColumn {
 public:
  SharedText read(sqlite3_value* value, TextPool& pool) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return read(p, sqlite3_value_bytes(value), pool);
  }
  SharedText read(const char* p, int n, TextPool& pool) {
    if (lastBytes_ && n == lastSize_ && std::memcmp(p, lastBytes_, size_t(n)) == 0) {
      return lastText_;
    }
    // The pool's own copy of the bytes stands for the last value: no copy of them here.
    TextPool::Interned found = pool.intern(p, n);
    lastText_ = std::move(found.text);
    lastBytes_ = found.bytes;
    lastSize_ = n;
    return lastText_;
  }

 private:
  const char* lastBytes_ = nullptr;
  int lastSize_ = 0;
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
  explicit RowReader(TextPool::Shared* shared) : pool_(shared) {}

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
    // The column's value is asked for once: each of SQLite's column calls looks it up again
    // and settles the statement's error state after, which over a million rows of 34 columns
    // is a good part of the read. The value belongs to this thread's statement alone.
    sqlite3_value* v = sqlite3_column_value(s.handle(), at);
    if (sqlite3_value_type(v) == SQLITE_NULL) {
      if constexpr (F::nullable) {
        return;
      } else {
        throw MappingError(
            QStringLiteral("tracks.%1 is NULL but may not be null").arg(QLatin1String(f.column)));
      }
    }
    if constexpr (std::is_same_v<M, PackedText>) {
      // Texts of their own (the title) are not worth looking up: made straight from the bytes.
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      row.*f.row = PackedText::fromUtf8(p, sqlite3_value_bytes(v));
    } else if constexpr (std::is_same_v<M, PathText>) {
      // The folder is shared with the other files of that folder; the name is the file's own.
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      const int n = sqlite3_value_bytes(v);
      const int slash = lastSlash(p, n);
      row.*f.row =
          PathText::fromUtf8Name(folders_.read(p, slash + 1, pool_), p + slash + 1, n - slash - 1);
    } else if constexpr (std::is_same_v<M, OptionalUtf8Text>) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      row.*f.row = OptionalUtf8Text::fromUtf8(p, sqlite3_value_bytes(v));
    } else if constexpr (std::is_same_v<V, QString>) {
      row.*f.row = texts_[I].read(v, pool_);
    } else if constexpr (std::is_same_v<V, QDateTime>) {
      row.*f.row = dates_[I].read(sqlite3_value_int64(v), makeDate_);
    } else if constexpr (std::is_same_v<V, qint64>) {
      // As StoredForm<qint64>::decode reads it.
      row.*f.row = sqlite3_value_int64(v);
    } else if constexpr (std::is_same_v<V, double>) {
      row.*f.row = sqlite3_value_double(v);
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

void reportLeftOut(const Statement& s, const platform::MappingError& e) {
  qCCritical(lcDb).noquote() << QStringLiteral("Track %1 is left out of the catalogue: %2")
                                    .arg(s.intAt(0))
                                    .arg(QString::fromUtf8(e.what()));
}

// Reads rows (`query` calls its argument with each result row) and appends them to `rows`. A
// row that cannot be read (a location index naming no MediaLocation) is left out, so that one
// bad row does not keep the whole library from loading; its stored row stays as it is.
template <typename Query>
void readInto(std::vector<Track>& rows, const Query& query, TextPool::Shared* shared = nullptr) {
  // The rows' own texts lie in blocks apart from the heap, not among the read's passing
  // allocations.
  compact::NameBoxBlocks blocks;
  RowReader reader(shared);
  std::vector<size_t> unreadable;
  query([&](const Statement& s) {
    rows.emplace_back();
    try {
      reader.read(s, rows.back());
    } catch (const platform::MappingError& e) {
      unreadable.push_back(rows.size() - 1);
      reportLeftOut(s, e);
    }
  });
  for (auto it = unreadable.rbegin(); it != unreadable.rend(); ++it)
    rows.erase(rows.begin() + qsizetype(*it));
}

// `count` connections that only read the catalogue file of `c`, or none when there is no such
// file (a memory database), `c` is inside a transaction of its own (others would not see what
// it has not committed) or one cannot be opened (the read then takes one connection).
//
// Why every connection sees the same rows as `c`: all of the program's writes run on the
// database worker, and the worker is busy with this read until every range is read, so no
// write of ours commits meanwhile; the page check and the checkpoints beside a burst of writes
// never change a row; and only one program runs on a catalogue at a time.
std::vector<std::unique_ptr<platform::Connection>> openRangeReaders(platform::Connection& c,
                                                                    int count) {
  std::vector<std::unique_ptr<platform::Connection>> readers;
  const char* file = sqlite3_db_filename(c.handle(), "main");
  if (!file || !*file || !sqlite3_get_autocommit(c.handle())) return readers;
  try {
    for (int i = 0; i < count; ++i) {
      auto reader = std::make_unique<platform::Connection>(QString::fromUtf8(file));
      // Never folds the write-ahead log into the file when it closes: the file may not have
      // passed its check yet.
      sqlite3_db_config(reader->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      reader->executeScript(QStringLiteral("PRAGMA query_only = ON;"));
      readers.push_back(std::move(reader));
    }
  } catch (const std::exception& e) {
    qCWarning(lcDb).noquote() << QStringLiteral("The catalogue is read on one connection: ") +
                                     QString::fromUtf8(e.what());
    readers.clear();
  }
  return readers;
}

// `parts` ranges [first, last] of the ids from lowest to highest, in order, as even as ids go.
std::vector<std::pair<qint64, qint64>> splitIds(qint64 lowest, qint64 highest, int parts) {
  // The n = highest - lowest + 1 ids may be one more than quint64 holds: range i starts at
  // i * n / parts, worked out as i * q + i * r / parts with n = q * parts + r.
  const quint64 last = quint64(highest) - quint64(lowest);  // n - 1
  const auto p = quint64(parts);
  quint64 q = last / p;
  quint64 r = last % p + 1;
  if (r == p) {
    ++q;
    r = 0;
  }
  auto start = [&](quint64 i) { return quint64(lowest) + i * q + i * r / p; };
  std::vector<std::pair<qint64, qint64>> ranges;
  for (quint64 i = 0; i < p; ++i) {
    const quint64 from = start(i);
    const quint64 to = i + 1 == p ? quint64(highest) : start(i + 1) - 1;
    if (i + 1 == p || start(i + 1) != from) ranges.emplace_back(qint64(from), qint64(to));
  }
  return ranges;
}

// What a read into given places of the rows met.
struct PlacedRead {
  size_t rows = 0;                 // result rows, also any beyond the places
  std::vector<size_t> unreadable;  // the places of rows that could not be read
};

// Reads rows (`query` calls its argument with each result row) into `places`, in order, as
// readInto reads them; rows beyond the places are only counted.
template <typename Query>
PlacedRead readIntoPlaces(std::span<Track> places, const Query& query, TextPool::Shared* shared) {
  compact::NameBoxBlocks blocks;
  RowReader reader(shared);
  PlacedRead read;
  query([&](const Statement& s) {
    const size_t at = read.rows++;
    if (at >= places.size()) return;
    try {
      reader.read(s, places[at]);
    } catch (const platform::MappingError& e) {
      read.unreadable.push_back(at);
      reportLeftOut(s, e);
    }
  });
  return read;
}

// The rows of the ids from bounds.first to bounds.second (`total` of them, as counted on `c`)
// read in ranges at once: the first on `c`, each other one on a reader of its own. Every range
// is read straight into its own places of one vector, so the rows are never moved after.
// Where the ids leave no gaps, a range's places follow from its ids; else each range is
// counted first. None when the ranges met other rows than counted: the table changed
// meanwhile.
std::optional<std::vector<Track>> readRanges(
    platform::Connection& c, std::vector<std::unique_ptr<platform::Connection>>& readers,
    std::pair<qint64, qint64> bounds, qint64 total) {
  const std::vector<std::pair<qint64, qint64>> ranges =
      splitIds(bounds.first, bounds.second, int(readers.size()) + 1);
  auto connectionOf = [&](size_t part) -> platform::Connection& {
    return part == 0 ? c : *readers[part - 1];
  };
  // Counted as the difference of unsigned ids: the bounds may lie at the ends of 64 bits.
  const bool dense = quint64(bounds.second) - quint64(bounds.first) == quint64(total - 1);
  std::vector<size_t> counts(ranges.size());
  if (dense) {
    for (size_t i = 0; i < ranges.size(); ++i)
      counts[i] = size_t(quint64(ranges[i].second) - quint64(ranges[i].first) + 1);
  } else {
    inParts(ranges.size(), [&](size_t part) {
      const auto& [from, to] = ranges[part];
      counts[part] = size_t(db::Tracks::countIdRange(connectionOf(part), from, to));
    });
  }
  std::vector<size_t> starts(ranges.size() + 1, 0);
  for (size_t i = 0; i < ranges.size(); ++i) starts[i + 1] = starts[i] + counts[i];
  std::vector<Track> rows;
  rows.reserve(starts.back());
  preferHugePages(rows.data(), rows.capacity() * sizeof(Track));
  rows.resize(starts.back());
  std::vector<PlacedRead> reads(ranges.size());
  {
    // The parts share their texts, as one read does (dropped once the rows hold them).
    auto texts = std::make_unique<TextPool::Shared>();
    // A failure of any range fails the read as the whole-table read fails (damage is refused
    // by the worker as from its own statement).
    inParts(ranges.size(), [&](size_t part) {
      const auto& [from, to] = ranges[part];
      platform::Connection& own = connectionOf(part);
      reads[part] = readIntoPlaces(
          std::span<Track>(rows).subspan(starts[part], counts[part]),
          [&](const auto& onRow) { db::Tracks::readIdRange(own, from, to, onRow); }, texts.get());
    });
  }
  std::vector<size_t> unreadable;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (reads[i].rows != counts[i]) return std::nullopt;
    for (const size_t at : reads[i].unreadable) unreadable.push_back(starts[i] + at);
  }
  // The places of rows left out close up, the others keeping their order.
  if (!unreadable.empty()) {
    size_t kept = unreadable.front();
    for (size_t at = kept, next = 0; at < rows.size(); ++at) {
      if (next < unreadable.size() && unreadable[next] == at) {
        ++next;
        continue;
      }
      rows[kept++] = std::move(rows[at]);
    }
    rows.resize(kept);
  }
  return rows;
}

}  // namespace

void inParts(size_t parts, const std::function<void(size_t)>& work) {
  std::vector<std::thread> helpers;
  std::vector<std::exception_ptr> failures(std::max<size_t>(parts, 1));
  for (size_t part = 1; part < parts; ++part) {
    auto run = [&, part] {
      try {
        work(part);
      } catch (...) {
        failures[part] = std::current_exception();
      }
    };
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: this part runs here
    }
  }
  try {
    if (parts > 0) work(0);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

std::vector<Track> readTrackRows(platform::Connection& c, int parts) {
  // Taken first: a commit of another program from here on shows in it (see below).
  const qint64 version = db::Tracks::dataVersion(c);
  // For one read the count is only a size hint, so that the rows take no more room than they
  // need; read in parts it places the dense ranges.
  const qint64 expected = db::Tracks::count(c);
  if (parts <= 0) parts = readParts(expected);
  const std::optional<std::pair<qint64, qint64>> bounds = db::Tracks::idBounds(c);
  std::vector<std::unique_ptr<platform::Connection>> readers;
  if (parts > 1 && bounds && bounds->second > bounds->first)
    readers = openRangeReaders(c, parts - 1);
  if (!readers.empty()) {
    std::optional<std::vector<Track>> read = readRanges(c, readers, *bounds, expected);
    for (const auto& reader : readers) sqlite3_db_release_memory(reader->handle());
    readers.clear();
    // Another program committed meanwhile after all (it should not run on this catalogue):
    // the ranges may have seen different rows, so the rows are read again in one statement.
    if (read && db::Tracks::dataVersion(c) == version) {
      sqlite3_db_release_memory(c.handle());
      return std::move(*read);
    }
    read.reset();  // before the rows are read again, not beside them
    qCWarning(lcDb) << "The catalogue changed while it was read in parts; it is read again";
  }
  std::vector<Track> rows;
  rows.reserve(size_t(expected));
  preferHugePages(rows.data(), rows.capacity() * sizeof(Track));
  readInto(rows, [&c](const auto& onRow) { db::Tracks::readAll(c, onRow); });
  // The pages the whole-table read pulled into SQLite's cache are of no use to later queries.
  sqlite3_db_release_memory(c.handle());
  return rows;
}

int readParts(qint64 rows) {
  constexpr qint64 kRowsPerPart = 20000;
  if (rows < 2 * kRowsPerPart) return 1;
  // A part for each core but one, which the check of the pages takes beside the read, up to
  // eight; on up to four cores a part for each core, the check sharing them.
  const int cores = std::max(QThread::idealThreadCount(), 1);
  const int most = std::min(std::max(std::min(cores, 4), cores - 1), 8);
  return int(std::clamp<qint64>(rows / kRowsPerPart, 1, most));
}

TracksState buildCatalogue(std::vector<Track> rows, bool groupByAlbumArtist,
                           const QString& splitCharacters) {
  return groupIntoAlbums(catalogueTracks(std::move(rows)), groupByAlbumArtist, splitCharacters);
}

TrackMap catalogueTracks(std::vector<Track> rows) {
  // The rows stay where they are, in row order; each album lists its rows in album order.
  TrackBlock trackBlock;
  trackBlock.values = std::move(rows);
  trackBlock.index();
  return TrackMap(share(std::move(trackBlock)));
}

}  // namespace sorvella::catalogue
