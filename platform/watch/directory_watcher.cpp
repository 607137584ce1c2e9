#include "platform/watch/directory_watcher.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sorvella::platform {

namespace {

// Everything the events need, for every folder of the tree. IN_MODIFY comes per write call and
// only marks the file; the content change is reported once, at the writer's IN_CLOSE_WRITE.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                 IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_EXCL_UNLINK | IN_ONLYDIR;
// Below the root, links are never followed, so a link cannot lead the walk in a circle.
constexpr uint32_t kSubfolderMask = kFolderMask | IN_DONT_FOLLOW;

// Reads per socket activation, so a flood of events cannot hold the UI thread for long.
constexpr int kReadsPerActivation = 16;

QString reasonFor(int error) {
  if (error == ENOSPC) {
    return QStringLiteral(
        "the system's limit of watched folders is reached (raise fs.inotify.max_user_watches)");
  }
  return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFolder(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::lstat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::lstat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString childPath(const QString& folder, const QString& name) {
  return folder == u'/' ? folder + name : folder + u'/' + name;
}

// A watched folder's path as the watcher keeps it: UTF-8, in no more room than it needs (a
// conversion leaves room for three bytes a character).
QByteArray keptPath(const QString& path) {
  QByteArray utf8 = path.toUtf8();
  utf8.squeeze();
  return utf8;
}

template <typename Text>
bool isAtOrBelow(const Text& path, const Text& folder) {
  const auto slash = typename Text::value_type('/');
  if (folder.size() == 1 && folder.front() == slash) return path.startsWith(slash);
  return path.size() >= folder.size() && path.startsWith(folder) &&
         (path.size() == folder.size() || path.at(folder.size()) == slash);
}

// Watches `top` and every folder below it (depth first, links not followed). Safe to run on any
// thread: it touches nothing but the inotify descriptor and the file system.
// At most `budget` folders are watched; the first one past it is reported and the walk ends.
template <typename Result>
Result walkTree(int fd, const QString& top, bool topFollowsLinks, bool reportEntries,
                const std::atomic<bool>* cancel, int budget, int bound) {
  Result result;
  QSet<int> seen;
  std::vector<QString> stack{top};
  bool first = true;
  while (!stack.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    const QString folder = std::move(stack.back());
    stack.pop_back();
    if (seen.size() >= budget) {
      result.failures.emplace_back(
          folder, QStringLiteral("more than %1 folders are watched below the library folder; "
                                 "this one and the rest are not")
                      .arg(bound));
      break;
    }
    const QByteArray native = QFile::encodeName(folder);
    const uint32_t mask = (first && topFollowsLinks) ? kFolderMask : kSubfolderMask;
    first = false;
    const int wd = ::inotify_add_watch(fd, native.constData(), mask);
    if (wd < 0) {
      const int error = errno;
      // Gone or replaced by a file since it was listed: its own event says so.
      if (error == ENOENT || error == ENOTDIR) continue;
      result.failures.emplace_back(folder, reasonFor(error));
      // Every further watch would fail the same way.
      if (error == ENOSPC) break;
      continue;
    }
    // The same folder again, reached through a bind mount: watch it once, under its first path.
    if (seen.contains(wd)) continue;
    seen.insert(wd);
    result.watched.emplace_back(wd, folder);

    DIR* dir = ::opendir(native.constData());
    if (!dir) {
      const int error = errno;
      if (error != ENOENT && error != ENOTDIR)
        result.failures.emplace_back(folder, reasonFor(error));
      continue;
    }
    std::vector<QString> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st {};
        isFolder =
            ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      QString child = childPath(folder, QFile::decodeName(name));
      if (reportEntries) result.found.push_back(FileSystemEvent::create(child, isFolder));
      if (isFolder) subfolders.push_back(std::move(child));
    }
    ::closedir(dir);
    // Reversed, so folders are taken from the stack in listing order.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) stack.push_back(*it);
  }
  return result;
}

QString normalizedRoot(const QString& root) {
  QString path =
      QDir::cleanPath(QDir::isAbsolutePath(root) ? root : QDir::current().absoluteFilePath(root));
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

}  // namespace

struct DirectoryWatcher::RawEvent {
  int wd;
  uint32_t mask;
  uint32_t cookie;
  QString name;
};

DirectoryWatcher::DirectoryWatcher(const QString& root, std::chrono::milliseconds tick,
                                   QObject* parent)
    : QObject(parent), root_(normalizedRoot(root)), tick_(tick) {
  qRegisterMetaType<FileSystemEvent>();
  qRegisterMetaType<QList<FileSystemEvent>>();
  tickTimer_.setInterval(tick_);
  connect(&tickTimer_, &QTimer::timeout, this, &DirectoryWatcher::onTick);
}

DirectoryWatcher::~DirectoryWatcher() {
  stop();
}

bool DirectoryWatcher::isSupported() {
  static const bool supported = [] {
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return supported;
}

int DirectoryWatcher::defaultMaxWatches() {
  static const int most = [] {
    constexpr int kMost = 100'000;
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!limit.open(QIODevice::ReadOnly)) return kMost;
    bool ok = false;
    const qint64 kernel = limit.readAll().trimmed().toLongLong(&ok);
    if (!ok || kernel <= 1) return kMost;
    return int(std::min<qint64>(kMost, kernel / 2));
  }();
  return most;
}

bool DirectoryWatcher::start() {
  if (fd_ >= 0) return true;
  error_.clear();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    error_ = QStringLiteral("cannot watch folders: ") + reasonFor(errno);
    return false;
  }
  rootWd_ = ::inotify_add_watch(fd_, QFile::encodeName(root_).constData(), kFolderMask);
  if (rootWd_ < 0) {
    error_ = QStringLiteral("cannot watch %1: %2").arg(root_, reasonFor(errno));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  wdPath_.insert(rootWd_, keptPath(root_));
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
  startFullWalk(false);
  return true;
}

void DirectoryWatcher::stop() {
  ++session_;
  ++walkGeneration_;
  if (cancelWalk_) cancelWalk_->store(true);
  // The walk uses the descriptor; it must be done before the descriptor closes.
  if (walk_.isValid()) walk_.waitForFinished();
  walk_ = {};
  cancelWalk_.reset();
  walking_ = false;
  tickTimer_.stop();
  if (notifier_) {
    // May be running its own activation right now (the root went away while reading).
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
  }
  if (fd_ >= 0) {
    // Closing an inotify descriptor waits for the kernel to retire all its watches, which can
    // take tens of milliseconds: not on this thread. Nothing reads the descriptor any more.
    const int fd = fd_;
    QThreadPool::globalInstance()->start([fd] { ::close(fd); });
  }
  fd_ = -1;
  rootWd_ = -1;
  ready_ = false;
  overflowed_ = false;
  resyncWanted_ = false;
  wdPath_.clear();
  collected_.clear();
  pendingMoves_.clear();
  suspended_.clear();
  reportedCreates_.clear();
  written_.clear();
}

void DirectoryWatcher::startFullWalk(bool resync) {
  walking_ = true;
  // Events wait in the kernel's queue until the walk's watches are known here.
  notifier_->setEnabled(false);
  cancelWalk_ = std::make_shared<std::atomic<bool>>(false);
  const quint64 generation = ++walkGeneration_;
  const int fd = fd_;
  const QString root = root_;
  auto cancel = cancelWalk_;
  // The walk hands its result back by posting to this object; stop() waits for the walk, so
  // the object outlives every post, and a post still queued when it dies is dropped with it.
  const int bound = maxWatches_;
  walk_ = QtConcurrent::run([this, fd, root, rootWd = rootWd_, cancel, generation, resync, bound] {
    WalkResult result = walkTree<WalkResult>(fd, root, true, false, cancel.get(), bound, bound);
    if (cancel->load()) return;
    FullWalk walk;
    walk.wdPath.reserve(static_cast<qsizetype>(result.watched.size()) + 1);
    for (const auto& [wd, path] : result.watched) walk.wdPath.insert(wd, keptPath(path));
    walk.wdPath.insert(rootWd, keptPath(root));
    walk.failures = std::move(result.failures);
    QMetaObject::invokeMethod(
        this,
        [this, generation, resync, walk = std::move(walk)]() mutable {
          if (generation == walkGeneration_) finishFullWalk(std::move(walk), resync);
        },
        Qt::QueuedConnection);
  });
}

void DirectoryWatcher::finishFullWalk(FullWalk walk, bool resync) {
  walking_ = false;
  walk_ = {};
  cancelWalk_.reset();

  if (resync) {
    for (auto it = wdPath_.cbegin(); it != wdPath_.cend(); ++it) {
      if (!walk.wdPath.contains(it.key())) ::inotify_rm_watch(fd_, it.key());
    }
  }
  wdPath_.swap(walk.wdPath);

  reportFailures(walk.failures);
  const bool firstWalk = !ready_;
  ready_ = true;
  notifier_->setEnabled(true);
  if (firstWalk) {
    QPointer<DirectoryWatcher> self(this);
    emit ready();
    if (!self || fd_ < 0) return;
  }
  readEvents();
}

void DirectoryWatcher::reportFailures(const std::vector<std::pair<QString, QString>>& failures) {
  // Queued, so a receiver may do anything, even delete this watcher, without pulling the state
  // out from under the event handling that found the failure.
  for (const auto& failure : failures) {
    // Named, as clang 14 (the fuzzing build) cannot capture structured bindings.
    const QString& path = failure.first;
    const QString& reason = failure.second;
    QMetaObject::invokeMethod(
        this,
        [this, session = session_, path, reason] {
          if (session == session_) emit watchFailed(path, reason);
        },
        Qt::QueuedConnection);
  }
}

void DirectoryWatcher::readEvents() {
  if (fd_ < 0 || walking_) return;
  alignas(inotify_event) char buffer[64 * 1024];
  for (int round = 0; round < kReadsPerActivation && fd_ >= 0; ++round) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length && fd_ >= 0;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // The name is padded with NULs to the record's length.
      const QString name =
          event->len ? QFile::decodeName(QByteArray(
                           event->name, static_cast<qsizetype>(::strnlen(event->name, event->len))))
                     : QString();
      handle({event->wd, event->mask, event->cookie, name});
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (fd_ >= 0 && resyncWanted_ && !walking_) {
    resyncWanted_ = false;
    startFullWalk(true);
  }
}

void DirectoryWatcher::handle(const RawEvent& raw) {
  if (raw.mask & IN_Q_OVERFLOW) {
    overflowed_ = true;
    // What the tree looks like now is unknown: settle the open moves and walk it again. Writes
    // whose start was lost are covered by the re-check that overflowed() asks for.
    resolveUnpairedMoves();
    resyncWanted_ = true;
    if (!tickTimer_.isActive()) tickTimer_.start();
    return;
  }
  const auto found = wdPath_.constFind(raw.wd);
  if (found == wdPath_.cend()) return;  // a watch already given up
  const QString folder = QString::fromUtf8(*found);

  if (raw.wd == rootWd_ && (raw.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
    loseRoot();
    return;
  }
  if (raw.mask & IN_IGNORED) {
    forget(raw.wd);
    return;
  }
  // A subfolder's events about itself: its parent reports them by name.
  if (raw.name.isEmpty()) return;
  // Inside a folder that has been moved away and not (yet) seen arriving inside the root.
  if (isSuspended(folder)) return;

  const QString path = childPath(folder, raw.name);
  const bool isFolder = raw.mask & IN_ISDIR;

  if (raw.mask & IN_CREATE) {
    if (reportedCreates_.remove(path)) return;  // already reported from the folder's listing
    collect(FileSystemEvent::create(path, isFolder));
    if (isFolder) watchNewTree(path, true);
  } else if (raw.mask & IN_DELETE) {
    reportedCreates_.remove(path);
    written_.remove(path);
    collect(FileSystemEvent::remove(path, isFolder));
  } else if (raw.mask & IN_MOVED_FROM) {
    reportedCreates_.remove(path);
    // A delete until its moved-to arrives; it becomes the move in place.
    collect(FileSystemEvent::remove(path, isFolder), raw.cookie);
    if (isFolder) suspended_.insert(path);
  } else if (raw.mask & IN_MOVED_TO) {
    const auto pending = pendingMoves_.find(raw.cookie);
    if (pending != pendingMoves_.end()) {
      Pending& from = collected_[*pending];
      const QString source = from.event.path;
      from.event = FileSystemEvent::move(source, path, isFolder);
      from.cookie = 0;
      pendingMoves_.erase(pending);
      if (isFolder) {
        suspended_.remove(source);
        renameTree(source, path);
      } else if (written_.remove(source)) {
        written_.insert(path);  // renamed while being written: the close comes under the new name
      }
    } else {
      collect(FileSystemEvent::create(path, isFolder));
      if (isFolder) watchNewTree(path, false);
    }
  } else if (raw.mask & IN_MODIFY) {
    written_.insert(path);
  } else if (raw.mask & IN_CLOSE_WRITE) {
    // Opened for writing but left as it was (some readers open files read-write): no change.
    if (written_.remove(path)) collect(FileSystemEvent::modify(path, false, true));
  } else if (raw.mask & IN_ATTRIB) {
    collect(FileSystemEvent::modify(path, isFolder, false));
  }
}

void DirectoryWatcher::collect(FileSystemEvent event, quint32 cookie) {
  if (cookie) pendingMoves_.insert(cookie, collected_.size());
  collected_.push_back({std::move(event), cookie});
  if (!tickTimer_.isActive()) tickTimer_.start();
}

void DirectoryWatcher::onTick() {
  if (fd_ < 0) return;
  // Take what the kernel holds already, so a move whose halves straddle the tick still pairs.
  readEvents();
  if (fd_ < 0) return;
  resolveUnpairedMoves();

  QList<FileSystemEvent> batch;
  batch.reserve(static_cast<qsizetype>(collected_.size()));
  for (Pending& pending : collected_) batch.push_back(std::move(pending.event));
  collected_.clear();
  reportedCreates_.clear();
  // Told only once the tree has been walked again: a re-check started then misses nothing,
  // since every later change is reported.
  const bool overflow = overflowed_ && !walking_ && !resyncWanted_;
  if (overflow) overflowed_ = false;
  if (batch.isEmpty() && !overflow) {
    if (!overflowed_) tickTimer_.stop();
    return;
  }
  QPointer<DirectoryWatcher> self(this);
  if (!batch.isEmpty()) emit eventsReady(batch);
  if (self && fd_ >= 0 && overflow) emit overflowed();
}

void DirectoryWatcher::resolveUnpairedMoves() {
  // Moved-froms whose moved-to never came left the root: they stay deletes.
  for (auto it = pendingMoves_.cbegin(); it != pendingMoves_.cend(); ++it) {
    Pending& pending = collected_[it.value()];
    pending.cookie = 0;
    if (pending.event.isDirectory) {
      suspended_.remove(pending.event.path);
      unwatchTree(pending.event.path);
    } else {
      written_.remove(pending.event.path);
    }
  }
  pendingMoves_.clear();
}

void DirectoryWatcher::watchNewTree(const QString& path, bool reportContent) {
  const int budget = std::max(0, maxWatches_ - int(wdPath_.size()));
  const WalkResult result =
      walkTree<WalkResult>(fd_, path, false, reportContent, nullptr, budget, maxWatches_);
  merge(result);
  reportFailures(result.failures);
  for (const FileSystemEvent& event : result.found) {
    if (reportedCreates_.contains(event.path)) continue;
    reportedCreates_.insert(event.path);
    collect(event);
  }
}

void DirectoryWatcher::merge(const WalkResult& result) {
  for (const auto& [wd, path] : result.watched) {
    QByteArray utf8 = keptPath(path);
    const auto known = wdPath_.find(wd);
    if (known == wdPath_.end()) {
      wdPath_.insert(wd, std::move(utf8));
      continue;
    }
    if (*known == utf8 || wd == rootWd_) continue;
    // Still there under the path it is known by: an alias (bind mount); keep the first path.
    if (sameFolder(QString::fromUtf8(*known), path)) continue;
    // Known under a name it no longer has.
    *known = std::move(utf8);
  }
}

void DirectoryWatcher::forget(int wd) {
  wdPath_.remove(wd);
}

void DirectoryWatcher::unwatchTree(const QString& path) {
  const QByteArray folder = path.toUtf8();
  std::vector<int> gone;
  for (auto it = wdPath_.cbegin(); it != wdPath_.cend(); ++it) {
    if (it.key() != rootWd_ && isAtOrBelow(it.value(), folder)) gone.push_back(it.key());
  }
  for (const int wd : gone) {
    ::inotify_rm_watch(fd_, wd);
    forget(wd);
  }
  written_.removeIf([&](const QString& file) { return isAtOrBelow(file, path); });
}

void DirectoryWatcher::renameTree(const QString& from, const QString& to) {
  const QByteArray from8 = from.toUtf8(), to8 = to.toUtf8();
  std::vector<std::pair<int, QByteArray>> renamed;
  for (auto it = wdPath_.cbegin(); it != wdPath_.cend(); ++it) {
    if (it.key() != rootWd_ && isAtOrBelow(it.value(), from8)) {
      QByteArray path = to8 + it.value().mid(from8.size());
      path.squeeze();
      renamed.emplace_back(it.key(), std::move(path));
    }
  }
  if (renamed.empty()) {
    // The folder was never watched (it came and went before its watch was set): watch it now.
    watchNewTree(to, false);
    return;
  }
  for (auto& [wd, path] : renamed) wdPath_.insert(wd, std::move(path));
  QSet<QString> written;
  for (const QString& file : std::as_const(written_)) {
    written.insert(isAtOrBelow(file, from) ? to + file.mid(from.size()) : file);
  }
  written_ = std::move(written);
}

bool DirectoryWatcher::isSuspended(const QString& folder) const {
  for (const QString& moved : suspended_) {
    if (isAtOrBelow(folder, moved)) return true;
  }
  return false;
}

void DirectoryWatcher::loseRoot() {
  resolveUnpairedMoves();
  QList<FileSystemEvent> batch;
  for (Pending& pending : collected_) batch.push_back(std::move(pending.event));
  stop();
  QMetaObject::invokeMethod(
      this,
      [this, session = session_, batch] {
        if (session != session_) return;  // started again meanwhile
        QPointer<DirectoryWatcher> self(this);
        if (!batch.isEmpty()) emit eventsReady(batch);
        if (self && session == session_) emit rootLost();
      },
      Qt::QueuedConnection);
}

}  // namespace sorvella::platform
