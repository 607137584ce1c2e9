/*
 * Makes the media folder match the companion's list: files the list lacks are deleted, and missing
 * or outdated ones are downloaded. The functions in library_sync decide what belongs where, and
 * LibrarySync drives them and keeps the result in its state. Its listFiles fetches and filters the
 * list, then findOrphans compares it with the local files and stores one list to download and one
 * to delete. From these, startSync deletes first and then starts downloadLoop, whose passes take
 * batches off the front of filesToSync until it is empty and a library scan starts. Coroutines
 * hold a copy of alive_ to notice that the notifier is gone.
 */
#include "features/library_sync/library_sync.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <limits>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "core/audio_codec.h"
#include "core/file_extension.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/channels/crash_reports.h"
#include "providers/app_state_persistence.h"
#include "providers/library_locations.h"
#include "providers/scanning.h"
#include "services/file_listing_service.h"

namespace sorvella {

namespace library_sync {

// Applied to the remote list and to the local files alike, so a file of another kind is neither
// downloaded nor deleted for being absent from the list.
bool acceptsPath(const QString& path) {
  const QString ext = pathExtension(path);
  if (ext == u".jpg" || ext == u".jpeg") return true;
  for (AudioCodec codec :
       {AudioCodec::flac, AudioCodec::m4a, AudioCodec::mp3, AudioCodec::ogg, AudioCodec::opus}) {
    if (ext == extensionOf(codec)) return true;
  }
  return false;
}

// An empty result means the folder is there; otherwise the text is the message to show. The cause
// is looked up only after mkpath has failed.
std::optional<QString> makeTarget(const QString& target) {
  const QFileInfo info(target);
  if (info.isDir() || QDir().mkpath(target)) return std::nullopt;
  QString why;
  if (info.exists()) {
    why = QStringLiteral("a file of that name is in its place");
  } else {
    // The nearest folder that exists is the one that refused the new one.
    QString existing = info.absolutePath();
    // Climbs from the parent until something exists, stopping at the root: for "/a/b/c" with only
    // "/a" present, the message names "/a".
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
      existing = QFileInfo(existing).absolutePath();
    why = QFileInfo(existing).isDir() ? QStringLiteral("%1 is not writable").arg(existing)
                                      : QStringLiteral("%1 is not a folder").arg(existing);
  }
  return QStringLiteral("Cannot create the sync folder %1: %2.").arg(target, why);
}

QList<LibrarySyncFile> readRemoteList(QList<LibrarySyncFile> files) {
  QList<LibrarySyncFile> kept;
  kept.reserve(files.size());
  for (LibrarySyncFile& f : files) {
    if (!acceptsPath(f.path)) continue;
    // Integer division cuts the time to whole seconds, so 1717171717999 becomes 1717171717000.
    // Local times may be kept no finer than that, and a file would otherwise look older than its
    // own entry.
    f.lastModified = f.lastModified / 1000 * 1000;
    kept.append(std::move(f));
  }
  // Newest first, which is also the download order, since pass() takes its batch from the front.
  // Entries of equal time keep the order in which they were sent.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LibrarySyncFile& a, const LibrarySyncFile& b) {
                     return a.lastModified > b.lastModified;
                   });
  return kept;
}

namespace {
// One dotted segment anywhere is enough: ".trash/a.mp3" and "a/.b/c.mp3" both count as hidden.
bool isHiddenPath(const QString& relative) {
  for (const QStringView segment : QStringView(relative).split(u'/'))
    if (segment.startsWith(u'.')) return true;
  return false;
}
}  // namespace

