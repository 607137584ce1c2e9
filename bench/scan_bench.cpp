// Whole-library scans of a synthetic 10,000-file library (bench/support/synthetic_library.h)
// with a warm page cache, the way the program runs them: the scanning notifier on the UI
// thread, the listing on pool threads, the reads through libquillon, the writes on the
// database worker, and the catalogue reload that ends a scan with work.
//
//   BM_FullScan             a full scan into an empty catalogue (a new file each iteration)
//   BM_QuickScanNewFolder   a quick scan into an empty catalogue: the user's first scan, the
//                           start-up or "Scan" scan of a newly added folder
//   BM_QuickScanUnchanged   a quick scan of the same library, nothing changed since
//   BM_BareTagLib           TagLib alone reading the same files on libquillon's thread count
//   BM_BareWrites           the rows a full scan writes, written straight into a new catalogue
//                           file with the scan's insert-or-update (the tracks table with its
//                           indexes, foreign keys on, WAL, synchronous = normal) through one
//                           prepared statement, one transaction per 100 rows
//
// The floor of a first scan is the slower of the two bare runs; the run ends with the full
// and the new folder's quick scan's shares of it, measured in the same run, each the median of
// its iterations (the aim is at least 0.8). A scan's time ends when it has; what the user waits
// for ends once the catalogue has reloaded as well, which the scans report beside it
// (`catalogue_updated_ms`).
//
// Each run also tells the processor time the whole process spent (every thread): a scan does
// both bare runs' work and a little more, so on a machine whose processors are all taken (where
// the process gets its fair share and no more) its share of the floor tends to the floor's
// processor time over the scan's, whatever the pipeline does; only free processors let the reads
// and the writes overlap on the clock.
//
// Each scan also measures the longest time the UI thread's event loop went without turning
// (a 1 ms timer's largest gap, less its interval), through the scan and the reload after it,
// and names the single event that took the UI thread's processor longest.
#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/bare_taglib.h"
#include "bench/support/synthetic_library.h"
#include "bench/support/ui_loop.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "db/track_io.h"
#include "native/quillon/worker_count.h"
#include "platform/reactive/reactive.h"
#include "providers/library_locations.h"
#include "providers/playback/play_reporter.h"
#include "providers/playback/player.h"
#include "providers/scanning.h"
#include "providers/tracks.h"
#include "services/file_listing_service.h"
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
  check.setObjectName(QStringLiteral("check"));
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

// The processor time of every thread of the process so far.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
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

// The longest single event the UI thread handled while `recording`, with what it was, so a
// long stall can be traced to the work behind it.
class TimedApp : public QCoreApplication {
 public:
  using QCoreApplication::QCoreApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0 || !recording) {
      const bool handled = QCoreApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    const double cpu = bench::threadCpuNs();
    const int type = int(event->type());
    const QString className = receiver->objectName().isEmpty()
                                  ? QLatin1String(receiver->metaObject()->className())
                                  : receiver->objectName();
    const bool handled = QCoreApplication::notify(receiver, event);
    --depth_;
    const double spent = bench::threadCpuNs() - cpu;
    sinceTick.push_back({className, type, spent});
    if (spent > longestCpuNs) {
      longestCpuNs = spent;
      longest = QStringLiteral("%1 (event %2)").arg(className).arg(type);
    }
    return handled;
  }
  static TimedApp* instance() { return static_cast<TimedApp*>(QCoreApplication::instance()); }

  // What the events since the stall meter's last tick were, most processor time first.
  QString eventsSinceTick() const {
    QHash<QString, std::pair<int, double>> byKind;
    for (const auto& e : sinceTick) {
      auto& [count, ns] = byKind[QStringLiteral("%1 (event %2)").arg(e.className).arg(e.type)];
      ++count;
      ns += e.cpuNs;
    }
    QList<std::pair<double, QString>> kinds;
    for (auto it = byKind.begin(); it != byKind.end(); ++it)
      kinds.append({it->second, QStringLiteral("%1 x%2 %3 ms")
                                    .arg(it.key())
                                    .arg(it->first)
                                    .arg(it->second / 1e6, 0, 'f', 1)});
    std::sort(kinds.begin(), kinds.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, kinds.size()); ++i) out << kinds[i].second;
    return out.join(QStringLiteral(", "));
  }

  struct Event {
    QString className;
    int type;
    double cpuNs;
  };
  bool recording = false;
  double longestCpuNs = 0;
  QString longest;
  std::vector<Event> sinceTick;  // events handled since the stall meter last turned

 private:
  int depth_ = 0;
};

