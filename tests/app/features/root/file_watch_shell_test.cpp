// The file-watch shell with the real kernel's inotify, short ticks, real audio files and the
// real catalogue.
#include "features/root/file_watch_shell.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "features/library/library_screen_state.h"
#include "providers/watch_problems.h"
#include "tests/app/providers/scanning/scan_fixture.h"

namespace sorvella::test {
namespace {

constexpr std::chrono::milliseconds kTick{100};
constexpr std::chrono::milliseconds kRewatch{100};

class FileWatchShellTest : public ScanTest {
 protected:
  void TearDown() override {
    shell.reset();
    ScanTest::TearDown();
  }

  // Starts the shell and waits for its first watchers and its start-up scan.
  void startShell(int maxWatches = platform::DirectoryWatcher::defaultMaxWatches()) {
    states = recordStates();
    shell = std::make_unique<FileWatchShellState>(nullptr, container.get(), kTick, kRewatch);
    shell->setMaxWatches(maxWatches);
    QSignalSpy finished(shell.get(), &FileWatchShellState::startupScanFinished);
    waitForSignal(finished, 1, std::chrono::seconds(30));
    waitUntilReady();
  }
  void waitUntilReady() {
    waitUntil([&] {
      for (const auto* w : shell->watchers())
        if (!w->isReady()) return false;
      return true;
    });
  }
  int scansStarted() { return int(messagesOf(*states).count(QStringLiteral("Listing files..."))); }
  void waitForPaths(const QStringList& expected) {
    QStringList sorted = expected;
    sorted.sort();
    waitUntil([&] { return storedPaths() == sorted; }, std::chrono::seconds(20));
  }
  qint64 locationId(const QString& path) {
    for (const LibraryLocation& l : await(container->readFuture(libraryLocationsProvider)))
      if (l.path == path) return l.id;
    return -1;
  }

  QList<WatchProblem> problems() { return container->read(watchProblemsProvider); }
  // Whether a problem of the library folder `root` is reported whose reason holds `reason`.
  bool reported(const QString& root, const QString& path, const QString& reason) {
    for (const WatchProblem& p : problems())
      if (p.root == root && p.path == path && p.reason.contains(reason)) return true;
    return false;
  }
  // A file copied in once the folder is watched again is read by its watcher.
  void expectWatchedAgain(const QString& folder, const QStringList& stored) {
    waitUntil([&] { return shell->watchedFolders() == QStringList{folder}; },
              std::chrono::seconds(20));
    waitUntilReady();
    const QString late = folder + "/late.flac";
    ASSERT_TRUE(QFile::copy(fixturePath("audio/tagged.flac"), late));
    waitForPaths(stored + QStringList{late});
  }

  bool logged(const QString& text) {
    for (const QString& line : log->errors())
      if (line.contains(text)) return true;
    return false;
  }

