#include "features/root/file_watch_shell.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include "core/log.h"
#include "core/root_link.h"
#include "features/root/startup_sequence.h"
#include "platform/async/gate.h"
#include "platform/channels/crash_reports.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/memory/freed_memory.h"
#include "platform/reactive/qml_container.h"
#include "providers/library_locations.h"
#include "providers/scanning.h"
#include "providers/watch_problems.h"

namespace sorvella {

namespace {
platform::Gate& gate() {
  static platform::Gate scanGate;
  return scanGate;
}

// Which folder a path names now, links followed as the watch follows the root's own link.
std::optional<std::pair<quint64, quint64>> identityOf(const QString& folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  return std::pair<quint64, quint64>{quint64(st.st_dev), quint64(st.st_ino)};
}

const QString kGone = QStringLiteral(
    "the folder went away (deleted, moved or unmounted); it is watched again once it is back");
const QString kMissing =
    QStringLiteral("the folder does not exist; it is watched once it is there");

}  // namespace

StartupScanGate* StartupScanGate::create(QQmlEngine*, QJSEngine*) {
  static StartupScanGate* instance = new StartupScanGate();
  QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
  return instance;
}

void StartupScanGate::hold() {
  gate().hold();
}

void StartupScanGate::release() {
  gate().release();
}

bool StartupScanGate::isOpen() {
  return gate().isOpen();
}

platform::SharedFuture<void> StartupScanGate::opened() {
  return gate().opened();
}

bool StartupScanGate::delay() {
  return gate().delay();
}

void StartupScanGate::resume() {
  gate().resume();
}

void StartupScanGate::releaseAfterNextFrame(QObject* window) {
  auto* quick = qobject_cast<QQuickWindow*>(window);
  if (!quick) {
    resume();
    return;
  }
  // The swap is signalled on the render thread; the gate is opened on this one. The first swap
  // may end a frame that was on its way before the call, with what was there before: the frame
  // asked for after that one holds what the call follows.
  auto connection = std::make_shared<QMetaObject::Connection>();
  auto swaps = std::make_shared<int>(0);
  QPointer<QQuickWindow> target(quick);
  *connection = connect(
      quick, &QQuickWindow::frameSwapped, this,
      [this, connection, swaps, target] {
        if (++*swaps == 1 && target) {
          target->update();
          return;
        }
        disconnect(*connection);
        resume();
      },
      Qt::QueuedConnection);
  quick->update();
}

FileWatchShellState::FileWatchShellState(QObject* parent, platform::ProviderContainer* container,
                                         std::chrono::milliseconds tick,
                                         std::chrono::milliseconds rewatchEvery)
    : QObject(parent), container_(platform::containerForQml(container)), tick_(tick) {
  rewatchTimer_.setInterval(rewatchEvery);
  connect(&rewatchTimer_, &QTimer::timeout, this, &FileWatchShellState::lookAgain);
  if (!container_) return;
  // Made with the application while the catalogue loads: the watchers (whose changes write to
  // the catalogue) and the start-up scan wait until start-up is done.
  QPointer<FileWatchShellState> self(this);
  platform::runDetached(
      [](QPointer<FileWatchShellState> shell) -> QCoro::Task<void> {
        const auto started = StartupDoneGate::opened();
        co_await started;
        if (shell) shell->start();
      }(self),
      QStringLiteral("Starting the file-watch shell"));
}

void FileWatchShellState::start() {
  // A list that a page made meanwhile has loaded is followed at once; one still loading, once
  // it is in.
  subscription_ = container_->listen(
      libraryLocationsProvider,
      [this](const auto&, const platform::AsyncValue<QList<LibraryLocation>>& next) {
        follow(next);
      },
      true);
}

FileWatchShellState::~FileWatchShellState() = default;

QStringList FileWatchShellState::watchedFolders() const {
  QStringList folders;
  for (const Root& root : roots_)
    if (root.watcher) folders << root.folder;
  return folders;
}

std::vector<const platform::DirectoryWatcher*> FileWatchShellState::watchers() const {
  std::vector<const platform::DirectoryWatcher*> out;
  for (const Root& root : roots_)
    if (root.watcher) out.push_back(root.watcher.get());
  return out;
}

void FileWatchShellState::follow(const platform::AsyncValue<QList<LibraryLocation>>& value) {
  if (value.isLoading()) return;
  roots_.clear();
  rewatchTimer_.stop();
  // Every watcher is new: what the old ones found is found again.
  container_->notifier(watchProblemsProvider).keepRoots({});
  // A failing query keeps the rows it had before.
  if (platform::DirectoryWatcher::isSupported() && value.hasValue()) {
    for (const LibraryLocation& location : *value.value()) {
      QString folder = location.path;
      while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
      roots_.push_back({folder, nullptr, std::nullopt});
      if (!watch(roots_.back()) && !QFileInfo(folder).isDir())
        container_->notifier(watchProblemsProvider).report({folder, folder, kMissing});
    }
    if (!roots_.empty()) rewatchTimer_.start();
  }
  emit watchersChanged();
  if (!startupScanStarted_) {
    startupScanStarted_ = true;
    startupScan();
  }
}

bool FileWatchShellState::watch(Root& root) {
  const QString folder = root.folder;
  // Tried on this folder as it is now, whatever comes of it: tried again once it changes.
  root.identity = identityOf(folder);
  if (!root.identity) return false;
  if (const std::optional<QString> refused = refusedRootLink(folder)) {
    container_->notifier(watchProblemsProvider).report({folder, folder, *refused});
    return false;
  }
  auto watcher = std::make_unique<platform::DirectoryWatcher>(folder, tick_);
  watcher->setMaxWatches(maxWatches_);
  platform::ProviderContainer* container = container_;
  connect(watcher.get(), &platform::DirectoryWatcher::eventsReady, this,
          [container](const QList<platform::FileSystemEvent>& events) {
            platform::runDetached(
                container->notifier(scanningProvider).processFileSystemEvents(events),
                QStringLiteral("Applying watched changes"));
          });
  // The kernel lost changes: a quick scan finds them.
  connect(watcher.get(), &platform::DirectoryWatcher::overflowed, this, [container] {
    platform::runDetached(container->notifier(scanningProvider).scanAllFiles(),
                          QStringLiteral("Scan after lost changes"));
  });
  connect(watcher.get(), &platform::DirectoryWatcher::watchFailed, this,
          [container, folder](const QString& path, const QString& reason) {
            container->notifier(watchProblemsProvider).report({folder, path, reason});
          });
  connect(watcher.get(), &platform::DirectoryWatcher::rootLost, this,
          [this, folder] { lose(folder); });
  if (!watcher->start()) {
    container_->notifier(watchProblemsProvider).report({folder, folder, watcher->errorString()});
    return false;
  }
  root.watcher = std::move(watcher);
  return true;
}

void FileWatchShellState::dropWatcher(Root& root) {
  if (!root.watcher) return;
  // May be emitting the signal that brought us here: it goes once that is over.
  root.watcher->stop();
  root.watcher->disconnect(this);
  root.watcher.release()->deleteLater();
}

void FileWatchShellState::lose(const QString& folder) {
  for (Root& root : roots_) {
    if (root.folder != folder || !root.watcher) continue;
    dropWatcher(root);
    root.identity.reset();
    container_->notifier(watchProblemsProvider).report({folder, folder, kGone});
    emit watchersChanged();
  }
}

void FileWatchShellState::lookAgain() {
  bool again = false;
  for (Root& root : roots_) {
    const std::optional<Identity> now = identityOf(root.folder);
    // Gone, or the folder it was last tried on (watched, or refused as it is).
    if (!now || root.identity == now) continue;
    dropWatcher(root);
    container_->notifier(watchProblemsProvider).clearRoot(root.folder);
    if (!watch(root)) continue;
    qCInfo(lcWatch).noquote() << "watching " + root.folder + " again";
    again = true;
    emit rewatched(root.folder);
  }
  if (!again) return;
  emit watchersChanged();
  // What changed while it was not watched.
  platform::runDetached(container_->notifier(scanningProvider).scanAllFiles(),
                        QStringLiteral("Scan of a library folder watched again"));
}

void FileWatchShellState::startupScan() {
  platform::ProviderContainer* container = container_;
  QPointer<FileWatchShellState> self(this);
  platform::runDetached(
      [](platform::ProviderContainer* c, QPointer<FileWatchShellState> shell) -> QCoro::Task<void> {
        co_await StartupScanGate::opened();
        if (!shell) co_return;
        platform::timeline::mark(QStringLiteral("start-up scan started"));
        auto scan = c->notifier(scanningProvider).scanAllFiles();
        co_await std::move(scan);
        platform::timeline::mark(QStringLiteral("start-up scan done"));
        // The start's heavy part is over: the catalogue load, the file listing and the
        // indexes freed much of what they made, which the allocator would keep for good. A
        // moment later, once the scan's own state has gone and the screen has taken in its
        // results: then the walk over the arenas takes some milliseconds at a million tracks,
        // where right away it competes with that work for a few hundred.
        QTimer::singleShot(2000, [] {
          platform::releaseFreedMemory().then(
              [] { platform::timeline::mark(QStringLiteral("freed memory released")); });
        });
        qCDebug(lcWatch).noquote() << QStringLiteral("start-up scan done");
        if (shell) emit shell->startupScanFinished();
      }(container, self),
      QStringLiteral("Start-up scan"));
}

}  // namespace sorvella
