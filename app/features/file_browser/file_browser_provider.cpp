/*
 * Lists folders, matches their files to catalogue tracks, and plays or deletes what the user
 * picks. The disk and matching work is written as plain blocking functions, which the notifier
 * sends to a pool thread through onWorker and awaits. The notifier's state is the raw listing plus
 * a filter, and the filter is applied only when filteredFiles is asked. A loaded catalogue
 * triggers a new listing. Since a notifier can be gone before its work ends, the coroutines keep
 * the container in a local or check a weak pointer before they touch members again.
 */
#include "features/file_browser/file_browser_provider.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

#include <qcoro/qcorofuture.h>

#include "core/audio_codec.h"
#include "core/file_extension.h"
#include "core/paths.h"
#include "platform/channels/crash_reports.h"
#include "providers/library_locations.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/scanning.h"
#include "providers/tracks.h"

namespace sorvella {

namespace fs = std::filesystem;

QString FileBrowserEntry::baseName() const {
  return QFileInfo(path).fileName();
}

QString FileBrowserEntry::toString() const {
  return QStringLiteral("FileBrowserEntry(") + (isFolder ? "folder " : "file ") + path + u')';
}

QList<FileBrowserEntry> FileBrowserState::filteredFiles() const {
  if (filter.isEmpty()) return files;
  // Only the base name is compared, so the folder's own name never matches: "LIVE" keeps
  // "/m/Alive.mp3" but not "/live/a.mp3".
  const QString needle = filter.toLower();
  QList<FileBrowserEntry> kept;
  for (const FileBrowserEntry& e : files) {
    if (e.baseName().toLower().contains(needle)) kept.append(e);
  }
  return kept;
}

bool FileBrowserState::pathIsRoot() const {
  try {
    // mediaRootPath can throw PathsError; a root that is not known counts as "not the root".
    return path == Paths::mediaRootPath();
  } catch (const PathsError&) {
    return false;
  }
}

QString FileBrowserState::toString() const {
  return QStringLiteral("FileBrowserState(path: %1, filter: %2, files: %3)")
      .arg(path, filter)
      .arg(files.size());
}

namespace file_browser {

namespace {

// encodeName and decodeName are a pair: a path listed through fromNative must go back through
// nativePath to reach the same file.
fs::path nativePath(const QString& path) {
  return fs::path(QFile::encodeName(path).toStdString());
}
QString fromNative(const fs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Runs `work` on a pool thread; its exception comes back as a runtime_error with its text.
template <typename T, typename F>
QCoro::Task<T> onWorker(F work) {
  using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
  // A member cannot be void, so a void task carries a bool in its place. Value must be
  // default-constructible, because a failed task still returns one.
  struct Outcome {
    Value value{};
    std::optional<std::string> error;
  };
  QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() -> Outcome {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        return {true, std::nullopt};
      } else {
        return {work(), std::nullopt};
      }
    } catch (const std::exception& e) {
      return {Value{}, std::string(e.what())};
    }
  });
  Outcome outcome = co_await running;
  // The exception's type is lost on the way: a filesystem_error arrives as a plain runtime_error,
  // so callers can rely on the text alone.
  if (outcome.error) throw std::runtime_error(*outcome.error);
  if constexpr (!std::is_void_v<T>) co_return std::move(outcome.value);
}

}  // namespace

QList<FileBrowserEntry> listFiles(const QString& folder) {
  QList<FileBrowserEntry> out;
  // This constructor throws when the folder cannot be opened; the error_code below covers only the
  // type test of a single entry, which then counts as no folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(nativePath(folder))) {
    std::error_code error;
    const bool isFolder = entry.is_directory(error);  // a link to a folder opens like one
    const QString path = fromNative(entry.path());
    if (isFolder || audio_codecs::isSupportedFile(path) || isImage(QFileInfo(path)))
      out.append({path, isFolder});
  }
  // Directory iteration has no defined order. The comparison is case-sensitive, so "/m/B.mp3"
  // comes before "/m/a.mp3".
  std::sort(out.begin(), out.end(),
            [](const FileBrowserEntry& a, const FileBrowserEntry& b) { return a.path < b.path; });
  return out;
}

QStringList listFilesBelow(const QString& folder) {
  QStringList out;
  // Without follow_directory_symlink, links to folders are not entered.
  fs::recursive_directory_iterator it(nativePath(folder),
                                      fs::directory_options::skip_permission_denied);
  for (const fs::directory_entry& entry : it) {
    std::error_code error;
    // The link test has to be there as well, because is_regular_file looks through a link and
    // would accept one that points at a file.
    if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
    out.append(fromNative(entry.path()));
  }
  return out;
}

