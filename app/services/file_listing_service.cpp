#include "services/file_listing_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "core/audio_codec.h"
#include "core/root_link.h"
#include "platform/async/completer.h"

namespace sorvella {

namespace {

// Most files per delivery to the UI thread from one folder: a huge folder still shows progress.
constexpr int kBatchFiles = 256;
// Most files sent and not yet taken by the reader before the walks wait: they list far faster
// than a scan compares, and a million files queued for the UI thread would be half a gigabyte.
constexpr qsizetype kHeldFiles = 64 * kBatchFiles;

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const QString&)>& beforeOpenFolder() {
  static std::function<void(const QString&)> hook;
  return hook;
}

void runBeforeOpenHook(const QString& folder) {
  std::function<void(const QString&)> hook;
  {
    std::lock_guard lock(hookMutex());
    hook = beforeOpenFolder();
  }
  if (hook) hook(folder);
}

QString withoutTrailingSeparators(QString path) {
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

// The name as text; none when its bytes are not valid UTF-8.
std::optional<QString> decodedName(const char* name) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(name, qsizetype(std::strlen(name))));
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString errnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

struct FileListing::Channel {
  std::deque<ListingBatch> ready;  // UI thread only, like everything here but `stop`
  int walking = 0;
  std::optional<platform::Completer<void>> wake;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

  // Files sent by the walks and not yet taken, whichever thread looks.
  std::mutex heldMutex;
  std::condition_variable room;
  qsizetype held = 0;

  // A walk's thread: `files` more are on their way to the reader.
  void sent(qsizetype files) {
    std::lock_guard lock(heldMutex);
    held += files;
  }
  // The reader took `files` (or stopped wanting any).
  void took(qsizetype files) {
    {
      std::lock_guard lock(heldMutex);
      held -= files;
    }
    room.notify_all();
  }
  void stopped() {
    stop->store(true);
    {
      std::lock_guard lock(heldMutex);  // a walk about to wait sees the stop
    }
    room.notify_all();
  }
  // A walk's thread, holding no lock of its walk: waits while the reader is behind.
  void waitForRoom() {
    std::unique_lock lock(heldMutex);
    room.wait(lock, [&] { return held < kHeldFiles || stop->load(); });
  }

  void deliver(ListingBatch batch) {
    ready.push_back(std::move(batch));
    wakeReader();
  }
  void walkEnded() {
    --walking;
    wakeReader();
  }
  void wakeReader() {
    if (!wake) return;
    auto w = std::move(*wake);
    wake.reset();
    w.complete();
  }
};

namespace {

using Channel = FileListing::Channel;

// Folders of one root are listed side by side on this pool, so a library of many small album
// folders is not listed one folder's system calls after the other. Its own pool: the walks must
// not queue behind (or hold up) the work the rest of the program hands to the global one.
constexpr int kListingThreads = 4;

QThreadPool& listingPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();  // outlives any walk still running at exit
    p->setMaxThreadCount(std::max(1, std::min(kListingThreads, QThread::idealThreadCount())));
    return p;
  }();
  return *pool;
}

// What listing one folder found: its accepted files and failures in the order the folder lists
// them, and its subfolders in that order.
struct FolderContent {
  QList<ListedFile> files;
  QList<ListingFailure> failures;
  std::vector<QString> subfolders;
};

// Lists one folder (never entering a subfolder).
FolderContent listFolder(const QString& folder, bool isRoot, MediaLocation location,
                         bool includeImages) {
  FolderContent out;
  const auto fail = [&](const QString& path, int error) {
    out.failures.append(ListingFailure{path, errnoText(error)});
  };
  // A file that vanished since its folder was read is simply gone. Any other failure (a folder
  // that may be listed but not entered, say) leaves the folder's files unknown: the folder is
  // told as a failure, once, so nothing stored below it is taken for deleted.
  bool folderFailed = false;
  const auto statusFailed = [&](int error) {
    if (error == ENOENT || folderFailed) return;
    folderFailed = true;
    fail(folder, error);
  };
  // A name that is not valid UTF-8 cannot be stored or opened again by its path: it is told as
  // a failure under its path, with replacement characters where the bytes were.
  const auto badName = [&](const QString& path) {
    out.failures.append(ListingFailure{path, QStringLiteral("The name is not valid UTF-8")});
  };

  runBeforeOpenHook(folder);
  const QByteArray local = QFile::encodeName(folder);
  // Below the root a link is never followed, not even one swapped in for a folder since its
  // parent was read.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
  const int fd = ::open(local.constData(), flags);
  if (fd < 0) {
    fail(folder, errno);
    return out;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    fail(folder, error);
    return out;
  }
  const QString prefix = folder == u"/" ? folder : folder + u'/';
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) fail(folder, errno);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = entry->d_type;
    struct stat status {};
    bool haveStatus = false;
    if (type == DT_UNKNOWN) {
      if (::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        statusFailed(errno);
        continue;
      }
      haveStatus = true;
      type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
    }
    const std::optional<QString> decoded = decodedName(name);
    if (type == DT_DIR) {
      const QString path = prefix + (decoded ? *decoded : QFile::decodeName(name));
      if (!decoded) {
        badName(path);
        continue;
      }
      // Nothing below a ".Trash" folder is ever listed: no need to walk it.
      if (!path.contains(QLatin1String(".Trash"))) out.subfolders.push_back(path);
      continue;
    }
    if (type != DT_REG) continue;
    const QString fileName = (decoded ? *decoded : QFile::decodeName(name));
    if (!FileListingService::acceptsName(fileName, includeImages)) continue;
    const QString path = prefix + fileName;
    if (path.contains(QLatin1String(".Trash"))) continue;
    if (!decoded) {
      badName(path);
      continue;
    }
    if (!haveStatus && ::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      statusFailed(errno);
      continue;
    }
    if (!S_ISREG(status.st_mode)) continue;
    ListedFile listed;
    listed.file = path;
    listed.media = LocatedMedia{location, path};
    // In UTC: a local date-time would cost a time-zone lookup per file, and only the instant
    // is ever compared.
    listed.modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
    listed.size = status.st_size;
    out.files.append(std::move(listed));
  }
  ::closedir(dir);
  return out;
}