// The longest stretch the event loop did not turn while it runs: on the clock, which a busy
// machine stretches by giving the thread's processor to others, and in the UI thread's own
// processor time, which only work done on the UI thread makes long.
class GapMeter {
 public:
  GapMeter() {
    timer_.setObjectName(QStringLiteral("stall meter"));
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const double cpu = bench::threadCpuNs();
      TimedApp* app = TimedApp::instance();
      if (now - last_ > longest_) {
        longest_ = now - last_;
        longestEvents_ = app->eventsSinceTick();
      }
      longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
      app->sinceTick.clear();
      last_ = now;
      lastCpu_ = cpu;
    });
    clock_.start();
    last_ = 0;
    lastCpu_ = bench::threadCpuNs();
    timer_.start();
  }
  // Milliseconds beyond the timer's own interval.
  double longestMs() const { return std::max(0.0, double(longest_) / 1e6 - 1.0); }
  double longestCpuMs() const { return longestCpu_ / 1e6; }
  // The events the UI thread handled within the longest stall.
  QString longestEvents() const { return longestEvents_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  double lastCpu_ = 0;
  double longestCpu_ = 0;
  QString longestEvents_;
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

  struct Timing {
    double seconds = 0;     // the scan
    double updated = 0;     // the scan and the catalogue's reload after it
    double cpu = 0;         // the process's processor seconds through both
    double stallMs = 0;     // the longest event-loop stall through it and the reload after it
    double stallCpuMs = 0;  // the UI thread's processor time in that stall
    QString stallEvents;    // what the UI thread did in that stall
  };
  Timing scan(bool full) {
    TimedApp::instance()->recording = true;
    GapMeter gaps;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    await(container->notifier(scanningProvider).scanAllFiles(full));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The reload the scan asked for.
    runUntil([&] { return catalogueHolds(kFiles); });
    const double updated = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    drain();
    TimedApp::instance()->recording = false;
    return {seconds, updated, cpu, gaps.longestMs(), gaps.longestCpuMs(), gaps.longestEvents()};
  }
};

// The seconds of each run's iterations, on the clock and in the process's processor time, for
// the shares told at the end.
struct Runs {
  std::vector<double> seconds;
  std::vector<double> cpu;
};
struct AllRuns {
  Runs fullScan;
  Runs quickScanNew;
  Runs quickScanNewUpdated;  // the catalogue reloaded as well
  Runs bareRead;
  Runs bareWrite;
} allRuns;

void report(benchmark::State& state, double seconds, double longestGap, double longestCpu,
            const QString& stallEvents) {
  state.counters["files_per_s"] = benchmark::Counter(double(kFiles) / seconds);
  state.counters["longest_ui_stall_ms"] = longestGap;
  state.counters["longest_ui_stall_cpu_ms"] = longestCpu;
  TimedApp* app = TimedApp::instance();
  state.counters["longest_event_cpu_ms"] = app->longestCpuNs / 1e6;
  state.SetLabel(
      ("longest event: " + app->longest + "; in the longest stall: " + stallEvents).toStdString());
  app->longestCpuNs = 0;
  app->longest.clear();
}

