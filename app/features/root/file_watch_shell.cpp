#include "features/root/file_watch_shell.h"

#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include "core/log.h"
#include "core/root_link.h"
#include "platform/channels/crash_reports.h"
#include "platform/diagnostics/startup_timeline.h"
#include "platform/reactive/qml_container.h"
#include "providers/library_locations.h"
#include "providers/scanning.h"

namespace sorvella {

namespace {
platform::Completer<void>& gate() {
  static platform::Completer<void> completer = [] {
    platform::Completer<void> open;
    open.complete();
    return open;
  }();
  return completer;
}
}  // namespace

StartupScanGate* StartupScanGate::create(QQmlEngine*, QJSEngine*) {
  static StartupScanGate* instance = new StartupScanGate();
  QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
  return instance;
}

void StartupScanGate::hold() {
  if (gate().isCompleted()) gate() = platform::Completer<void>();
}

void StartupScanGate::release() {
  gate().complete();
}

platform::SharedFuture<void> StartupScanGate::opened() {
  return gate().future();
}

void StartupScanGate::releaseAfterNextFrame(QObject* window) {
  auto* quick = qobject_cast<QQuickWindow*>(window);
  if (!quick) {
    release();
    return;
  }
  // The swap is signalled on the render thread; the gate is opened on this one.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(
      quick, &QQuickWindow::frameSwapped, this,
      [connection] {
        disconnect(*connection);
        release();
      },
      Qt::QueuedConnection);
  quick->update();
}

FileWatchShellState::FileWatchShellState(QObject* parent, platform::ProviderContainer* container,
                                         std::chrono::milliseconds tick)
    : QObject(parent), container_(platform::containerForQml(container)), tick_(tick) {
  if (!container_) return;
  // The value already there is not followed: the first one to follow is the list once loaded.
  subscription_ = container_->listen(
      libraryLocationsProvider,
      [this](const auto&, const platform::AsyncValue<QList<LibraryLocation>>& next) {
        follow(next);
      });
}

FileWatchShellState::~FileWatchShellState() = default;

QStringList FileWatchShellState::watchedFolders() const {
  QStringList folders;
  for (const auto& watcher : watchers_) folders << watcher->root();
  return folders;
}

std::vector<const platform::DirectoryWatcher*> FileWatchShellState::watchers() const {
  std::vector<const platform::DirectoryWatcher*> out;
  for (const auto& watcher : watchers_) out.push_back(watcher.get());
  return out;
}

void FileWatchShellState::follow(const platform::AsyncValue<QList<LibraryLocation>>& value) {
  if (value.isLoading()) return;
  watchers_.clear();
  // A failing query keeps the rows it had before.
  if (platform::DirectoryWatcher::isSupported() && value.hasValue()) {
    for (const LibraryLocation& location : *value.value()) {
      QString folder = location.path;
      while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
      if (!QFileInfo(folder).isDir()) continue;
      if (const std::optional<QString> refused = refusedRootLink(folder)) {
        qCCritical(lcWatch).noquote() << "not watching " + folder + ": " + *refused;
        continue;
      }
      auto watcher = std::make_unique<platform::DirectoryWatcher>(folder, tick_);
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
              [](const QString& path, const QString& reason) {
                qCCritical(lcWatch).noquote() << "cannot watch " + path + ": " + reason;
              });
      if (!watcher->start()) {
        qCDebug(lcWatch).noquote() << "cannot watch " + folder + ": " + watcher->errorString();
        continue;
      }
      watchers_.push_back(std::move(watcher));
    }
  }
  emit watchersChanged();
  if (!startupScanStarted_) {
    startupScanStarted_ = true;
    startupScan();
  }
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
        qCDebug(lcWatch).noquote() << QStringLiteral("start-up scan done");
        if (shell) emit shell->startupScanFinished();
      }(container, self),
      QStringLiteral("Start-up scan"));
}

}  // namespace sorvella