namespace {

using PathIndex = QHash<QString, qsizetype>;

// The position of each stored path's first track in the catalogue's order. Made once per loaded
// catalogue (the mapping of every folder of it shares it) on whichever worker first asks.
std::shared_ptr<const PathIndex> pathIndexOf(const TrackMap& tracks) {
  static std::mutex mutex;
  static std::weak_ptr<const void> cachedFor;
  static std::shared_ptr<const PathIndex> cached;
  // The lock is held while the index is built, so a second worker asking meanwhile waits and then
  // finds it ready.
  std::lock_guard lock(mutex);
  const std::shared_ptr<const void> block = tracks.block();
  // Neither pointer ordering before the other means both share one owner, that is, the same
  // catalogue block. An empty block would also match an empty cachedFor; expired() rules that out.
  if (cached && !cachedFor.owner_before(block) && !block.owner_before(cachedFor) &&
      !cachedFor.expired())
    return cached;
  auto index = std::make_shared<PathIndex>();
  index->reserve(tracks.size());
  for (qsizetype i = 0; i < tracks.size(); ++i) {
    const QString& path = tracks.at(i).path;
    // The first position wins: with one path at positions 3 and 9 the index holds 3.
    if (!index->contains(path)) index->insert(path, i);
  }
  cached = index;
  // Held weakly, so the cache does not keep an old catalogue in memory.
  cachedFor = block;
  return cached;
}

}  // namespace

std::vector<Track> mapFilesToTracks(const QStringList& paths, const TrackMap& tracks) {
  std::vector<Track> found;
  if (paths.isEmpty() || tracks.isEmpty()) return found;
  const std::shared_ptr<const PathIndex> index = pathIndexOf(tracks);
  std::vector<qsizetype> positions;
  for (const QString& path : paths) {
    // The index is keyed by stored paths, so each disk path is converted to that form before the
    // lookup.
    const QString stored = Paths::relativePath(MediaLocation::external, path);
    const auto it = index->constFind(stored);
    // A track patched since the index was made keeps its position; its path is checked.
    if (it != index->constEnd() && tracks.at(*it).path == stored) positions.push_back(*it);
  }
  // Sorting positions avoids moving whole tracks about. The result follows the stored paths,
  // whatever order the input had.
  std::stable_sort(positions.begin(), positions.end(),
                   [&](qsizetype a, qsizetype b) { return tracks.at(a).path < tracks.at(b).path; });
  found.reserve(positions.size());
  for (qsizetype p : positions) found.push_back(tracks.at(p));
  return found;
}

void removeEntity(const QString& path) {
  // remove_all takes a link itself, never what it points at, at the top and below.
  fs::remove_all(nativePath(path));
}

QCoro::Task<QStringList> buildRoots(platform::Ref& ref) {
  auto locations = ref.watchFuture(libraryLocationsProvider);
  const QList<LibraryLocation> rows = co_await std::move(locations);
  QStringList roots;
  for (const LibraryLocation& row : rows) roots.append(row.path);
  co_return roots;
}

}  // namespace file_browser