void firstScan(benchmark::State& state, bool full, Runs& scans, Runs* updates) {
  auto& lib = library();
  double worstGap = 0, worstCpu = 0;
  QString stallEvents;
  double total = 0, totalUpdated = 0;
  int runs = 0;
  for (auto _ : state) {
    QTemporaryDir catalogueDir;
    Program program(catalogueDir.filePath("catalogue.sqlite"));
    program.addLocation(lib.root);
    const auto [seconds, updated, processCpu, gap, cpu, events] = program.scan(full);
    state.SetIterationTime(seconds);
    scans.seconds.push_back(seconds);
    scans.cpu.push_back(processCpu);
    if (updates) updates->seconds.push_back(updated);
    totalUpdated += updated;
    if (program.catalogueSize() != kFiles) state.SkipWithError("not every file was stored");
    const ScanState end = program.container->read(scanningProvider);
    if (!end.errors.isEmpty()) state.SkipWithError("a file failed to read");
    if (gap > worstGap) stallEvents = events;
    worstGap = std::max(worstGap, gap);
    worstCpu = std::max(worstCpu, cpu);
    total += seconds;
    ++runs;
  }
  report(state, total / runs, worstGap, worstCpu, stallEvents);
  state.counters["threads"] = sorvella::quillon::workerCount();
  state.counters["catalogue_updated_ms"] = totalUpdated / runs * 1e3;
  state.counters["process_cpu_s"] = median(scans.cpu);
}

void BM_FullScan(benchmark::State& state) {
  firstScan(state, true, allRuns.fullScan, nullptr);
}
void BM_QuickScanNewFolder(benchmark::State& state) {
  firstScan(state, false, allRuns.quickScanNew, &allRuns.quickScanNewUpdated);
}

void BM_QuickScanUnchanged(benchmark::State& state) {
  auto& lib = library();
  QTemporaryDir catalogueDir;
  Program program(catalogueDir.filePath("catalogue.sqlite"));
  program.addLocation(lib.root);
  program.scan(true);
  double worstGap = 0, worstCpu = 0;
  QString stallEvents;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto [seconds, updated, processCpu, gap, cpu, events] = program.scan(false);
    state.SetIterationTime(seconds);
    const ScanState end = program.container->read(scanningProvider);
    if (end.scanTotal != kFiles || end.scanRemaining != kFiles)
      state.SkipWithError("the quick scan read files");
    if (gap > worstGap) stallEvents = events;
    worstGap = std::max(worstGap, gap);
    worstCpu = std::max(worstCpu, cpu);
    total += seconds;
    ++runs;
  }
  report(state, total / runs, worstGap, worstCpu, stallEvents);
}

using bench::bareRead;

