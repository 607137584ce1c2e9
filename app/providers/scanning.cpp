#include "providers/scanning.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <deque>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "core/epoch_msecs.h"
#include "core/freed_elsewhere.h"
#include "core/log.h"
#include "core/number_format.h"
#include "core/paths.h"
#include "db/db_provider.h"
#include "db/track_io.h"
#include "platform/memory/freed_memory.h"
#include "providers/library_locations.h"
#include "providers/playlists.h"
#include "providers/tracks.h"
#include "services/file_listing_service.h"

namespace sorvella {

// GCC 12 destroys a temporary with a destructor inside a co_await expression twice, so every
// awaited task whose making takes such a temporary (a lambda holding values, a by-value
// argument) is made first, in a statement of its own.

namespace {

using platform::Connection;
using platform::SqlValue;

// True when `path` is `folder` itself or lies below it.
bool isAtOrBelow(const QString& path, const QString& folder) {
  if (!path.startsWith(folder)) return false;
  if (path.size() == folder.size()) return true;
  return folder.endsWith(u'/') || path[folder.size()] == u'/';
}

}  // namespace

Scanning::Scanning() = default;
Scanning::~Scanning() = default;

ScanState Scanning::build(platform::Ref& ref) {
  container_ = &ref.container();
  return ScanState{};
}

void Scanning::update(const std::function<void(ScanState&)>& change) {
  ScanState next = state();
  change(next);
  setState(std::move(next));
}

void Scanning::invalidateForFileChange() {
  container_->invalidate(tracksProvider);
  container_->invalidate(playlistsProvider);
}

void Scanning::cancelScan() {
  if (const auto stop = writesStop_.lock()) stop->store(true);
  update([](ScanState& s) { s.scanCanceled = true; });
}

// ------------------------------------------------------------------------ reading ahead

// The files to read come in order (while a full scan lists, or all at once); they are read
// chunk by chunk, in that order, and the chunks are taken in that order by the writes. At most
// kChunksReading chunks are at libquillon at once: a chunk whose answers are all in makes room
// for the next at once, whatever the writes are doing, so the library's workers never wait for
// this thread's turn. At most kChunksHeld chunks are started and not yet taken, which bounds
// the memory a scan holds when the writes are the slower side (or while the listing runs).
//
// A file is read as soon as it is added, but its chunk is handed to the writes only once the
// scan has counted every file of it as listed: a cancel drops the files listed since the last
// count, and what a cancelled scan wrote stays within what it counted.
class Scanning::ReadAhead : public std::enable_shared_from_this<ReadAhead> {
 public:
  explicit ReadAhead(std::function<bool()> stopped) : stopped_(std::move(stopped)) {}
  // A full scan's files are the whole listing: a million of them take the UI thread a quarter
  // of a second to free.
  ~ReadAhead() { freeElsewhere(std::move(files_)); }

  // One more file, after the ones before. True when a chunk's reads started.
  bool add(const ListedFile& file) {
    files_.append(file);
    const bool started = pump();
    if (started) wake();
    return started;
  }
  // The first `files` files added are the scan's: their chunks may be taken.
  void count(qsizetype files) {
    counted_ = files;
    wake();
  }
  // No more files come: the last chunk may be shorter.
  void close() {
    closed_ = true;
    pump();
    wake();
  }
  // The next chunk's rows and failures, once made; waits for the chunk to start and be counted.
  // None once no further chunk will be: after a cancel, or once closed with no counted chunk
  // left.
  QCoro::Task<std::optional<ReadResults>> take() {
    for (;;) {
      pump();
      if (stopped_()) co_return std::nullopt;
      if (!held_.empty() && held_.front()->end <= counted_) break;
      if (closed_) co_return std::nullopt;
      changed_.emplace();
      const auto changed = changed_->future();
      co_await changed;
    }
    const std::shared_ptr<Chunk> chunk = held_.front();
    held_.pop_front();
    pump();
    co_await chunk->made.future();
    co_return std::move(chunk->results);
  }
  // Waits for the chunks started and never taken.
  QCoro::Task<void> drain() {
    while (!held_.empty()) {
      const std::shared_ptr<Chunk> chunk = held_.front();
      held_.pop_front();
      co_await chunk->made.future();
    }
  }