// Walks one root: its folders are listed on the listing pool in any order and by several
// threads at once, and what they hold goes to the UI thread depth first, as one thread walking
// the tree would deliver it: a folder's files in the order the folder lists them, then each of
// its subfolders in that order, with everything below it. A folder listed early waits until
// every folder before it in that order has gone out.
class Walk : public std::enable_shared_from_this<Walk> {
 public:
  Walk(ListingRoot root, bool includeImages, std::shared_ptr<Channel> channel)
      : root_(std::move(root)),
        includeImages_(includeImages),
        channel_(std::move(channel)),
        stop_(channel_->stop) {}

  void start() {
    std::lock_guard lock(mutex_);
    if (root_.directory.contains(QLatin1String(".Trash"))) {
      post([](Channel& c) { c.walkEnded(); });
      return;
    }
    auto top = std::make_unique<Folder>();
    top->path = root_.directory;
    top->isRoot = true;
    cursor_.push_back({top.get(), -1});
    todo_.push_back(top.get());
    top_ = std::move(top);
    startWorkers();
  }

 private:
  struct Folder {
    QString path;
    bool isRoot = false;
    bool listed = false;
    FolderContent content;
    std::vector<std::unique_ptr<Folder>> children;  // in the order the folder lists them
  };

  // Posting happens with the walk's lock held, so batches reach the UI thread in the order
  // they were made, whichever thread made them.
  template <typename F>
  void post(F fn) {
    // The application object outlives every walk; the channel travels with the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [channel = channel_, fn = std::move(fn)]() mutable { fn(*channel); }, Qt::QueuedConnection);
  }

  void flush() {
    if (pending_.files.isEmpty() && pending_.failures.isEmpty()) return;
    channel_->sent(pending_.files.size());
    post([batch = std::move(pending_)](Channel& c) mutable { c.deliver(std::move(batch)); });
    pending_ = ListingBatch{};
  }

  // Needs the lock. Starts pool threads for the folders waiting to be listed, up to the pool's
  // size for this walk.
  void startWorkers() {
    const int wanted = std::min<int>(int(todo_.size()), listingPool().maxThreadCount() - workers_);
    for (int i = 0; i < wanted; ++i) {
      ++workers_;
      listingPool().start([self = shared_from_this()] { self->work(); });
    }
  }