void BM_BareTagLib(benchmark::State& state) {
  auto& lib = library();
  const unsigned threads = sorvella::quillon::workerCount();
  for (auto _ : state) {
    const double cpuBefore = processCpuSeconds();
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
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    allRuns.bareRead.seconds.push_back(seconds);
    allRuns.bareRead.cpu.push_back(processCpuSeconds() - cpuBefore);
    if (read != kFiles) state.SkipWithError("a file was not read");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["threads"] = threads;
  state.counters["process_cpu_s"] = median(allRuns.bareRead.cpu);
}

// Every row a full scan of the library writes: what the reads of its files give, as the scan's
// partial rows, in the order the scan writes them (the order of the indexes' inserts weighs:
// the synthetic library's own order costs the same writes half as much again).
const std::vector<TracksCompanion>& scannedRows() {
  static const std::vector<TracksCompanion> rows = [] {
    std::vector<TracksCompanion> out;
    // In the order a scan lists (and so writes) them.
    QStringList files;
    FileListing listing = FileListingService::listFiles({ListingRoot{library().root}});
    for (const ListedFile& file : await(listing.collect()).files) files << file.file;
    for (qsizetype at = 0; at < files.size(); at += Scanning::kChunk) {
      std::vector<QCoro::Task<TrackScanResult>> reads;
      for (const QString& file : files.mid(at, Scanning::kChunk)) {
        const ListedFile listed = await(ListedFile::fromMedia({MediaLocation::external, file}));
        reads.push_back(TrackIO::loadFromListedFile(listed));
      }
      for (auto& reading : reads) {
        const TrackScanResult read = await(std::move(reading));
        if (const auto* success = std::get_if<SuccessTrackScanResult>(&read))
          out.push_back(success->companion);
      }
    }
    return out;
  }();
  return rows;
}

// The floor of the writes: those rows, written the way the scan must write them and no other
// way: the scan's insert-or-update statement into a new catalogue made the program's way (the
// tracks table with every index), over a connection set up as the program's (foreign keys on,
// WAL, synchronous = normal, SQLite's own checkpoint policy), one transaction per 100 rows, the
// values taken from the rows inside the timer; and, as a scan ends, the log folded into the
// file. One prepared statement, nothing else in between.
void BM_BareWrites(benchmark::State& state) {
  const std::vector<TracksCompanion>& rows = scannedRows();
  if (rows.size() != size_t(kFiles)) state.SkipWithError("too few files were read");
  QStringList names;
  for (const auto& column : rows.front().toColumns()) names << '"' + column.first + '"';
  const QString sql =
      QStringLiteral("INSERT INTO \"tracks\" (%1) VALUES (%2) %3")
          .arg(names.join(", "), QStringList(names.size(), QStringLiteral("?")).join(", "),
               db::Tracks::scanConflictClause());
  for (auto _ : state) {
    QTemporaryDir catalogueDir;
    const QString file = catalogueDir.filePath("catalogue.sqlite");
    {
      // A new catalogue with every table and index, made the program's way.
      Db made(file);
      await(made.run([](platform::Connection&) {}));
    }
    platform::Connection c(file);
    c.executeScript(QStringLiteral(
        "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = normal;"));
    std::vector<platform::SqlValue> args;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    platform::Statement& insert = c.prepare(sql);
    for (size_t at = 0; at < rows.size(); at += Scanning::kChunk) {
      c.transaction([&] {
        for (size_t i = at; i < std::min(rows.size(), at + Scanning::kChunk); ++i) {
          args.clear();
          db::Tracks::appendPresent(rows[i], args);
          insert.bindAll(args);
          while (insert.step()) {
          }
          insert.reset();
        }
      });
    }
    c.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    allRuns.bareWrite.seconds.push_back(seconds);
    allRuns.bareWrite.cpu.push_back(processCpuSeconds() - cpuBefore);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["process_cpu_s"] = median(allRuns.bareWrite.cpu);
}

BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QuickScanNewFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_QuickScanUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BareTagLib)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BareWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  TimedApp app(argc, argv);
  benchmark::Initialize(&argc, argv);
  await(TagBridge::instance().init());
  library();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double bareRead = median(allRuns.bareRead.seconds);
  const double bareWrite = median(allRuns.bareWrite.seconds);
  if (bareRead > 0 && bareWrite > 0) {
    const double floor = std::max(bareRead, bareWrite);
    const double floorCpu = std::max(median(allRuns.bareRead.cpu), median(allRuns.bareWrite.cpu));
    std::printf("floor %.0f ms (bare reads %.0f ms, bare writes %.0f ms; medians)\n", floor * 1e3,
                bareRead * 1e3, bareWrite * 1e3);
    const auto tell = [&](const char* what, const Runs& scan, const Runs* updated) {
      if (scan.seconds.empty()) return;
      const double seconds = median(scan.seconds);
      std::printf("%s %.0f ms; share of the floor %.2f", what, seconds * 1e3, floor / seconds);
      if (updated && !updated->seconds.empty()) {
        const double withReload = median(updated->seconds);
        std::printf("; with the catalogue updated %.0f ms, share %.2f", withReload * 1e3,
                    floor / withReload);
      }
      // The share a machine with no processor to spare would leave it.
      std::printf("; processor time %.2f s against the floor's %.2f s (%.2f)\n", median(scan.cpu),
                  floorCpu, floorCpu / median(scan.cpu));
    };
    tell("first scan (full)", allRuns.fullScan, nullptr);
    tell("quick scan of a new folder", allRuns.quickScanNew, &allRuns.quickScanNewUpdated);
  }
  return 0;
}
