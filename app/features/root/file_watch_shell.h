// The state of the file-watch shell `FileWatchShell`: one recursive watcher per existing
// library folder, rebuilt whenever the folder list changes, whose 2-second batches of changes
// go to Scanning::processFileSystemEvents; and one quick whole-library scan per program start,
// once the first set of watchers is in place. Nothing of it starts before the start-up sequence is
// done (StartupDoneGate).
//
// A watcher whose kernel queue overflowed has lost changes: a quick whole-library scan catches
// up with them. Failures of applying a batch go to the global error handling; the watchers keep
// running.
//
// What cannot be watched is reported (watchProblemsProvider, and the log): a library folder that
// is missing or went away (deleted, moved, unmounted), and folders below one that the kernel or
// the watcher's bound refused. A library folder that is not watched is looked at again every few
// seconds: once it is back it is watched again and a quick scan catches up with what changed
// meanwhile. So is a watched one that another folder took the place of without the watch
// noticing (a file system mounted over it).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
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
// screen. The root view lets go once its first frame is on screen, and a first page that shows
// rows of its own (the tracks table) delays the scan until those rows are on screen too, since
// sorting them for the first time is work of the same threads (the window restore opens the
// gate when it fails, as no root view will come then).
class StartupScanGate : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static StartupScanGate* create(QQmlEngine*, QJSEngine*);
  // Closes the gate with one holder: the root view's first frame.
  static void hold();
  // Opens the gate whatever still holds it.
  static void release();
  static bool isOpen();
  // Done once the gate is open.
  static platform::SharedFuture<void> opened();
  // One more holder while the gate is closed: whether it was taken (false when the gate is
  // open already, and nothing is to be let go then).
  Q_INVOKABLE bool delay();
  // One holder lets go; the last one opens the gate.
  Q_INVOKABLE void resume();
  // A holder lets go once `window` (a QQuickWindow) has put on screen a frame made after the
  // call.
  Q_INVOKABLE void releaseAfterNextFrame(QObject* window);

 private:
  StartupScanGate() = default;
};

class FileWatchShellState : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  // How often library folders that are not watched are looked for.
  static constexpr std::chrono::milliseconds kRewatchInterval{5000};

  // QML makes it with the root container; tests give theirs and short intervals.
  explicit FileWatchShellState(
      QObject* parent = nullptr, platform::ProviderContainer* container = nullptr,
      std::chrono::milliseconds tick = platform::DirectoryWatcher::kDefaultTick,
      std::chrono::milliseconds rewatchEvery = kRewatchInterval);
  ~FileWatchShellState() override;

  // The folders watched now, in row order.
  QStringList watchedFolders() const;
  bool startupScanStarted() const { return startupScanStarted_; }
  // The watchers, for waiting until they are ready.
  std::vector<const platform::DirectoryWatcher*> watchers() const;
  // The most folders each watcher watches, for the watchers made from now on.
  void setMaxWatches(int most) { maxWatches_ = most; }

 signals:
  // The watchers were made again for a new folder list.
  void watchersChanged();
  void startupScanFinished();
  // A library folder that was not watched, or not as it is now, is watched again.
  void rewatched(const QString& folder);

 private:
  using Identity = std::pair<quint64, quint64>;  // device and inode
  struct Root {
    QString folder;
    std::unique_ptr<platform::DirectoryWatcher> watcher;  // none while it cannot be watched
    std::optional<Identity> identity;                     // of the folder the watch is on
  };

  void start();
  void follow(const platform::AsyncValue<QList<LibraryLocation>>& value);
  bool watch(Root& root);
  void lose(const QString& folder);
  void lookAgain();
  void dropWatcher(Root& root);
  void startupScan();

  platform::ProviderContainer* container_;
  std::chrono::milliseconds tick_;
  platform::Subscription subscription_;
  std::vector<Root> roots_;
  QTimer rewatchTimer_;
  int maxWatches_ = platform::DirectoryWatcher::defaultMaxWatches();
  bool startupScanStarted_ = false;
};

}  // namespace sorvella