// An outdated local file lands in toDelete while its entry lands in toSync; startSync relies on
// this overlap and leaves such a file for its download to replace. A local file that is newer than
// the entry but of the same size counts as in sync.
Comparison compare(const QList<ListedFile>& local, const QList<LibrarySyncFile>& remote,
                   const QString& target) {
  // The index of each path's last entry: a later entry of a path replaces an earlier one.
  QHash<QString, qsizetype> byPath;
  byPath.reserve(remote.size());
  for (qsizetype i = 0; i < remote.size(); ++i) byPath.insert(remote[i].path, i);
  QList<bool> inSync(remote.size(), false);

  Comparison out;
  // The closing slash keeps "/music2/x.mp3" from matching the target "/music", and cutting the
  // prefix off "/music/A/x.mp3" leaves "A/x.mp3", the form the remote paths have.
  const QString prefix = target.endsWith(u'/') ? target : target + u'/';
  for (const ListedFile& file : local) {
    if (!file.file.startsWith(prefix) || !acceptsPath(file.file)) continue;
    const QString key = file.file.mid(prefix.size());
    const auto it = byPath.constFind(key);
    if (it == byPath.constEnd()) {
      // Hidden files, and those in hidden folders, belong to other programs, as the hidden
      // folders do that removing empty folders leaves alone.
      if (!isHiddenPath(key)) out.toDelete.append(file);
      continue;
    }
    const LibrarySyncFile& r = remote[*it];
    // An unreadable time becomes 0 and so is older than any entry with a positive time.
    const qint64 modified = file.modified.isValid() ? file.modified.toMSecsSinceEpoch() : 0;
    if (modified < r.lastModified || file.size != r.size) {
      out.toDelete.append(file);
    } else {
      inSync[*it] = true;
    }
  }
  for (qsizetype i = 0; i < remote.size(); ++i) {
    // With entries a, b, a the hash holds index 2 for a, so index 0 is passed over and each path
    // is queued at most once.
    if (!inSync[i] && byPath.value(remote[i].path) == i) out.toSync.append(remote[i]);
  }
  return out;
}

// Works on the text alone, without looking at the disk; links are left to insideAfterLinks. A path
// such as "." cleans down to the target itself and is refused too, because the result has to lie
// below the target.
std::optional<QString> localPathFor(const QString& target, const QString& remotePath) {
  if (remotePath.isEmpty() || remotePath.startsWith(u'/') || remotePath.contains(QChar(0)))
    return std::nullopt;
  for (const QString& segment : remotePath.split(u'/')) {
    if (segment == u"..") return std::nullopt;
  }
  const QString joined = QDir::cleanPath(target + u'/' + remotePath);
  const QString root = QDir::cleanPath(target);
  if (!joined.startsWith(root + u'/')) return std::nullopt;
  return joined;
}

// Resolves links on both sides before comparing. A target that does not exist gives false.
bool insideAfterLinks(const QString& target, const QString& path) {
  const QString root = QFileInfo(target).canonicalFilePath();
  if (root.isEmpty()) return false;
  // The deepest part of the path that is there (a link counts, dangling or not).
  QString existing = QDir::cleanPath(path);
  // exists() follows links, so a dangling link looks absent; the second test stops the climb at
  // it. Its canonical path is then empty and the answer is false.
  while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
    const QString up = QFileInfo(existing).path();
    if (up == existing) return false;
    existing = up;
  }
  const QString resolved = QFileInfo(existing).canonicalFilePath();
  return !resolved.isEmpty() && (resolved == root || resolved.startsWith(root + u'/'));
}

// Returns a message only when the shortage is certain: if the file system or its free space cannot
// be read, the sync may go on. Files that exactly fill the free space still fit.
std::optional<QString> lackOfSpace(const QString& target, const QList<LibrarySyncFile>& files) {
  qint64 needed = 0;
  for (const LibrarySyncFile& f : files) {
    // The test subtracts instead of adding, so the sum cannot overflow: with 10 left below the
    // maximum, a size of 100 sets the total to the maximum. Sizes of zero or less add nothing.
    if (f.size > 0)
      needed = f.size > std::numeric_limits<qint64>::max() - needed
                   ? std::numeric_limits<qint64>::max()
                   : needed + f.size;
  }
  // The nearest folder that exists tells the file system the files go to.
  QString existing = target;
  while (!QFileInfo(existing).isDir()) {
    const QString up = QFileInfo(existing).path();
    if (up == existing) break;
    existing = up;
  }
  const QStorageInfo storage(existing);
  if (!storage.isValid()) return std::nullopt;
  const qint64 free = storage.bytesAvailable();
  if (free < 0 || needed <= free) return std::nullopt;
  return QStringLiteral(
             "There is not enough free space for the next files: they need %1, and "
             "%2 are free.")
      .arg(QLocale::system().formattedDataSize(needed), QLocale::system().formattedDataSize(free));
}

