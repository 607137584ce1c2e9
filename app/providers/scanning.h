// `Scanning`, the notifier of `scanningProvider`: brings the audio files under the library
// folders into the catalogue and keeps the catalogue in line with the disk, reporting progress
// and failures in its ScanState.
//
// A whole-library scan (`scanAllFiles`) lists every library folder, compares the listing with
// the catalogue (by path and, for a quick scan, modification time), reads what changed in chunks
// of 100 files (one batch write per chunk), deletes the rows of files that are gone in batches of
// 10,000 paths, and lets the catalogue reload once at the end. Its messages go, in order:
// "Listing files...", "Listing <n> files..." after each 1,000 files listed, "Scanning files...",
// "Scanning <n> files" after each chunk, then "<n> files scanned." or "No music files found in
// your library." (or "Error scanning files: <why>" when something failed). Counts are written
// in the Indian grouping (core/number_format.h).
//
// A full scan reads every listed file, so it reads and writes its chunks while the listing
// still runs: a chunk is written once each of its files is in a group of 1,000 the listing has
// counted, and the chunks written meanwhile are told ("Scanning <n> files") once the listing
// has ended, after "Scanning files...". A cancel while a full scan lists keeps the chunks it
// wrote (all of them counted files) and deletes nothing.
//
// A folder whose content the listing could not see, a library folder that is missing (an
// unplugged drive, an unmounted share) or a subfolder that could not be opened, is a failure of
// the scan, listed in `errors` under the folder's path, and nothing stored below it is deleted:
// its files are unknown, not gone. So is a library folder that exists but lists no audio file
// while tracks are stored below it (the empty mount point of an unplugged disk): removing the
// library folder is how its tracks are dropped. Everything else is scanned as usual.
//
// Only one whole-library scan runs at a time: starting one while one runs waits for the running
// one instead of starting another; starting one while a cancelled one winds down starts a new
// one once it has ended.
//
// Everything runs on the UI thread; file walks, tag reads and database work run elsewhere and
// are awaited.
#pragma once

#include <QList>
#include <QStringList>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/track_io.h"
#include "db/track_scan_result.h"
#include "platform/async/completer.h"
#include "platform/reactive/reactive.h"
#include "platform/watch/file_system_event.h"
#include "state/listed_file.h"
#include "state/located_media.h"
#include "state/scan_state.h"
#include "state/tracks_state.h"

namespace sorvella {

class Scanning : public platform::Notifier<ScanState> {
 public:
  static constexpr int kListingGroup = 1000;  // files per listing message
  static constexpr int kChunk = 100;          // files read and written together
  static constexpr int kDeleteBatch = 10000;  // stale paths per delete statement
  static constexpr int kChunksReading = 4;    // chunks whose reads are at libquillon at once
  static constexpr int kChunksHeld = 40;      // chunks read (or being read) and not yet written
  static constexpr int kBatchesQueued = 2;    // chunk batches handed to the database at once
  static constexpr int kListingSliceMs = 4;   // listing taken on the UI thread between turns

  Scanning();
  ~Scanning() override;

  ScanState build(platform::Ref& ref) override;

  // The whole-library scan, quick (only new and changed files are read) or `full` (every listed
  // file is read). Completes when it has ended; reports failures in the state, never throws.
  QCoro::Task<void> scanAllFiles(bool full = false);
  // Reads the given files and writes them with one batch (a stored path keeps its identity,
  // statistics, rating, comment and lyrics); then, with `invalidateTracks`, the catalogue
  // reloads. Completes with the files that could not be read, in the given order. A failing
  // write fails the returned task.
  QCoro::Task<QList<ErrorTrackScanResult>> scanFiles(QList<ListedFile> files,
                                                     bool invalidateTracks = true);
  // scanFiles of the files at those places, their status read one after the other.
  QCoro::Task<QList<ErrorTrackScanResult>> scanMedia(QList<LocatedMedia> media);
  // A running whole-library scan stops listing, reads no further chunk and deletes nothing;
  // the flag stays set until the next whole-library scan starts.
  void cancelScan();

  // Applies one batch of watched changes: creates, deletes and moves in batch order, then one
  // scanFiles of every content change, then one reload of the catalogue and the collections.
  QCoro::Task<void> processFileSystemEvents(QList<platform::FileSystemEvent> events);
  // Removes the rows of a deleted file or folder: the path itself and everything below it,
  // compared exactly (a sibling whose name merely begins the same way stays).
  QCoro::Task<void> _handleDelete(LocatedMedia media);
  // Scans a created file, or every listed audio file below a created folder.
  QCoro::Task<void> _handleCreate(LocatedMedia media);