namespace file_browser_provider {

namespace {

// Not a coroutine itself: `folder` ends when this returns, so the lambda has to own a copy.
QCoro::Task<QList<FileBrowserEntry>> listOnWorker(QString folder) {
  return file_browser::onWorker<QList<FileBrowserEntry>>(
      [folder] { return file_browser::listFiles(folder); });
}

QCoro::Task<std::vector<Track>> mapOnWorker(QStringList paths, TrackMap tracks) {
  return file_browser::onWorker<std::vector<Track>>(
      [paths = std::move(paths), tracks = std::move(tracks)] {
        return file_browser::mapFilesToTracks(paths, tracks);
      });
}

// Hands the tracks to the play queue, from the first one, without waiting.
void play(platform::ProviderContainer& container, std::vector<Track> tracks) {
  // With nothing to play the present queue is left as it is.
  if (tracks.empty()) return;
  auto& queue = container.notifier(appStateProvider);
  platform::runDetached(queue.setTracks(std::move(tracks)), QStringLiteral("File browser play"));
}

}  // namespace

FileBrowserNotifier::FileBrowserNotifier(QString folder) : folder_(std::move(folder)) {}
FileBrowserNotifier::~FileBrowserNotifier() = default;

QCoro::Task<FileBrowserState> FileBrowserNotifier::build(platform::Ref& ref) {
  // Kept for the commands, which return without doing anything until build has run.
  container_ = &ref.container();
  const std::weak_ptr<int> alive = alive_;
  ref.listen(tracksProvider,
             [this, alive](const auto&, const platform::AsyncValue<TracksState>& next) {
               // The weak pointer is tested first, since relist uses `this`. Loading and failed
               // catalogues are passed over, so only a finished one causes a listing.
               if (alive.expired() || !next.hasValue() || next.isLoading()) return;
               platform::runDetached(relist(), QStringLiteral("File browser listing"));
             });
  auto listing = listOnWorker(folder_);
  QList<FileBrowserEntry> files = co_await std::move(listing);
  co_return FileBrowserState{std::move(files), QString(), folder_};
}

QCoro::Task<void> FileBrowserNotifier::relist() {
  const std::weak_ptr<int> alive = alive_;
  auto listing = listOnWorker(folder_);
  QList<FileBrowserEntry> files = co_await std::move(listing);
  // Order matters: state() belongs to this object and may be read only once alive is confirmed.
  // The state is copied after the wait, so a filter typed during the listing survives.
  if (alive.expired() || !state().hasValue()) co_return;
  FileBrowserState next = *state().value();
  next.files = std::move(files);
  setData(std::move(next));
}

void FileBrowserNotifier::updateFilter(const QString& text) {
  // Before the first listing has arrived there is no state to hold the text, and it is dropped.
  if (!state().hasValue()) return;
  FileBrowserState next = *state().value();
  next.filter = text;
  setData(std::move(next));
}

QCoro::Task<void> FileBrowserNotifier::playEntity(FileBrowserEntry entity, bool shuffle) {
  if (entity.isFolder) {
    auto playing = playDirectory(entity.path, shuffle);
    co_await std::move(playing);
  } else {
    auto playing = playFromFile(entity.path);
    co_await std::move(playing);
  }
}

QCoro::Task<void> FileBrowserNotifier::playDirectory(QString folder, bool shuffle) {
  // From here on only locals and parameters are used, so playback still starts if the notifier
  // goes away during a wait.
  platform::ProviderContainer* container = container_;
  if (!container) co_return;
  auto listing = file_browser::onWorker<QStringList>(
      [folder] { return file_browser::listFilesBelow(folder); });
  QStringList files = co_await std::move(listing);
  auto loaded = container->readFuture(tracksProvider);
  const TracksState catalogue = co_await std::move(loaded);
  auto mapping = mapOnWorker(std::move(files), catalogue.tracksById);
  std::vector<Track> tracks = co_await std::move(mapping);
  // Shuffling comes before the cut, so with 250 tracks the 100 kept are drawn from all of them;
  // the other way round they would always be the first 100 by path.
  if (shuffle) {
    std::mt19937 generator{std::random_device{}()};
    std::shuffle(tracks.begin(), tracks.end(), generator);
  }
  if (tracks.size() > size_t(kFolderPlayLimit)) tracks.resize(kFolderPlayLimit);
  play(*container, std::move(tracks));
}

QCoro::Task<void> FileBrowserNotifier::playFromFile(QString file) {
  platform::ProviderContainer* container = container_;
  if (!container) co_return;
  // The only use of this object, made before the first wait. It gives the listing with its filter,
  // or waits for it.
  auto current = future();
  const FileBrowserState shown = co_await std::move(current);
  const QList<FileBrowserEntry> entries = shown.filteredFiles();
  const auto from = std::find_if(entries.begin(), entries.end(),
                                 [&](const FileBrowserEntry& e) { return e.path == file; });
  // A file that the filter hides, or that has left the listing, plays nothing.
  if (from == entries.end()) co_return;
  QStringList files;
  for (auto it = from; it != entries.end(); ++it) {
    // Started at "a.mp3" in a.mp3, b.jpg, c.mp3, this collects a.mp3 and c.mp3.
    if (!it->isFolder && audio_codecs::isSupportedFile(it->path)) files.append(it->path);
  }
  auto loaded = container->readFuture(tracksProvider);
  const TracksState catalogue = co_await std::move(loaded);
  auto mapping = mapOnWorker(std::move(files), catalogue.tracksById);
  std::vector<Track> tracks = co_await std::move(mapping);
  play(*container, std::move(tracks));
}

QCoro::Task<void> FileBrowserNotifier::deleteEntity(FileBrowserEntry entity) {
  platform::ProviderContainer* container = container_;
  if (!container) co_return;
  const std::weak_ptr<int> alive = alive_;
  auto removing =
      file_browser::onWorker<void>([path = entity.path] { file_browser::removeEntity(path); });
  // A failed removal throws here, so neither the new listing nor the scan follows.
  co_await std::move(removing);
  if (!alive.expired()) {
    auto listing = relist();
    co_await std::move(listing);
  }
  // Outside the check on purpose: the catalogue needs the scan even when the folder's page has
  // closed.
  platform::runDetached(container->notifier(scanningProvider).scanAllFiles(),
                        QStringLiteral("Scan after a file browser delete"));
}

}  // namespace file_browser_provider
}  // namespace sorvella