namespace {

// Whether the folder is gone afterwards.
bool removeIfEmpty(const QString& folder, bool isTarget) {
  // Works from the inside out, so a folder holding nothing but empty folders goes as well. Hidden
  // files do not keep a folder: one with only ".nomedia" is removed together with it, while one
  // that also holds "cover.png" keeps both.
  QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  bool keep = false;
  QStringList hiddenFiles;
  for (const QFileInfo& entry : entries) {
    const bool hidden = entry.fileName().startsWith(u'.');
    // A link to a folder is not entered. If its name is visible, it counts as content and keeps
    // the folder.
    if (entry.isDir() && !entry.isSymLink()) {
      // Hidden folders belong to other programs (".stfolder"): never entered nor removed.
      if (hidden || !removeIfEmpty(entry.filePath(), false)) keep = true;
    } else if (hidden && (entry.isFile() || entry.isSymLink())) {
      hiddenFiles << entry.filePath();
    } else {
      keep = true;
    }
  }
  // Hidden files are deleted only past this point, once nothing else keeps the folder. The target
  // itself stays, with its own hidden files.
  if (keep || isTarget) return false;
  for (const QString& file : hiddenFiles) {
    if (!QFile::remove(file)) throw std::runtime_error(("Cannot remove " + file).toStdString());
  }
  if (!dir.rmdir(folder)) throw std::runtime_error(("Cannot remove " + folder).toStdString());
  return true;
}

}  // namespace

void removeEmptyFolders(const QString& target) {
  if (QFileInfo(target).isDir()) removeIfEmpty(target, true);
}

}  // namespace library_sync

// ------------------------------------------------------------------------------- notifier

LibrarySync::LibrarySync() = default;
// Coroutines that are suspended now read this through their own copy of the pointer and return
// before they use a member.
LibrarySync::~LibrarySync() {
  *alive_ = false;
}

LibrarySyncState LibrarySync::build(platform::Ref& ref) {
  container_ = &ref.container();
  LibrarySyncState s;
  // Selects the stored host alone out of the persisted row; it is empty while the row is loading
  // or when no host was ever stored.
  s.host = ref.select(appStatePersistenceProvider,
                      [](const platform::AsyncValue<AppStatePersistenceData>& v) {
                        return v.hasValue() ? v.value()->syncHost.value_or(QString()) : QString();
                      });
  return s;
}

// Changes a copy and sets it as a whole, so a change of several fields reaches listeners as one
// new state.
void LibrarySync::update(const std::function<void(LibrarySyncState&)>& change) {
  LibrarySyncState next = state();
  change(next);
  setState(std::move(next));
}

// Created on first use, so the idle time-out is read once and a later change of that provider does
// not reach the existing client.
CompanionClient& LibrarySync::client() {
  if (!client_) {
    client_ = std::make_unique<CompanionClient>(
        std::chrono::milliseconds(container_->read(librarySyncIdleTimeoutProvider)));
  }
  return *client_;
}

// Stores the host for later runs and also puts it into the current state. Before build has set
// container_, the call does nothing.
void LibrarySync::setHost(const QString& host) {
  if (!container_) return;
  container_->notifier(appStatePersistenceProvider)
      .updateValue([host](const AppStatePersistenceData& row) {
        AppStatePersistenceData next = row;
        next.syncHost = host;
        return next;
      });
  update([&](LibrarySyncState& s) { s.host = host; });
}

// A blank host returns without touching the state. The filtering and sorting run on a worker, and
// countRemote is the number of entries left after the filter.
QCoro::Task<void> LibrarySync::listFiles() {
  if (state().host.trimmed().isEmpty()) co_return;
  const std::shared_ptr<bool> alive = alive_;
  update([](LibrarySyncState& s) {
    s.phase = LibrarySyncPhase::listing;
    s.errorMessage.reset();
  });
  QList<LibrarySyncFile> remote;
  try {
    auto fetching = client().fetchFiles(state().host);
    remote = co_await std::move(fetching);
  } catch (const CompanionError& e) {
    if (!*alive) co_return;
    if (e.kind() != CompanionError::Kind::aborted)
      qCCritical(lcSync).noquote()
          << withError(QStringLiteral("Listing the companion's files failed"), e);
    // A cancelled listing returns to idle without a message, a companion that cannot be reached
    // gets a fixed text, and other kinds show the error's own words.
    const std::optional<QString> message =
        e.kind() == CompanionError::Kind::aborted ? std::nullopt
        : e.kind() == CompanionError::Kind::connection
            ? std::optional<QString>(QStringLiteral("Couldn't connect to host."))
            : std::optional<QString>(QString::fromStdString(e.what()));
    update([&](LibrarySyncState& s) {
      s.errorMessage = message;
      s.phase = LibrarySyncPhase::idle;
    });
    co_return;
  }
  if (!*alive) co_return;
  auto reading = QtConcurrent::run([remote = std::move(remote)]() mutable {
    return library_sync::readRemoteList(std::move(remote));
  });
  remote = co_await reading;
  if (!*alive) co_return;
  update([&](LibrarySyncState& s) { s.countRemote = remote.size(); });
  auto orphans = findOrphans(std::move(remote));
  co_await std::move(orphans);
}

