// Recursive folder watching on inotify, delivered in batches on the UI thread.
//
// One DirectoryWatcher watches one root folder and everything below it. It lives on the thread
// that created it (the UI thread) and reports there; only walks of the whole tree (at start, and
// again after the kernel dropped events) run on a pool thread, so a large library does not stall
// the UI while its folders are being watched.
//
// What is reported, as FileSystemEvents:
//  - create: a file or folder created under the root, or moved in from outside it. A folder
//    created in place is watched at once and whatever it already holds when the watch is set
//    (files written into it before the watcher caught up) is reported as creates too, each path
//    once per batch. A folder moved in from outside is reported as one create of the folder: its
//    content came with it and is not listed event by event.
//  - modify: a file written and then closed (contentChanged = true; one event per writer when it
//    closes the file, not per write call, so a file is not reported half-written, and a file
//    merely opened for writing and closed unchanged is not reported), or its attributes changed
//    (contentChanged = false).
//  - delete: a file or folder removed, or moved out of the root (a folder moved out stops being
//    watched).
//  - move: a rename or move within the root, source and destination paired by the kernel's
//    cookie; a moved folder's watches follow it.
//
// Batching: events are collected in arrival order; a periodic tick, started by the first event
// after a quiet period, hands everything collected since the previous tick over as one
// eventsReady() list. A tick with nothing collected emits nothing and lets the timer rest until
// the next event.
//
// Symbolic links are never followed below the root (a link loop cannot trap the walk), and a
// folder reached twice (a bind mount of an ancestor) is watched once. A folder that cannot be
// watched is reported through watchFailed() and the rest is watched as usual; so are the folders
// past the watcher's bound (maxWatches()), which stay unwatched.
#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/watch/file_system_event.h"

class QSocketNotifier;

namespace sorvella::platform {

class DirectoryWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultTick{2000};

  // `root` is an absolute folder path; trailing separators are dropped, and every reported path
  // starts with it as given (links in it are not resolved). Nothing is watched before start().
  explicit DirectoryWatcher(const QString& root, std::chrono::milliseconds tick = kDefaultTick,
                            QObject* parent = nullptr);
  ~DirectoryWatcher() override;

  // Whether this system can watch folders at all.
  static bool isSupported();

  // The most folders one watcher watches: far beyond a music library's, and well below the
  // kernel's limit for the user (half of it at most), so a root that holds a whole file system
  // cannot use up every watch of the session's programs.
  static int defaultMaxWatches();
  // Set before start(); folders past the bound are not watched, and watchFailed() says so.
  void setMaxWatches(int most) { maxWatches_ = most; }
  int maxWatches() const { return maxWatches_; }

  // Watches the root at once and its subfolders shortly after (ready() tells when). False, with
  // errorString(), when the root itself cannot be watched (missing, not a folder, no inotify);
  // the watcher then stays idle and emits nothing. Connect the signals before calling it.
  bool start();
  // Stops watching; nothing is emitted afterwards, collected events are dropped.
  void stop();

  QString root() const { return root_; }
  std::chrono::milliseconds tick() const { return tick_; }
  bool isWatching() const { return fd_ >= 0; }
  // True once every folder that existed at start() is watched.
  bool isReady() const { return ready_; }
  QString errorString() const { return error_; }

 signals:
  // Every folder below the root that existed at start() is now watched; changes after this
  // point are reported (changes during the walk are reported as far as the kernel queued them).
  void ready();
  // One tick's worth of events, in arrival order; never empty.
  void eventsReady(const QList<sorvella::platform::FileSystemEvent>& events);
  // The kernel dropped events (its queue overflowed): some changes are unknown, so anything
  // derived from the events should be re-checked. Emitted at a tick (after its eventsReady())
  // once the tree has been walked again, so every change after this signal is reported.
  void overflowed();
  // `path` could not be watched (`reason` says why); changes inside it go unreported.
  void watchFailed(const QString& path, const QString& reason);
  // The root itself was deleted, moved away or unmounted. Whatever was collected is delivered
  // first; then the watcher stops.
  void rootLost();

 private:
  struct Pending {
    FileSystemEvent event;
    quint32 cookie = 0;  // non-zero while a moved-from waits for its moved-to
  };
  // What one walk of a folder tree set up: the watches (descriptor, folder) in walk order,
  // the folders that could not be watched (folder, reason), and, when asked for, every entry
  // found as a create.
  struct WalkResult {
    std::vector<std::pair<int, QString>> watched;
    std::vector<std::pair<QString, QString>> failures;
    std::vector<FileSystemEvent> found;
  };
  // A whole-tree walk also builds the lookup tables on the pool thread, so taking them over
  // costs the UI thread next to nothing however large the tree is.
  struct FullWalk {
    QHash<int, QByteArray> wdPath;
    std::vector<std::pair<QString, QString>> failures;
  };
  struct RawEvent;

  void readEvents();
  void handle(const RawEvent& raw);
  void collect(FileSystemEvent event, quint32 cookie = 0);
  void onTick();
  void resolveUnpairedMoves();
  void startFullWalk(bool resync);
  void finishFullWalk(FullWalk walk, bool resync);
  void watchNewTree(const QString& path, bool reportContent);
  void merge(const WalkResult& result);
  void forget(int wd);
  void unwatchTree(const QString& path);
  void renameTree(const QString& from, const QString& to);
  bool isSuspended(const QString& dir) const;
  void loseRoot();
  void reportFailures(const std::vector<std::pair<QString, QString>>& failures);

  QString root_;
  std::chrono::milliseconds tick_;
  int fd_ = -1;
  int maxWatches_ = defaultMaxWatches();
  int rootWd_ = -1;
  bool ready_ = false;
  bool overflowed_ = false;
  bool resyncWanted_ = false;
  bool walking_ = false;
  quint64 walkGeneration_ = 0;
  quint64 session_ = 0;  // changes at every stop(), so nothing queued before it is emitted
  QString error_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer tickTimer_;

  // Every watched folder by its watch, in UTF-8: at a million files that is a hundred thousand
  // folders or more, whose paths take half the room they would in UTF-16.
  QHash<int, QByteArray> wdPath_;

  std::vector<Pending> collected_;
  QHash<quint32, size_t> pendingMoves_;  // cookie -> index into collected_
  QSet<QString> suspended_;              // folders moved from, awaiting their moved-to
  QSet<QString> reportedCreates_;        // created paths already in collected_
  QSet<QString> written_;                // files written to and not yet closed

  std::shared_ptr<std::atomic<bool>> cancelWalk_;
  QFuture<void> walk_;
};

}  // namespace sorvella::platform