  std::unique_ptr<FileWatchShellState> shell;
  std::shared_ptr<QList<ScanState>> states;
};

TEST_F(FileWatchShellTest, ScansOnceAtStartAndFollowsTheFolderList) {
  const QString a = copy("tagged.flac", "music/a.flac");
  addLocation(music);
  startShell();
  EXPECT_EQ(shell->watchedFolders(), QStringList{music});
  EXPECT_EQ(storedPaths(), QStringList{a});
  EXPECT_EQ(scansStarted(), 1);

  // A new folder is watched at once, without a scan; a missing one is not watched.
  const QString more = dir.mkdir("more");
  QSignalSpy rebuilt(shell.get(), &FileWatchShellState::watchersChanged);
  addLocation(more + "/");
  addLocation(dir.filePath("missing"));
  // Once the list holds all three rows the shell has rebuilt for it (it hears of every new
  // list as it comes); a file written before the last rebuild could go unseen.
  waitUntil([&] {
    const auto rows = container->read(libraryLocationsProvider);
    return rows.hasData() && rows.value()->size() == 3;
  });
  EXPECT_GE(rebuilt.count(), 1);
  EXPECT_EQ(shell->watchedFolders(), QStringList({music, more}));
  waitUntilReady();
  const QString b = quickCopy("tagged.m4a", "more/b.m4a");
  waitForPaths({a, b});
  EXPECT_EQ(scansStarted(), 1);
  EXPECT_FALSE(shell->watchedFolders().contains(dir.filePath("missing")));
}

// Create, change, delete, move in, move out and a renamed folder, each from the kernel.
TEST_F(FileWatchShellTest, ChangesOnDiskReachTheCatalogue) {
  const QString outside = dir.mkdir("outside");
  addLocation(music);
  startShell();

  const QString a = quickCopy("tagged.flac", "music/Album/a.flac");
  waitForPaths({a});
  EXPECT_EQ(row(a)->title, "Tagged Title");

  // Rewritten in place: read again.
  {
    QFile source(fixturePath(QString::fromUtf8("audio/Ünïcödé 東京.flac")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target(a);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    target.write(source.readAll());
  }
  waitUntil([&] { return row(a) && row(a)->title == QString::fromUtf8("Ünïcödé 東京"); },
            std::chrono::seconds(20));

  const QString fromOutside = dir.writeFile("outside/in.m4a", [&] {
    QFile f(fixturePath("audio/tagged.m4a"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }());
  const QString movedIn = music + "/in.m4a";
  ASSERT_TRUE(QFile::rename(fromOutside, movedIn));
  waitForPaths({a, movedIn});

  ASSERT_TRUE(QFile::rename(movedIn, outside + "/in.m4a"));
  waitForPaths({a});

  const QString renamed = music + "/Album (Remastered)";
  ASSERT_TRUE(QDir().rename(music + "/Album", renamed));
  waitForPaths({renamed + "/a.flac"});

  ASSERT_TRUE(QFile::remove(renamed + "/a.flac"));
  waitForPaths({});
  EXPECT_EQ(scansStarted(), 1);
}

// After a folder leaves the list its watcher is gone: a change there is not applied, and a
// change under the remaining folder is applied once.
TEST_F(FileWatchShellTest, ARemovedFolderIsNoLongerWatched) {
  const QString other = dir.mkdir("other");
  addLocation(music);
  addLocation(other);
  startShell();
  ASSERT_EQ(shell->watchedFolders(), (QStringList{music, other}));
  await(container->notifier(libraryLocationsProvider).deleteLocation(locationId(other)));
  waitUntil([&] { return shell->watchedFolders() == QStringList{music}; });
  waitUntilReady();

  // Moved in whole, each file is one create: one read, one write.
  const QString prepared = quickCopy("tagged.flac", "prepared/a.flac");
  const auto writes = countTrackWrites();
  quickCopy("tagged.flac", "other/ignored.flac");
  const QString a = music + "/a.flac";
  ASSERT_TRUE(QFile::rename(prepared, a));
  waitForPaths({a});
  // Another tick's worth of time: a second watcher would have applied it again by now.
  QTest::qWait(int(kTick.count()) * 4);
  EXPECT_EQ(*writes, 1);
  EXPECT_EQ(storedPaths(), QStringList{a});
}

// The kernel dropped events: a quick scan of the whole library finds what was missed.
TEST_F(FileWatchShellTest, LostEventsStartAQuickScan) {
  QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
  ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
  const int limit = limitFile.readAll().trimmed().toInt();
  if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit << " too big to fill";
  const QString noiseA = dir.writeFile("music/a.txt", "x");
  const QString noiseB = dir.writeFile("music/b.txt", "x");
  addLocation(music);
  startShell();
  ASSERT_EQ(scansStarted(), 1);

  // Nothing reads the queue while this runs (this is the UI thread): it overflows.
  const QByteArray a = QFile::encodeName(noiseA);
  const QByteArray b = QFile::encodeName(noiseB);
  for (int i = 0; i < limit / 4 + 100; ++i) {
    for (const QByteArray* path : {&a, &b}) {
      const int fd = ::open(path->constData(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "x", 1), 1);
      ::close(fd);
    }
  }
  const QString late = quickCopy("tagged.flac", "music/late/x.flac");

  waitUntil([&] { return scansStarted() == 2 && !state().isScanning; }, std::chrono::seconds(60));
  waitForPaths({late});
}

// A library folder deleted while watched is reported, in the log and on the library screen;
// made again (files already in it), it is watched again and a quick scan takes in what it holds.
TEST_F(FileWatchShellTest, ADeletedFolderIsReportedAndWatchedAgainWhenItIsBack) {
  const QString a = copy("tagged.flac", "music/a.flac");
  addLocation(music);
  startShell();
  ASSERT_EQ(storedPaths(), QStringList{a});
  EXPECT_TRUE(problems().isEmpty());
  LibraryScanControlsState screen(nullptr, container.get());

  ASSERT_TRUE(QDir(music).removeRecursively());
  waitUntil([&] { return reported(music, music, "went away"); }, std::chrono::seconds(20));
  EXPECT_TRUE(shell->watchedFolders().isEmpty());
  waitForPaths({});
  ASSERT_EQ(screen.watchProblems().size(), 1);
  EXPECT_TRUE(screen.watchProblems().front().startsWith(music + " is not watched for changes: "))
      << screen.watchProblems().front().toStdString();
  EXPECT_TRUE(logged(music + " is not watched for changes"));

  // Back whole, with a file in it: nothing reports its content, only the scan finds it.
  const QString prepared = quickCopy("tagged.m4a", "prepared/b.m4a");
  ASSERT_TRUE(QDir().rename(dir.filePath("prepared"), music));
  const QString b = music + "/b.m4a";
  waitForPaths({b});
  EXPECT_TRUE(problems().isEmpty());
  EXPECT_TRUE(screen.watchProblems().isEmpty());
  expectWatchedAgain(music, {b});
}

// A library folder that is missing when the list comes is reported, and watched once it is made.
TEST_F(FileWatchShellTest, AMissingFolderIsReportedAndWatchedOnceItIsMade) {
  const QString missing = dir.filePath("later");
  addLocation(missing);
  startShell();
  EXPECT_TRUE(shell->watchedFolders().isEmpty());
  EXPECT_TRUE(reported(missing, missing, "does not exist"));
  dir.mkdir("later");
  expectWatchedAgain(missing, {});
  EXPECT_TRUE(problems().isEmpty());
}

// A file system unmounted from the library folder, and mounted there again: no event tells of
// the second mount, so the folder's identity does. Needs the right to mount (CI runs as root).
TEST_F(FileWatchShellTest, AFolderUnmountedAndMountedAgainIsWatchedAgain) {
  const QByteArray target = QFile::encodeName(music);
  if (::mount("sorvella-test", target.constData(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  struct Unmount {
    QByteArray target;
    ~Unmount() { ::umount2(target.constData(), MNT_DETACH); }
  } unmount{target};
  const QString a = copy("tagged.flac", "music/a.flac");
  addLocation(music);
  startShell();
  ASSERT_EQ(storedPaths(), QStringList{a});

  QSignalSpy rewatched(shell.get(), &FileWatchShellState::rewatched);
  ASSERT_EQ(::umount2(target.constData(), 0), 0) << std::strerror(errno);
  // The empty mount point is watched in its place (its scan keeps the stored tracks).
  waitForSignal(rewatched, 1, std::chrono::seconds(20));
  ASSERT_EQ(::mount("sorvella-test", target.constData(), "tmpfs", 0, "size=8m"), 0)
      << std::strerror(errno);
  waitForSignal(rewatched, 2, std::chrono::seconds(20));
  // The scans of the two returns are over: a later one would take the new file in by itself.
  waitUntil([&] { return scansStarted() == 3 && !state().isScanning; }, std::chrono::seconds(30));
  expectWatchedAgain(music, {a});
}

// Folders past the watcher's bound, as past the kernel's limit, are reported and the rest watched.
TEST_F(FileWatchShellTest, FoldersPastTheWatchLimitAreReported) {
  for (const char* folder : {"music/A", "music/B", "music/C"}) dir.mkdir(folder);
  addLocation(music);
  LibraryScanControlsState screen(nullptr, container.get());
  startShell(2);
  waitUntil([&] { return !problems().isEmpty(); }, std::chrono::seconds(20));
  ASSERT_EQ(problems().size(), 1);
  const WatchProblem problem = problems().front();
  EXPECT_EQ(problem.root, music);
  EXPECT_TRUE(problem.path.startsWith(music + "/")) << problem.path.toStdString();
  EXPECT_TRUE(problem.reason.contains("more than 2 folders")) << problem.reason.toStdString();
  EXPECT_EQ(screen.watchProblems(), QStringList{problem.text()});
  EXPECT_TRUE(logged(problem.text()));
  // What is watched still works.
  const QString a = quickCopy("tagged.flac", "music/a.flac");
  waitForPaths({a});
}

}  // namespace
}  // namespace sorvella::test