// Lists the files of all library folders, so countLocal can be larger than the number compared:
// compare itself skips whatever lies outside the target.
QCoro::Task<void> LibrarySync::findOrphans(QList<LibrarySyncFile> remote) {
  const std::shared_ptr<bool> alive = alive_;
  const QString target = Paths::mediaRootPath();
  auto locations = libraryLocationPaths(*container_);
  const QStringList folders = co_await std::move(locations);
  FileListing listing = FileListingService::listFilesForLibraryLocations(folders, true);
  auto collecting = listing.collect();
  const ListingBatch local = co_await std::move(collecting);
  auto comparing = QtConcurrent::run([files = local.files, remote = std::move(remote), target] {
    return library_sync::compare(files, remote, target);
  });
  library_sync::Comparison result = co_await comparing;
  if (!*alive) co_return;
  update([&](LibrarySyncState& s) {
    s.countLocal = local.files.size();
    s.filesToSync = std::move(result.toSync);
    s.filesToDelete = std::move(result.toDelete);
    s.phase = LibrarySyncPhase::idle;
  });
}

// Returns once the deletions are done and the loop is started, not when the downloads have ended.
QCoro::Task<void> LibrarySync::startSync() {
  if (!state().hasWork()) co_return;
  const QString target = Paths::mediaRootPath();
  if (const std::optional<QString> failure = library_sync::makeTarget(target)) {
    qCCritical(lcSync).noquote() << *failure;
    // The lists stay: once the folder can be made, "Sync" goes on from them.
    update([&](LibrarySyncState& s) { s.errorMessage = failure; });
    co_return;
  }
  update([](LibrarySyncState& s) {
    s.phase = LibrarySyncPhase::syncing;
    s.errorMessage.reset();
  });

  // A file that a remote entry still names is replaced by its download instead.
  QSet<QString> named;
  for (const LibrarySyncFile& f : state().filesToSync.value_or(QList<LibrarySyncFile>()))
    named.insert(QDir::cleanPath(target + u'/' + f.path));
  const QList<ListedFile> orphans = state().filesToDelete.value_or(QList<ListedFile>());
  for (const ListedFile& file : orphans) {
    // An outdated file is in both lists. Keeping it here means the old version stays usable until
    // its download is complete, and survives if that download fails.
    if (named.contains(file.file)) continue;
    QFile doomed(file.file);
    // A file that is already gone counts as deleted; only one that is still there after the
    // attempt is an error.
    if (!doomed.remove() && doomed.exists())
      throw std::runtime_error(
          ("Cannot delete " + file.file + ": " + doomed.errorString()).toStdString());
  }
  update([](LibrarySyncState& s) { s.filesToDelete = QList<ListedFile>(); });
  platform::runDetached(downloadLoop(), QStringLiteral("Library sync"));
}

QCoro::Task<void> LibrarySync::downloadLoop() {
  const std::shared_ptr<bool> alive = alive_;
  bool first = true;
  while (true) {
    auto running = pass();
    const bool more = co_await std::move(running);
    if (!*alive) co_return;
    // The orphans were all deleted before the loop began, so one clean-up is enough. Its failure
    // is only logged and the downloads go on.
    if (first) {
      first = false;
      try {
        library_sync::removeEmptyFolders(Paths::mediaRootPath());
      } catch (const std::exception& e) {
        qCCritical(lcSync).noquote()
            << withError(QStringLiteral("Removing empty folders after a sync failed"), e);
      }
    }
    if (!more) co_return;
    // The next pass in a later turn of the event loop, never nested in this one.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    if (!*alive) co_return;
  }
}

