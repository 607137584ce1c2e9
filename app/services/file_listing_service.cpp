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
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "core/audio_codec.h"
#include "platform/async/completer.h"

namespace sorvella {

namespace {

// Most files per delivery to the UI thread from one folder: a huge folder still shows progress.
constexpr int kBatchFiles = 256;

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

// Walks one root on a pool thread and posts what it finds to the UI thread.
class Walker {
 public:
  Walker(ListingRoot root, bool includeImages, std::shared_ptr<Channel> channel)
      : root_(std::move(root)),
        includeImages_(includeImages),
        channel_(std::move(channel)),
        stop_(channel_->stop) {}

  void run() {
    if (!root_.directory.contains(QLatin1String(".Trash"))) walk();
    flush();
    post([](Channel& c) { c.walkEnded(); });
  }

 private:
  template <typename F>
  void post(F fn) {
    // The application object outlives every walk; the channel travels with the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [channel = channel_, fn = std::move(fn)]() mutable { fn(*channel); }, Qt::QueuedConnection);
  }

  void flush() {
    if (pending_.files.isEmpty() && pending_.failures.isEmpty()) return;
    post([batch = std::move(pending_)](Channel& c) mutable { c.deliver(std::move(batch)); });
    pending_ = ListingBatch{};
  }

  void fail(const QString& folder, int error) {
    pending_.failures.append(ListingFailure{folder, errnoText(error)});
  }

  // A file that vanished since its folder was read is simply gone. Any other failure (a folder
  // that may be listed but not entered, say) leaves the folder's files unknown: the folder is
  // told as a failure, once, so nothing stored below it is taken for deleted.
  void statusFailed(const QString& folder, int error, bool& told) {
    if (error == ENOENT || told) return;
    told = true;
    fail(folder, error);
  }

  // A name that is not valid UTF-8 cannot be stored or opened again by its path: it is told
  // as a failure under its path, with replacement characters where the bytes were.
  void badName(const QString& path) {
    pending_.failures.append(ListingFailure{path, QStringLiteral("The name is not valid UTF-8")});
  }

  // Depth first: a folder's files in the order the folder lists them, then its subfolders.
  void walk() {
    std::vector<QString> folders{root_.directory};
    bool isRoot = true;
    while (!folders.empty()) {
      if (stop_->load(std::memory_order_relaxed)) return;
      const QString folder = std::move(folders.back());
      folders.pop_back();
      runBeforeOpenHook(folder);
      const QByteArray local = QFile::encodeName(folder);
      // Below the root a link is never followed, not even one swapped in for a folder since
      // its parent was read.
      const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
      isRoot = false;
      const int fd = ::open(local.constData(), flags);
      if (fd < 0) {
        fail(folder, errno);
        continue;
      }
      DIR* dir = ::fdopendir(fd);
      if (!dir) {
        const int error = errno;
        ::close(fd);
        fail(folder, error);
        continue;
      }
      std::vector<QString> subfolders;
      bool folderFailed = false;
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
            statusFailed(folder, errno, folderFailed);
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
          if (!path.contains(QLatin1String(".Trash"))) subfolders.push_back(path);
          continue;
        }
        if (type != DT_REG) continue;
        const QString fileName = (decoded ? *decoded : QFile::decodeName(name));
        if (!FileListingService::acceptsName(fileName, includeImages_)) continue;
        const QString path = prefix + fileName;
        if (path.contains(QLatin1String(".Trash"))) continue;
        if (!decoded) {
          badName(path);
          continue;
        }
        if (!haveStatus && ::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
          statusFailed(folder, errno, folderFailed);
          continue;
        }
        if (!S_ISREG(status.st_mode)) continue;
        ListedFile listed;
        listed.file = path;
        listed.media = LocatedMedia{root_.location, path};
        listed.modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
        listed.size = status.st_size;
        pending_.files.append(std::move(listed));
        if (pending_.files.size() >= kBatchFiles) flush();
      }
      ::closedir(dir);
      // Each folder's files go out when it is done, so nothing waits behind a slow folder.
      flush();
      for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
        folders.push_back(std::move(*it));
    }
  }

  ListingRoot root_;
  bool includeImages_;
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<std::atomic<bool>> stop_;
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
  if (channel_) channel_->stop->store(true);
}

QCoro::Task<std::optional<ListingBatch>> FileListing::next() {
  const std::shared_ptr<Channel> channel = channel_;
  if (!channel) co_return std::nullopt;
  for (;;) {
    if (!channel->ready.empty()) {
      ListingBatch batch = std::move(channel->ready.front());
      channel->ready.pop_front();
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
    ++listing.channel_->walking;
    QThreadPool::globalInstance()->start(
        [walker = std::make_shared<Walker>(std::move(root), includeImages, listing.channel_)] {
          walker->run();
        });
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