  // What a whole-library scan does with a listing: the files to read (every listed file for a
  // full scan; else those the catalogue lacks or holds with another modification time) and the
  // stored paths no listed file has, leaving out those at or below a folder in `unlisted` and
  // those below a library folder of `roots` under which none of its stored tracks was listed
  // (`emptyRoots`). `stored`: the catalogue's storedTimes, when the scan has made them already.
  struct Plan {
    QList<ListedFile> toScan;
    QStringList stale;
    QStringList emptyRoots;
  };
  // The catalogue's modification times (whole seconds) by stored path, each with the ordinal
  // of its path (0, 1, ... in the order first met), and whether a quick scan reads a listed
  // file: the catalogue lacks it or holds it with another modification time. By the tracks'
  // own paths, which share their folders, rather than by new texts.
  struct StoredTime {
    qint64 secs = 0;
    qsizetype ordinal = 0;
  };
  using StoredTimes = QHash<PathText, StoredTime>;
  static StoredTimes storedTimes(const TrackMap& tracks);
  // A listed file against the catalogue: the ordinal of its stored path (-1 when it has none)
  // and whether a quick scan reads it.
  struct Sifted {
    qsizetype ordinal = -1;
    bool changed = true;
  };
  static Sifted sift(const StoredTimes& stored, const ListedFile& file);
  static bool changed(const StoredTimes& stored, const ListedFile& file);
  // The stored paths a quick scan's listing found, by ordinal. A quick scan holds only the
  // listed files it reads: at a million unchanged files, the whole listing would be half a
  // gigabyte held until the plan, where a bit per stored path does.
  using Seen = std::vector<bool>;
  // With `seen` (a quick scan, given `stored`): `listed` holds only the listed files `sift`
  // finds changed, and a stored path counts as listed when `seen` has it.
  static Plan plan(const QList<ListedFile>& listed, const TrackMap& tracks, bool full,
                   QStringList unlisted, const QStringList& roots = {},
                   std::shared_ptr<const StoredTimes> stored = nullptr, const Seen* seen = nullptr);

 private:
  // The reads of one set of files, all started at once.
  struct Reads {
    QList<ListedFile> files;
    QCoro::Task<std::vector<TrackIO::TagAnswer>> answers;
  };
  struct ReadResults {
    std::vector<TracksCompanion> rows;     // the successes, in the given order
    QList<ErrorTrackScanResult> failures;  // in the given order
  };
  static Reads startReads(const QList<ListedFile>& files);
  // The answers of those reads, once every one has come.
  struct Answers {
    QList<ListedFile> files;
    std::vector<TrackIO::TagAnswer> answers;
  };
  static QCoro::Task<Answers> answersOf(Reads reads);
  // Their rows and failures, made on a worker.
  static QCoro::Task<ReadResults> resultsOf(Answers answers);
  static QCoro::Task<ReadResults> finish(Reads reads);
  // The reads of a whole-library scan's chunks, in order and ahead of the writes.
  class ReadAhead;
  QCoro::Task<void> write(std::vector<TracksCompanion> rows);
  // One chunk's batch of a whole-library scan: false when `stop` was set before it started.
  // `opensBurst`: the scan's first batch, which begins the burst of writes (Db::beginWriteBurst)
  // over a catalogue of `storedRows`.
  QCoro::Task<bool> writeBatch(std::vector<TracksCompanion> rows,
                               std::shared_ptr<std::atomic<bool>> stop, bool opensBurst,
                               qint64 storedRows);

  // The whole-library scan, phase by phase. A phase that finds the notifier gone (the program
  // ends) gives nothing back, and the scan stops there.
  QCoro::Task<void> runWholeScan(bool full);
  struct Listing {
    QList<ListedFile> listed;                // of a quick scan, only the files to read
    qsizetype total = 0;                     // files listed
    Seen seen;                               // of a quick scan: the stored paths listed
    QList<ErrorTrackScanResult> unreadable;  // folders the listing could not see
    QStringList unlisted;                    // their paths
  };
  // `reads`: every listed file is added to it as it comes (of a quick scan, given `stored`,
  // only those `changed` picks), counted per group.
  QCoro::Task<std::optional<Listing>> listLibrary(QStringList roots,
                                                  std::shared_ptr<ReadAhead> reads,
                                                  std::shared_ptr<const StoredTimes> stored);
  QCoro::Task<std::optional<Plan>> planScan(Listing listing, TrackMap tracks, bool full,
                                            QStringList roots,
                                            std::shared_ptr<const StoredTimes> stored);
  // A written chunk: its files and the ones that could not be read.
  struct Written {
    qint64 size = 0;
    QList<ErrorTrackScanResult> failures;
  };
  // The writes of one whole-library scan: whether they opened the burst of writes, and the
  // chunks written but not yet told in the state (all of them until the listing has ended).
  struct WriteProgress {
    qint64 stored = 0;  // the catalogue's tracks as the scan began
    bool burst = false;
    bool reporting = false;
    std::vector<Written> written;
  };
  // Writes the chunks of `reads` in order as they are made and counted, each one batch.
  QCoro::Task<bool> writeChunks(std::shared_ptr<ReadAhead> reads,
                                std::shared_ptr<WriteProgress> progress);
  // Tells the chunks written so far, and every later one as it is written.
  void reportWrites(WriteProgress& progress);
  // Awaits the chunks' writes, then (when they ended without a cancel or failure) deletes
  // `stale`; ends the burst of writes the chunks opened, also on a failure.
  QCoro::Task<bool> endWrites(std::optional<QCoro::Task<bool>> writing,
                              std::shared_ptr<WriteProgress> progress, QStringList stale = {});
  std::shared_ptr<ReadAhead> makeReadAhead();
  QCoro::Task<bool> deleteStale(QStringList stale);
  void endScan(const Plan& work);
  void update(const std::function<void(ScanState&)>& change);
  // After files changed on disk: the catalogue and the collections reload from the database.
  void invalidateForFileChange();

  platform::ProviderContainer* container_ = nullptr;
  std::optional<platform::SharedFuture<void>> wholeScan_;
  std::weak_ptr<std::atomic<bool>> writesStop_;  // the running scan's batches stop on it
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline const auto scanningProvider =
    platform::NotifierProvider<Scanning>::keepAlive("scanningProvider");

}  // namespace sorvella
