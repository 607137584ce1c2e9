// The state of the file-watch shell `FileWatchShell`: one recursive watcher per existing
// library folder, rebuilt whenever the folder list changes, whose 2-second batches of changes
// go to Scanning::processFileSystemEvents; and one quick whole-library scan per program start,
// once the first set of watchers is in place.
//
// A watcher whose kernel queue overflowed has lost changes: a quick whole-library scan catches
// up with them. Failures of applying a batch go to the global error handling; the watchers keep
// running.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

#include "db/tables/library_locations_table.h"
#include "platform/async/completer.h"
#include "platform/reactive/reactive.h"
#include "platform/watch/directory_watcher.h"

class QQmlEngine;
class QJSEngine;

namespace sorvella {

// The once-per-start scan waits behind this gate, open unless the program holds it: the
// program holds it at start so the scan's listing and comparing do not compete with the first
// screen, and the root view lets it go once its first frame is on screen (the window restore
// lets it go when it fails, as no root view will come then).
class StartupScanGate : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static StartupScanGate* create(QQmlEngine*, QJSEngine*);
  static void hold();
  static void release();
  // Done once the gate is open.
  static platform::SharedFuture<void> opened();
  // Releases the gate when `window` (a QQuickWindow) has next put a frame on screen.
  Q_INVOKABLE void releaseAfterNextFrame(QObject* window);

 private:
  StartupScanGate() = default;
};

class FileWatchShellState : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  // QML makes it with the root container; tests give theirs and a short tick.
  explicit FileWatchShellState(
      QObject* parent = nullptr, platform::ProviderContainer* container = nullptr,
      std::chrono::milliseconds tick = platform::DirectoryWatcher::kDefaultTick);
  ~FileWatchShellState() override;

  // The folders watched now, in row order.
  QStringList watchedFolders() const;
  bool startupScanStarted() const { return startupScanStarted_; }
  // The watchers, for waiting until they are ready.
  std::vector<const platform::DirectoryWatcher*> watchers() const;

 signals:
  // The watchers were made again for a new folder list.
  void watchersChanged();
  void startupScanFinished();

 private:
  void follow(const platform::AsyncValue<QList<LibraryLocation>>& value);
  void startupScan();

  platform::ProviderContainer* container_;
  std::chrono::milliseconds tick_;
  platform::Subscription subscription_;
  std::vector<std::unique_ptr<platform::DirectoryWatcher>> watchers_;
  bool startupScanStarted_ = false;
};

}  // namespace sorvella