 private:
  struct Chunk {
    qsizetype end = 0;  // one past its last file
    std::optional<ReadResults> results;
    platform::Completer<void> made;
  };

  // Starts the chunks that may start now; true when one did.
  bool pump() {
    bool any = false;
    while (reading_ < kChunksReading && qsizetype(held_.size()) < kChunksHeld && !stopped_()) {
      const qsizetype from = started_ * kChunk;
      const qsizetype available = files_.size() - from;
      if (available <= 0 || (available < kChunk && !closed_)) break;
      auto chunk = std::make_shared<Chunk>();
      chunk->end = from + std::min<qsizetype>(kChunk, available);
      held_.push_back(chunk);
      ++reading_;
      ++started_;
      platform::detach(read(weak_from_this(), chunk, startReads(files_.mid(from, kChunk))),
                       [](std::exception_ptr) {});
      any = true;
    }
    return any;
  }

  void wake() {
    if (!changed_) return;
    auto changed = std::move(*changed_);
    changed_.reset();
    changed.complete();
  }

  static QCoro::Task<void> read(std::weak_ptr<ReadAhead> owner, std::shared_ptr<Chunk> chunk,
                                Reads reads) {
    try {
      auto answering = answersOf(std::move(reads));
      Answers answers = co_await std::move(answering);
      if (const auto self = owner.lock()) {
        --self->reading_;
        if (self->pump()) self->wake();
      }
      auto making = resultsOf(std::move(answers));
      chunk->results = co_await std::move(making);
      chunk->made.complete();
    } catch (...) {
      chunk->made.fail(std::current_exception());
    }
  }