// The result says whether another pass should follow. With kBatch + 1 files, the first pass takes
// kBatch, the second the last one, and the third finds the list empty, sets the phase to idle and
// starts the scan. A cancelled sync ends by the same branch.
QCoro::Task<bool> LibrarySync::pass() {
  const LibrarySyncState& s = state();
  if (!s.filesToSync || s.filesToSync->isEmpty() || s.phase == LibrarySyncPhase::canceled) {
    update([](LibrarySyncState& next) { next.phase = LibrarySyncPhase::idle; });
    platform::runDetached(container_->notifier(scanningProvider).scanAllFiles(),
                          QStringLiteral("Scan after a library sync"));
    co_return false;
  }
  if (s.host.trimmed().isEmpty()) co_return false;
  const QList<LibrarySyncFile> batch = s.filesToSync->mid(0, kBatch);
  // The listed sizes are the companion's word: a pass that would not fit the free space stops
  // the sync before it writes anything.
  if (const std::optional<QString> full =
          library_sync::lackOfSpace(Paths::mediaRootPath(), batch)) {
    qCCritical(lcSync).noquote() << *full;
    update([&](LibrarySyncState& next) {
      next.errorMessage = *full;
      next.filesToSync = QList<LibrarySyncFile>();
    });
    co_return true;  // the next pass finds nothing left and ends with the scan
  }
  std::vector<QCoro::Task<void>> running;
  running.reserve(batch.size());
  // A QCoro task runs as soon as it is called, up to its first wait, so the downloads of a batch
  // go side by side and the loop below only waits for them. As process() handles its own failures,
  // one bad file does not stop the others.
  for (const LibrarySyncFile& file : batch) running.push_back(process(file));
  for (auto& task : running) co_await std::move(task);
  co_return true;
}

// Takes the file off filesToSync whether it was skipped, downloaded, aborted or failed. The loop
// depends on this: an entry left in the list would be taken again by the next pass, and the sync
// would not end.
QCoro::Task<void> LibrarySync::process(LibrarySyncFile file) {
  const std::shared_ptr<bool> alive = alive_;
  const QString target = Paths::mediaRootPath();
  const std::optional<QString> local = library_sync::localPathFor(target, file.path);
  try {
    if (!local || !library_sync::insideAfterLinks(target, *local))
      throw std::runtime_error(
          ("Refusing a path outside the sync target: " + file.path).toStdString());
    const QString folder = QFileInfo(*local).path();
    // Checked again after mkpath, because the first check could only resolve the part of the path
    // that existed by then.
    if (!QDir().mkpath(folder) || !library_sync::insideAfterLinks(target, folder))
      throw std::runtime_error(("Cannot make the folder of " + file.path).toStdString());
    const QFileInfo status(*local);
    // The local time is cut to seconds like the listed one: a file of 1700000000500 still matches
    // an entry of 1700000000000 if the sizes agree.
    if (status.exists() && status.lastModified().toSecsSinceEpoch() * 1000 >= file.lastModified &&
        status.size() == file.size) {
      qCDebug(lcSync).noquote() << QStringLiteral("skipping ") + file.path;
      removeFromSync(file);
      co_return;
    }
    if (const auto sub = state().progressSubscriptions.value(file.path)) sub->close();
    auto downloading = client().download(state().host, file, *local);
    co_await std::move(downloading);
    if (!*alive) co_return;
    removeFromSync(file);
  } catch (const std::exception& e) {
    if (!*alive) co_return;
    removeFromSync(file);
    const auto* companion = dynamic_cast<const CompanionError*>(&e);
    // A cancelled download is neither counted in errors nor logged.
    if (companion && companion->kind() == CompanionError::Kind::aborted) co_return;
    update([](LibrarySyncState& s) { ++s.errors; });
    qCCritical(lcSync).noquote() << withError(
        QStringLiteral("Downloading ") + file.path + QStringLiteral(" failed"), e);
  }
}

// Removes by equality, so equal entries go together. After cancel() has emptied the list, this
// finds nothing to remove.
void LibrarySync::removeFromSync(const LibrarySyncFile& file) {
  if (!state().filesToSync) return;
  update([&](LibrarySyncState& s) { s.filesToSync->removeAll(file); });
}

void LibrarySync::cancel() {
  for (const auto& sub : state().progressSubscriptions) {
    if (sub) sub->close();
  }
  // The lists are emptied before the requests are aborted, so that a pass resuming afterwards
  // finds no work. The phase stays canceled until that pass sets it to idle.
  update([](LibrarySyncState& s) {
    s.phase = LibrarySyncPhase::canceled;
    s.filesToSync = QList<LibrarySyncFile>();
    s.filesToDelete = QList<ListedFile>();
    s.progressSubscriptions.clear();
  });
  // Uses the pointer directly instead of client(), which would create a client only to abort
  // nothing.
  if (client_) client_->abortAll();
}

}  // namespace sorvella
