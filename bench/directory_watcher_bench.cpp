// Folder watching: how long a library takes to be watched, how long start() holds the calling
// (UI) thread, and how fast a burst of changes is turned into delivered events.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "platform/watch/directory_watcher.h"

namespace {

using sorvella::platform::DirectoryWatcher;
using sorvella::platform::FileSystemEvent;

void spinUntil(const std::function<bool()>& done) {
  while (!done())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A library laid out as artist/album folders with a few files each.
QString makeLibrary(QTemporaryDir& dir, int folders) {
  const QString root = dir.filePath("lib");
  for (int i = 0; i < folders; ++i) {
    const QString album = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(i / 10).arg(i);
    QDir().mkpath(album);
    for (int t = 0; t < 3; ++t) {
      QFile f(QStringLiteral("%1/%2.flac").arg(album).arg(t));
      f.open(QIODevice::WriteOnly);
    }
  }
  return root;
}

void BM_WatchLibrary(benchmark::State& state) {
  const int albums = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString root = makeLibrary(dir, albums);
  double longestStart = 0;
  double longestBlock = 0;
  double longestStop = 0;
  for (auto _ : state) {
    DirectoryWatcher watcher(root);
    QElapsedTimer call;
    call.start();
    if (!watcher.start()) state.SkipWithError("cannot watch");
    longestStart = std::max(longestStart, call.nsecsElapsed() / 1e6);
    // A timer that fires on every turn of the event loop: the longest gap between two firings
    // is the longest the watcher kept the calling thread busy until it was ready.
    QTimer turn;
    QElapsedTimer gap;
    gap.start();
    QObject::connect(&turn, &QTimer::timeout, [&] {
      longestBlock = std::max(longestBlock, gap.nsecsElapsed() / 1e6);
      gap.restart();
    });
    turn.start(0);
    spinUntil([&] { return watcher.isReady(); });
    longestBlock = std::max(longestBlock, gap.nsecsElapsed() / 1e6);
    turn.stop();
    // Dropping every watch at once, as when the library folders change.
    QElapsedTimer stopping;
    stopping.start();
    watcher.stop();
    longestStop = std::max(longestStop, stopping.nsecsElapsed() / 1e6);
  }
  const int folders = albums + albums / 10 + 1;
  state.counters["folders"] = folders;
  state.counters["folders/s"] =
      benchmark::Counter(folders, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["start_ms"] = longestStart;
  state.counters["ui_block_ms"] = longestBlock;
  state.counters["stop_ms"] = longestStop;
}
BENCHMARK(BM_WatchLibrary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeliverBurst(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString root = dir.filePath("lib");
  QDir().mkpath(root);
  DirectoryWatcher watcher(root, std::chrono::milliseconds(1));
  qsizetype delivered = 0;
  QObject::connect(&watcher, &DirectoryWatcher::eventsReady,
                   [&](const QList<FileSystemEvent>& events) { delivered += events.size(); });
  watcher.start();
  spinUntil([&] { return watcher.isReady(); });
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString folder = QStringLiteral("%1/r%2").arg(root).arg(round++);
    QDir().mkpath(folder);
    spinUntil([&] { return delivered > 0; });
    delivered = 0;
    for (int i = 0; i < files; ++i) {
      QFile f(QStringLiteral("%1/%2.flac").arg(folder).arg(i));
      f.open(QIODevice::WriteOnly);
      f.write("x");
    }
    state.ResumeTiming();
    // Each file: a create and a content change.
    spinUntil([&] { return delivered >= 2 * files; });
    state.PauseTiming();
    QDir(folder).removeRecursively();
    spinUntil([&] { return delivered >= 3 * files + 1; });
    delivered = 0;
    state.ResumeTiming();
  }
  state.counters["events/s"] =
      benchmark::Counter(2.0 * files, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DeliverBurst)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