  std::function<bool()> stopped_;
  QList<ListedFile> files_;
  qsizetype counted_ = 0;  // files
  bool closed_ = false;
  qsizetype started_ = 0;                             // chunks
  int reading_ = 0;                                   // chunks whose answers are not all in
  std::deque<std::shared_ptr<Chunk>> held_;           // started, not taken, in chunk order
  std::optional<platform::Completer<void>> changed_;  // the writes wait on it for a chunk
};

std::shared_ptr<Scanning::ReadAhead> Scanning::makeReadAhead() {
  const std::weak_ptr<bool> alive = alive_;
  return std::make_shared<ReadAhead>(
      [this, alive] { return alive.expired() || state().scanCanceled; });
}

// ------------------------------------------------------------------------ whole-library scan

QCoro::Task<void> Scanning::scanAllFiles(bool full) {
  const std::weak_ptr<bool> alive = alive_;
  while (wholeScan_) {
    // One state, one scan: a second start waits for the one already running. A start after a
    // cancel waits for the cancelled scan to end, then scans (or joins a scan started meanwhile).
    const platform::SharedFuture<void> running = *wholeScan_;
    const bool cancelled = state().scanCanceled;
    co_await running;
    if (alive.expired() || !cancelled) co_return;
  }
  platform::Completer<void> done;
  wholeScan_ = done.future();
  {
    auto run = runWholeScan(full);
    co_await std::move(run);
  }
  // A scan's listing, plan and stored times are as big as the library and are freed now; a
  // scan that changed nothing reloads no catalogue, whose load would hand them back.
  platform::releaseFreedMemory();
  if (!alive.expired()) wholeScan_.reset();
  done.complete();
}

Scanning::StoredTimes Scanning::storedTimes(const TrackMap& tracks) {
  StoredTimes stored;
  stored.reserve(tracks.size());
  // The catalogue's date-times are local: their instants come cheaper this way.
  EpochMSecs epoch;
  for (const Track& track : tracks) {
    // A path held twice keeps its first ordinal: both its tracks are listed together.
    const auto it = stored.find(track.path);
    const qint64 secs = epoch(track.lastModified) / 1000;
    if (it == stored.end()) {
      stored.insert(track.path, StoredTime{secs, stored.size()});
    } else {
      it->secs = secs;  // the last time wins, as the catalogue's last row would
    }
  }
  return stored;
}

Scanning::Sifted Scanning::sift(const StoredTimes& stored, const ListedFile& file) {
  const auto it = stored.constFind(PathText(Paths::relativePath(file.media)));
  if (it == stored.constEnd()) return {};
  return {it->ordinal, !file.modified.isValid() || it->secs != file.modified.toSecsSinceEpoch()};
}

bool Scanning::changed(const StoredTimes& stored, const ListedFile& file) {
  return sift(stored, file).changed;
}

Scanning::Plan Scanning::plan(const QList<ListedFile>& listed, const TrackMap& tracks, bool full,
                              QStringList unlisted, const QStringList& roots,
                              std::shared_ptr<const StoredTimes> made, const Seen* seen) {
  // Marks are by the ordinals of the given times only.
  if (full || !made) seen = nullptr;
  std::shared_ptr<const StoredTimes> stored = std::move(made);
  if (!full && !stored) stored = std::make_shared<const StoredTimes>(storedTimes(tracks));

  Plan out;
  QSet<QString> listedKeys;
  if (!seen) listedKeys.reserve(listed.size());
  for (const ListedFile& file : listed) {
    if (!seen) listedKeys.insert(Paths::relativePath(file.media));
    if (full) {
      out.toScan.append(file);
      continue;
    }
    if (changed(*stored, file)) out.toScan.append(file);
  }
  const auto isListed = [&](const Track& track) {
    if (!seen) return listedKeys.contains(track.path);
    const auto it = stored->constFind(track.path);
    return it != stored->constEnd() && qsizetype(seen->size()) > it->ordinal &&
           (*seen)[size_t(it->ordinal)];
  };
  // A library folder under which none of its stored tracks is found, while it has some, is
  // most likely not the folder they were found in: the mount point of an unplugged disk, or a
  // folder replaced by a link to another one. Its tracks are unknown, not gone, and keep their
  // plays, ratings and collections for the folder's return.
  for (const QString& root : roots) {
    if (unlisted.contains(root)) continue;  // missing: a failure already
    bool stored = false;
    bool found = false;
    for (const Track& t : tracks) {
      if (!isAtOrBelow(t.path, root)) continue;
      stored = true;
      if (isListed(t)) {
        found = true;
        break;
      }
    }
    if (!stored || found) continue;
    out.emptyRoots.append(root);
    unlisted.append(root);
  }
  for (const Track& track : tracks) {
    if (isListed(track)) continue;
    // Below a folder the listing could not see, a file is unknown, not gone.
    const bool unseen = std::any_of(unlisted.begin(), unlisted.end(), [&](const QString& folder) {
      return isAtOrBelow(track.path, folder);
    });
    if (!unseen) out.stale.append(track.path);
  }
  return out;
}

QCoro::Task<void> Scanning::runWholeScan(bool full) {
  const std::weak_ptr<bool> alive = alive_;
  platform::ProviderContainer* container = container_;
  qCDebug(lcScan).noquote()
      << QStringLiteral("started, %1").arg(full ? QStringLiteral("full") : QStringLiteral("quick"));
  setState(ScanState{true, false, QStringLiteral("Listing files..."), {}, 0, 0});
  try {
    // The catalogue as it stands before the listing: a file that a watched change adds while
    // the listing runs is not in it, so it cannot be taken for stale.
    auto loaded = container->readFuture(tracksProvider);
    const TracksState catalogue = co_await std::move(loaded);
    if (alive.expired()) co_return;
    auto locations = libraryLocationPaths(*container);
    const QStringList roots = co_await std::move(locations);
    if (alive.expired()) co_return;

    // The files to read are read, in listing order, and written while the listing goes on: a
    // full scan's every listed file, a quick scan's those that are new or changed since the
    // catalogue as it stands now.
    std::shared_ptr<const StoredTimes> stored;
    if (!full) {
      QFuture<StoredTimes> times =
          QtConcurrent::run([tracks = catalogue.tracksById] { return storedTimes(tracks); });
      // A time per stored path: at a million tracks, too big to free on this thread.
      // Awaited on a line of its own: GCC 12 miscompiles a co_await among a new-expression's
      // arguments (the scan crashed reading the hash).
      StoredTimes made = co_await times;
      stored = freedElsewhere(new StoredTimes(std::move(made)));
      if (alive.expired()) co_return;
    }
    const auto progress = std::make_shared<WriteProgress>();
    progress->stored = catalogue.tracksById.size();
    std::shared_ptr<ReadAhead> reads = makeReadAhead();
    std::optional<QCoro::Task<bool>> writing;
    writing.emplace(writeChunks(reads, progress));
    std::optional<Plan> work;
    std::exception_ptr failure;
    try {
      auto listing = listLibrary(roots, reads, stored);
      std::optional<Listing> listed = co_await std::move(listing);
      if (!listed) co_return;
      auto planning = planScan(std::move(*listed), catalogue.tracksById, full, roots, stored);
      work = co_await std::move(planning);
      if (!work) co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // The batches not yet started write nothing, and the burst ends before the failure is
      // told.
      if (const auto stop = writesStop_.lock()) stop->store(true);
      if (reads) reads->close();
      auto ending = endWrites(std::move(writing), progress);
      co_await std::move(ending);
      std::rethrow_exception(failure);
    }
    reportWrites(*progress);
    auto ending = endWrites(std::move(writing), progress, work->stale);
    const bool ended = co_await std::move(ending);
    // The end of the burst is awaited even when the notifier has gone meanwhile.
    if (!ended || alive.expired()) co_return;
    endScan(*work);
    // A full scan's plan holds the whole listing.
    freeElsewhere(std::move(*work));
  } catch (...) {
    const QString why = platform::describeError(std::current_exception());
    if (alive.expired()) co_return;
    qCCritical(lcScan).noquote() << "failed: " + why;
    update([&](ScanState& s) {
      s.isScanning = false;
      s.scanMessage = QStringLiteral("Error scanning files: ") + why;
    });
  }
}

QCoro::Task<std::optional<Scanning::Listing>> Scanning::listLibrary(
    QStringList roots, std::shared_ptr<ReadAhead> reads,
    std::shared_ptr<const StoredTimes> stored) {
  const std::weak_ptr<bool> alive = alive_;
  FileListing listing = FileListingService::listFilesForLibraryLocations(roots);
  Listing out;
  if (stored) out.seen.assign(size_t(stored->size()), false);
  // The group being listed: its files held (of a quick scan, those to read), how many it has,
  // and the ordinals of the stored paths it found, marked seen once the group is counted.
  QList<ListedFile> group;
  qsizetype grouped = 0;
  std::vector<qsizetype> groupSeen;
  qsizetype added = 0;  // files given to `reads`
  QElapsedTimer slice;  // since this thread last let other events go first
  slice.start();
  const auto takeGroup = [&] {
    if (state().scanCanceled) {
      // The rest of the listing would be dropped as well: the walks may stop.
      listing.cancel();
      group.clear();
      grouped = 0;
      groupSeen.clear();
      return;
    }
    out.listed.append(group);
    group.clear();
    out.total += grouped;
    grouped = 0;
    for (const qsizetype ordinal : groupSeen) out.seen[size_t(ordinal)] = true;
    groupSeen.clear();
    const qint64 count = out.total;
    if (reads) reads->count(added);
    update([count](ScanState& s) {
      s.scanMessage = QStringLiteral("Listing ") + formatCount(count) + QStringLiteral(" files...");
      s.scanRemaining = count;
    });
  };
  for (;;) {
    auto next = listing.next();
    std::optional<ListingBatch> batch = co_await std::move(next);
    if (alive.expired()) co_return std::nullopt;
    if (!batch) break;
    for (const ListingFailure& failure : batch->failures) {
      qCDebug(lcScan).noquote() << "cannot list " + failure.path + ": " + failure.reason;
      out.unlisted.append(failure.path);
      out.unreadable.append(ErrorTrackScanResult{failure.path});
    }
    for (ListedFile& file : batch->files) {
      Sifted sifted;
      if (stored) sifted = sift(*stored, file);
      if (sifted.ordinal >= 0) groupSeen.push_back(sifted.ordinal);
      const bool wanted = reads && !state().scanCanceled && sifted.changed;
      if (wanted) ++added;
      const bool started = wanted && reads->add(file);
      // An unchanged file is done with once compared: only its stored path's mark remains.
      if (sifted.changed) group.append(std::move(file));
      if (++grouped == kListingGroup) takeGroup();
      if (started) {
        // Starting a chunk's reads costs this thread a little per file: other events go
        // first before the listing goes on.
        auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        if (alive.expired()) co_return std::nullopt;
        slice.start();
      }
    }
    // What is left of the batch, the unchanged files of a quick scan, is a string per file:
    // freed on a pool thread rather than in this thread's slices.
    freeElsewhere(std::move(*batch));
    // The walks run ahead of this thread, so many batches may be waiting at once: taking them
    // all in one go would hold the UI thread for as long as the whole listing takes. A turn per
    // batch costs more: each waits behind whatever the UI thread has queued (a frame, a view
    // being built), so an unchanged quick scan, a hash look-up per file, would spend its time
    // waiting. Batches are taken for a short slice, then other events go first.
    if (slice.hasExpired(kListingSliceMs)) {
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
      co_await std::move(turn);
      if (alive.expired()) co_return std::nullopt;
      slice.start();
    }
  }
  if (grouped > 0) takeGroup();
  if (reads) reads->close();
  co_return out;
}

QCoro::Task<std::optional<Scanning::Plan>> Scanning::planScan(
    Listing listing, TrackMap tracks, bool full, QStringList roots,
    std::shared_ptr<const StoredTimes> stored) {
  const std::weak_ptr<bool> alive = alive_;
  // The whole listing dies with this call: freed on a pool thread, as a million paths take the
  // UI thread a quarter of a second to free.
  const std::shared_ptr<const Listing> held = freedElsewhere(new Listing(std::move(listing)));
  const Listing& listed = *held;
  const qint64 total = listed.total;
  QList<ErrorTrackScanResult> errors = listed.unreadable;
  update([&](ScanState& s) {
    s.scanMessage = QStringLiteral("Scanning files...");
    s.scanRemaining = total;
    s.scanTotal = total;
    s.errors = errors;
  });
  // Comparing a big listing with a big catalogue is pure work on immutable values: off the UI
  // thread.
  QFuture<Plan> planned = QtConcurrent::run([held, tracks, full, roots, stored] {
    return plan(held->listed, tracks, full, held->unlisted, roots, stored,
                stored ? &held->seen : nullptr);
  });
  Plan work = co_await planned;
  if (alive.expired()) co_return std::nullopt;
  for (const QString& root : work.emptyRoots) {
    qCDebug(lcScan).noquote() << root + QStringLiteral(" holds none of its tracks; they stay");
    errors.append(ErrorTrackScanResult{root});
  }
  if (!work.emptyRoots.isEmpty()) update([&](ScanState& s) { s.errors = errors; });
  co_return work;
}

QCoro::Task<bool> Scanning::endWrites(std::optional<QCoro::Task<bool>> writing,
                                      std::shared_ptr<WriteProgress> progress, QStringList stale) {
  // Taken now: the notifier may be gone once the writes are awaited.
  const std::shared_ptr<Db> db = container_->read(dbProvider);
  std::exception_ptr failure;
  bool ended = false;
  try {
    bool written = true;
    if (writing) written = co_await std::move(*writing);
    if (written) {
      auto deleting = deleteStale(std::move(stale));
      ended = co_await std::move(deleting);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (progress->burst) {
    auto end = db->run([catalogue = db.get()](Connection& c) { catalogue->endWriteBurst(c); });
    co_await std::move(end);
  }
  if (failure) std::rethrow_exception(failure);
  co_return ended;
}

QCoro::Task<bool> Scanning::writeChunks(std::shared_ptr<ReadAhead> reads,
                                        std::shared_ptr<WriteProgress> progress) {
  const std::weak_ptr<bool> alive = alive_;
  // Chunk after chunk, each read together and written in one batch (one transaction), one
  // batch after the other. The reads run ahead of the writes (ReadAhead), so libquillon's
  // workers always have files queued; and the next chunk's batch is handed to the database
  // before the one before it has come back, so the database goes from batch to batch without
  // waiting for this thread. A batch looks at `stop` when it starts: after a cancel or a failed
  // batch, the batches not yet started write nothing.
  const auto stop = std::make_shared<std::atomic<bool>>(false);
  writesStop_ = stop;
  struct Batch {
    QCoro::Task<bool> written;
    Written done;
  };
  std::deque<Batch> writing;  // handed to the database, in chunk order
  bool more = true;
  while (more || !writing.empty()) {
    if (more && !state().scanCanceled && !stop->load() &&
        qsizetype(writing.size()) < kBatchesQueued) {
      auto taking = reads->take();
      std::optional<ReadResults> read = co_await std::move(taking);
      if (alive.expired()) co_return false;
      if (!read) {  // no further chunk: all taken, or cancelled
        more = false;
        continue;
      }
      const qint64 size = qint64(read->rows.size()) + read->failures.size();
      // The first batch with rows opens the burst of writes.
      const bool opens = !progress->burst && !read->rows.empty();
      if (opens) progress->burst = true;
      writing.push_back({writeBatch(std::move(read->rows), stop, opens, progress->stored),
                         {size, std::move(read->failures)}});
      continue;
    }
    if (writing.empty()) break;  // cancelled
    Batch batch = std::move(writing.front());
    writing.pop_front();
    const bool written = co_await std::move(batch.written);
    if (alive.expired()) co_return false;
    if (!written) continue;  // started after a cancel
    progress->written.push_back(std::move(batch.done));
    if (progress->reporting) reportWrites(*progress);
  }
  // Read ahead of a cancel: let those reads end, unwritten.
  auto draining = reads->drain();
  co_await std::move(draining);
  co_return !alive.expired();
}

void Scanning::reportWrites(WriteProgress& progress) {
  // The chunks written while the listing ran are told once it has ended, after "Scanning
  // files...", each as if written then.
  progress.reporting = true;
  for (const Written& done : progress.written) {
    update([&](ScanState& s) {
      s.errors.append(done.failures);
      s.scanRemaining -= done.size;
      s.scanMessage =
          QStringLiteral("Scanning ") + formatCount(s.scanRemaining) + QStringLiteral(" files");
    });
  }
  progress.written.clear();
}

QCoro::Task<bool> Scanning::deleteStale(QStringList stale) {
  const std::weak_ptr<bool> alive = alive_;
  if (stale.isEmpty() || state().scanCanceled) co_return true;
  const std::shared_ptr<Db> db = container_->read(dbProvider);
  for (qsizetype at = 0; at < stale.size(); at += kDeleteBatch) {
    const QStringList batch = stale.mid(at, kDeleteBatch);
    auto remove = db->run([batch](Connection& c) { db::Tracks::deleteByPaths(c, batch); });
    co_await std::move(remove);
    if (alive.expired()) co_return false;
  }
  co_return true;
}

void Scanning::endScan(const Plan& work) {
  update([](ScanState& s) {
    s.isScanning = false;
    s.scanMessage = s.scanTotal > 0 ? formatCount(s.scanTotal) + QStringLiteral(" files scanned.")
                                    : QStringLiteral("No music files found in your library.");
  });
  qCDebug(lcScan).noquote() << QStringLiteral("ended, %1 listed, %2 read, %3 stale")
                                   .arg(state().scanTotal)
                                   .arg(work.toScan.size())
                                   .arg(work.stale.size());
  if (!work.toScan.isEmpty() || !work.stale.isEmpty()) invalidateForFileChange();
}

// ------------------------------------------------------------------------ scanning given files

Scanning::Reads Scanning::startReads(const QList<ListedFile>& files) {
  // Every read starts at once; libquillon's workers take them in parallel.
  auto answers = TrackIO::readListedFiles(files);
  return Reads{files, std::move(answers)};
}

QCoro::Task<Scanning::Answers> Scanning::answersOf(Reads reads) {
  Answers out;
  out.files = std::move(reads.files);
  out.answers = co_await std::move(reads.answers);
  co_return out;
}

QCoro::Task<Scanning::ReadResults> Scanning::resultsOf(Answers answers) {
  // Making the rows (texts, dates) is the larger part of a read's cost on this
  // side: it runs on a worker, so the UI thread only hands the answers over.
  struct Made {
    ReadResults results;
    std::vector<std::pair<ListedFile, std::exception_ptr>> failures;
  };
  // The result travels behind a pointer: a future's result reaches this thread as a copy.
  auto make = [answers = std::move(answers)] {
    auto made = std::make_shared<Made>();
    Made& out = *made;
    out.results.rows.reserve(answers.answers.size());
    for (size_t i = 0; i < answers.answers.size(); ++i) {
      const ListedFile& file = answers.files[qsizetype(i)];
      std::exception_ptr failure;
      TrackScanResult result = TrackIO::resultOf(file, answers.answers[i], failure);
      if (failure) out.failures.emplace_back(file, failure);
      if (auto* success = std::get_if<SuccessTrackScanResult>(&result)) {
        out.results.rows.push_back(std::move(success->companion));
      } else {
        out.results.failures.append(std::get<ErrorTrackScanResult>(std::move(result)));
      }
    }
    return made;
  };
  QFuture<std::shared_ptr<Made>> making = QtConcurrent::run(std::move(make));
  const std::shared_ptr<Made> made = co_await making;
  for (const auto& [file, failure] : made->failures) TrackIO::logFailure(file, failure);
  co_return std::move(made->results);
}

QCoro::Task<Scanning::ReadResults> Scanning::finish(Reads reads) {
  auto answering = answersOf(std::move(reads));
  Answers answers = co_await std::move(answering);
  auto making = resultsOf(std::move(answers));
  co_return co_await std::move(making);
}

QCoro::Task<bool> Scanning::writeBatch(std::vector<TracksCompanion> rows,
                                       std::shared_ptr<std::atomic<bool>> stop, bool opensBurst,
                                       qint64 storedRows) {
  if (rows.empty()) co_return !stop->load();
  const std::shared_ptr<Db> db = container_->read(dbProvider);
  // The Db outlives the jobs of its own worker.
  auto batch = db->run(
      [catalogue = db.get(), rows = std::move(rows), stop, opensBurst, storedRows](Connection& c) {
        if (opensBurst) catalogue->beginWriteBurst(c, storedRows);
        if (stop->load()) return false;
        try {
          c.transaction([&] {
            catalogue->burstBatch(c, qint64(rows.size()));
            db::Tracks::insertOrUpdateScanned(c, rows);
          });
        } catch (...) {
          stop->store(true);
          throw;
        }
        return true;
      });
  co_return co_await std::move(batch);
}

QCoro::Task<void> Scanning::write(std::vector<TracksCompanion> rows) {
  if (rows.empty()) co_return;
  const std::shared_ptr<Db> db = container_->read(dbProvider);
  auto batch = db->run(
      [rows = std::move(rows)](Connection& c) { db::Tracks::insertOrUpdateScanned(c, rows); });
  co_await std::move(batch);
}

QCoro::Task<QList<ErrorTrackScanResult>> Scanning::scanFiles(QList<ListedFile> files,
                                                             bool invalidateTracks) {
  const std::weak_ptr<bool> alive = alive_;
  platform::ProviderContainer* container = container_;
  update([](ScanState& s) { s.isScanning = true; });

  ReadResults read;
  try {
    auto reading = finish(startReads(files));
    read = co_await std::move(reading);
  } catch (...) {
    // A read that fails as a whole (the tagging library gone) must not leave a scan marked as
    // running: no later scan could start.
    if (!alive.expired() && !wholeScan_) update([](ScanState& s) { s.isScanning = false; });
    throw;
  }
  if (alive.expired()) co_return read.failures;

  std::exception_ptr writeError;
  if (!read.rows.empty()) {
    auto writing = write(std::move(read.rows));
    try {
      co_await std::move(writing);
    } catch (...) {
      writeError = std::current_exception();
    }
    if (alive.expired()) {
      if (writeError) std::rethrow_exception(writeError);
      co_return read.failures;
    }
    if (!writeError && invalidateTracks) container->invalidate(tracksProvider);
  }
  if (!wholeScan_) update([](ScanState& s) { s.isScanning = false; });
  if (writeError) std::rethrow_exception(writeError);
  co_return read.failures;
}

QCoro::Task<QList<ErrorTrackScanResult>> Scanning::scanMedia(QList<LocatedMedia> media) {
  const std::weak_ptr<bool> alive = alive_;
  QList<ListedFile> files;
  files.reserve(media.size());
  for (const LocatedMedia& m : media) {
    auto make = ListedFile::fromMedia(m);
    files.append(co_await std::move(make));
  }
  if (alive.expired()) co_return {};
  auto scan = scanFiles(std::move(files));
  co_return co_await std::move(scan);
}

// ------------------------------------------------------------------------ watched changes

QCoro::Task<void> Scanning::processFileSystemEvents(QList<platform::FileSystemEvent> events) {
  using Type = platform::FileSystemEvent::Type;
  const std::weak_ptr<bool> alive = alive_;
  QList<platform::FileSystemEvent> modifies;
  QList<platform::FileSystemEvent> others;
  for (const auto& event : events) (event.type == Type::Modify ? modifies : others).append(event);

  for (const auto& event : others) {
    const LocatedMedia media{MediaLocation::external, event.path};
    switch (event.type) {
      case Type::Create: {
        auto create = _handleCreate(media);
        co_await std::move(create);
        break;
      }
      case Type::Delete: {
        auto remove = _handleDelete(media);
        co_await std::move(remove);
        break;
      }
      case Type::Move: {
        auto remove = _handleDelete(media);
        co_await std::move(remove);
        if (alive.expired()) co_return;
        // A move to an unknown place is a delete.
        if (event.destination) {
          auto create = _handleCreate(LocatedMedia{MediaLocation::external, *event.destination});
          co_await std::move(create);
        }
        break;
      }
      case Type::Modify:
        break;
    }
    if (alive.expired()) co_return;
  }

  QList<ListedFile> changed;
  for (const auto& event : modifies) {
    if (!event.contentChanged || !FileListingService::acceptsAudioFile(event.path)) continue;
    auto make = ListedFile::fromMedia(LocatedMedia{MediaLocation::external, event.path});
    changed.append(co_await std::move(make));
  }
  if (alive.expired()) co_return;
  auto scan = scanFiles(std::move(changed));
  co_await std::move(scan);
  if (alive.expired()) co_return;
  invalidateForFileChange();
}

QCoro::Task<void> Scanning::_handleDelete(LocatedMedia media) {
  const std::shared_ptr<Db> db = container_->read(dbProvider);
  const QString path = Paths::relativePath(media);
  // The path itself, and every path below it as a folder.
  auto remove = db->run([path](Connection& c) { db::Tracks::deleteAtOrBelow(c, path); });
  co_await std::move(remove);
}

QCoro::Task<void> Scanning::_handleCreate(LocatedMedia media) {
  const std::weak_ptr<bool> alive = alive_;
  const QString absolute = Paths::resolvedPath(media);
  QList<ListedFile> files;
  if (QFileInfo(absolute).isDir()) {
    FileListing listing = FileListingService::listFiles({ListingRoot{absolute, media.location}});
    auto collect = listing.collect();
    const ListingBatch all = co_await std::move(collect);
    files = all.files;
  } else {
    if (!FileListingService::acceptsAudioFile(absolute)) co_return;
    auto make = ListedFile::fromMedia(std::move(media));
    files.append(co_await std::move(make));
  }
  if (alive.expired()) co_return;
  auto scan = scanFiles(std::move(files));
  co_await std::move(scan);
}

}  // namespace sorvella