  void work() {
    for (;;) {
      channel_->waitForRoom();
      Folder* folder = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (todo_.empty() || stop_->load(std::memory_order_relaxed)) {
          --workers_;
          if (workers_ == 0) end();
          return;
        }
        // The folder that comes first in delivery order: the walk stays close to the cursor.
        folder = todo_.back();
        todo_.pop_back();
      }
      FolderContent content =
          listFolder(folder->path, folder->isRoot, root_.location, includeImages_);
      std::lock_guard lock(mutex_);
      for (QString& path : content.subfolders) {
        auto child = std::make_unique<Folder>();
        child->path = std::move(path);
        folder->children.push_back(std::move(child));
      }
      content.subfolders.clear();
      for (auto it = folder->children.rbegin(); it != folder->children.rend(); ++it)
        todo_.push_back(it->get());
      folder->content = std::move(content);
      folder->listed = true;
      deliverReady();
      startWorkers();
    }
  }

  // Needs the lock. Sends, in depth-first order, everything listed that no unlisted folder
  // comes before.
  void deliverReady() {
    while (!cursor_.empty()) {
      auto& [folder, nextChild] = cursor_.back();
      if (!folder->listed) break;
      if (nextChild < 0) {
        for (ListedFile& file : folder->content.files) {
          pending_.files.append(std::move(file));
          if (pending_.files.size() >= kBatchFiles) flush();
        }
        pending_.failures.append(std::move(folder->content.failures));
        folder->content = FolderContent{};
        nextChild = 0;
      }
      if (nextChild < qsizetype(folder->children.size())) {
        Folder* child = folder->children[size_t(nextChild++)].get();
        cursor_.push_back({child, -1});
        continue;
      }
      folder->children.clear();  // all delivered
      cursor_.pop_back();
    }
    flush();
  }

  // Needs the lock; called once, when the last worker stops: every folder is listed (or the
  // walk was stopped).
  void end() {
    flush();
    post([](Channel& c) { c.walkEnded(); });
  }

  ListingRoot root_;
  bool includeImages_;
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<std::atomic<bool>> stop_;

  std::mutex mutex_;  // guards everything below
  std::unique_ptr<Folder> top_;
  std::vector<Folder*> todo_;  // to be listed; the next in delivery order last
  struct Position {
    Folder* folder;
    qsizetype nextChild;  // -1: the folder's own files have not gone out yet
  };
  std::vector<Position> cursor_;  // the delivery's path from the root down
  int workers_ = 0;
  ListingBatch pending_;
};

}  // namespace

// ------------------------------------------------------------------------------- FileListing

FileListing::FileListing() = default;
FileListing::~FileListing() {
  cancel();
}
FileListing::FileListing(FileListing&&) noexcept = default;
FileListing& FileListing::operator=(FileListing&& o) noexcept {
  if (this != &o) {
    cancel();
    channel_ = std::move(o.channel_);
  }
  return *this;
}

void FileListing::cancel() {
  if (channel_) channel_->stopped();
}

QCoro::Task<std::optional<ListingBatch>> FileListing::next() {
  const std::shared_ptr<Channel> channel = channel_;
  if (!channel) co_return std::nullopt;
  for (;;) {
    if (!channel->ready.empty()) {
      ListingBatch batch = std::move(channel->ready.front());
      channel->ready.pop_front();
      channel->took(batch.files.size());
      co_return batch;
    }
    if (channel->walking == 0) co_return std::nullopt;
    channel->wake.emplace();
    const auto woken = channel->wake->future();
    co_await woken;
  }
}

QCoro::Task<ListingBatch> FileListing::collect() {
  ListingBatch all;
  for (;;) {
    auto batch = co_await next();
    if (!batch) break;
    all.files.append(batch->files);
    all.failures.append(batch->failures);
  }
  co_return all;
}

// ------------------------------------------------------------------------ FileListingService

bool FileListingService::acceptsName(const QString& name, bool includeImages) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QStringView extension = QStringView(name).mid(dot);
  for (const AudioCodec codec : audio_codecs::supportedFileTypes()) {
    if (extension == extensionOf(codec)) return true;
  }
  if (includeImages) {
    return extension == u".jpg" || extension == u".jpeg" || extension == u".png";
  }
  return false;
}

bool FileListingService::acceptsAudioFile(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return acceptsName(path.mid(slash + 1), false) && !path.contains(QLatin1String(".Trash"));
}

FileListing FileListingService::listFiles(QList<ListingRoot> roots, bool includeImages) {
  FileListing listing;
  listing.channel_ = std::make_shared<Channel>();
  ListingBatch missing;
  for (ListingRoot& root : roots) {
    root.directory = withoutTrailingSeparators(root.directory);
    if (!QFileInfo(root.directory).isDir()) {
      missing.failures.append(
          ListingFailure{root.directory, QStringLiteral("The folder does not exist")});
      continue;
    }
    if (const std::optional<QString> refused = refusedRootLink(root.directory)) {
      missing.failures.append(ListingFailure{root.directory, *refused});
      continue;
    }
    ++listing.channel_->walking;
    std::make_shared<Walk>(std::move(root), includeImages, listing.channel_)->start();
  }
  if (!missing.failures.isEmpty()) listing.channel_->deliver(std::move(missing));
  return listing;
}

FileListing FileListingService::listFilesForLibraryLocations(const QStringList& libraryLocations,
                                                             bool includeImages) {
  QList<ListingRoot> roots;
  roots.reserve(libraryLocations.size());
  for (const QString& path : libraryLocations) {
    roots.append(ListingRoot{path, MediaLocation::external});
  }
  return listFiles(std::move(roots), includeImages);
}

namespace listing_testing {
void setBeforeOpenFolder(std::function<void(const QString& folder)> hook) {
  std::lock_guard lock(hookMutex());
  beforeOpenFolder() = std::move(hook);
}
}  // namespace listing_testing

}  // namespace sorvella
