// Whole-library scans of a synthetic 10,000-file library (bench/support/synthetic_library.h)
// with a warm page cache, the way the program runs them: the scanning notifier on the UI
// thread, the listing on pool threads, the reads through libquillon, the writes on the
// database worker, and the catalogue reload that ends a scan with work.
//
//   BM_FullScan             a full scan into an empty catalogue (a new file each iteration)
//   BM_QuickScanUnchanged   a quick scan of the same library, nothing changed since
//   BM_BareTagLib           TagLib alone reading the same files on libquillon's thread count
//
// Each scan also measures the longest time the UI thread's event loop went without turning
// (a 1 ms timer's largest gap, less its interval), through the scan and the reload after it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/support/bare_taglib.h"
#include "bench/support/synthetic_library.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/player.h"
#include "providers/library_locations.h"
#include "providers/scanning.h"
#include "native/quillon/worker_count.h"
#include "platform/reactive/reactive.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/platform/audio/fake_audio_engine.h"

namespace {

using namespace sorvella;

constexpr int kFiles = 10000;

// The event loop runs, asleep between events, until `done` (looked at every millisecond and
// after every event that `wake` stands for).
void runUntil(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start();
  loop.exec();
}

template <typename T>
T await(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  QEventLoop loop;
  auto runner = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* e, bool* d,
                   QEventLoop* l) -> QCoro::Task<void> {
    try {
      o->emplace(co_await std::move(t));
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
    l->quit();
  }(std::move(task), &out, &error, &done, &loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*out);
}

void await(QCoro::Task<void> task) {
  std::exception_ptr error;
  bool done = false;
  QEventLoop loop;
  auto runner = [](QCoro::Task<void> t, std::exception_ptr* e, bool* d,
                   QEventLoop* l) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
    l->quit();
  }(std::move(task), &error, &done, &loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
}

void drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Library {
  QTemporaryDir dir;
  QString root;
  bench::SyntheticLibrary files;
  std::vector<std::string> localPaths;

  Library() : root(dir.filePath("music")) {
    files = bench::makeSyntheticLibrary(root, kFiles);
    for (const QString& f : files.files) localPaths.push_back(QFile::encodeName(f).toStdString());
    // A warm page cache: every file read once.
    for (const QString& f : files.files) {
      QFile file(f);
      if (file.open(QIODevice::ReadOnly)) benchmark::DoNotOptimize(file.readAll().size());
    }
  }
};

Library& library() {
  static Library lib;
  return lib;
}

// The longest stretch the event loop did not turn while it runs.
class GapMeter {
 public:
  GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  // Milliseconds beyond the timer's own interval.
  double longestMs() const { return std::max(0.0, double(longest_) / 1e6 - 1.0); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// One run of the program's state over its own catalogue file.
struct Program {
  std::shared_ptr<Db> db;
  std::unique_ptr<platform::ProviderContainer> container;

  explicit Program(const QString& catalogue) : db(std::make_shared<Db>(catalogue)) {
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::overrideWithValue(dbProvider, db),
        overridePlayer([] {
          return std::make_shared<platform::AudioPlayer>(std::make_unique<test::FakeAudioEngine>(),
                                                         7u);
        }),
        platform::overrideWithValue(playReportingProvider, std::make_shared<PlayReporting>()),
    });
  }
  ~Program() {
    container.reset();
    db.reset();
    drain();
  }
  void addLocation(const QString& path) {
    await(db->run(
        [path](platform::Connection& c) { db::LibraryLocations::insert(c, {.path = path}); }));
  }
  qsizetype catalogueSize() {
    return await(container->readFuture(tracksProvider)).tracksById.size();
  }
  bool catalogueHolds(qsizetype n) {
    const auto value = container->read(tracksProvider);
    return value.hasData() && value.value()->tracksById.size() == n;
  }

  // Seconds the scan took, and the longest event-loop stall through it and the reload after it.
  std::pair<double, double> scan(bool full) {
    GapMeter gaps;
    QElapsedTimer timer;
    timer.start();
    await(container->notifier(scanningProvider).scanAllFiles(full));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The reload the scan asked for.
    runUntil([&] { return catalogueHolds(kFiles); });
    drain();
    return {seconds, gaps.longestMs()};
  }
};

void report(benchmark::State& state, double seconds, double longestGap) {
  state.counters["files_per_s"] = benchmark::Counter(double(kFiles) / seconds);
  state.counters["longest_ui_stall_ms"] = longestGap;
}

void BM_FullScan(benchmark::State& state) {
  auto& lib = library();
  double worstGap = 0;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    QTemporaryDir catalogueDir;
    Program program(catalogueDir.filePath("catalogue.sqlite"));
    program.addLocation(lib.root);
    const auto [seconds, gap] = program.scan(true);
    state.SetIterationTime(seconds);
    if (program.catalogueSize() != kFiles) state.SkipWithError("not every file was stored");
    const ScanState end = program.container->read(scanningProvider);
    if (!end.errors.isEmpty()) state.SkipWithError("a file failed to read");
    worstGap = std::max(worstGap, gap);
    total += seconds;
    ++runs;
  }
  report(state, total / runs, worstGap);
  state.counters["threads"] = sorvella::quillon::workerCount();
}

void BM_QuickScanUnchanged(benchmark::State& state) {
  auto& lib = library();
  QTemporaryDir catalogueDir;
  Program program(catalogueDir.filePath("catalogue.sqlite"));
  program.addLocation(lib.root);
  program.scan(true);
  double worstGap = 0;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto [seconds, gap] = program.scan(false);
    state.SetIterationTime(seconds);
    const ScanState end = program.container->read(scanningProvider);
    if (end.scanTotal != kFiles || end.scanRemaining != kFiles)
      state.SkipWithError("the quick scan read files");
    worstGap = std::max(worstGap, gap);
    total += seconds;
    ++runs;
  }
  report(state, total / runs, worstGap);
}

using bench::bareRead;

void BM_BareTagLib(benchmark::State& state) {
  auto& lib = library();
  const unsigned threads = sorvella::quillon::workerCount();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    std::atomic<size_t> next{0};
    std::atomic<int> read{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < lib.localPaths.size(); i = next++) {
          if (bareRead(lib.localPaths[i])) ++read;
        }
      });
    }
    for (auto& w : workers) w.join();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    if (read != kFiles) state.SkipWithError("a file was not read");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["threads"] = threads;
}

BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QuickScanUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BareTagLib)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  await(TagBridge::instance().init());
  library();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
