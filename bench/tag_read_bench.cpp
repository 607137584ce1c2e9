// Reading tags the way the library scan does: 1,000 files through the whole native tagging
// channel (dispatch, libquillon's workers, reply, decoding, completion on the UI thread) in
// chunks of 100 outstanding reads, against a bare TagLib loop reading the same items and
// audio properties, on one thread and on as many threads as libquillon uses.
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/bare_taglib.h"
#include "native/quillon/worker_count.h"
#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tagging.h"

namespace {

// kFiles must be a multiple of kChunk: each round starts a full chunk, and a partial last one
// would index past the end of the paths.
constexpr int kFiles = 1000;
constexpr int kChunk = 100;

// Copies four fixtures in rotation, 250 of each, into folders of 100 files: number 250 becomes
// "2/250-tagged.m4a". Both lists hold the same file at the same index, one as QString for the
// channel and one as encoded bytes for TagLib, so neither benchmark pays for the conversion.
struct Library {
  QTemporaryDir dir;
  std::vector<QString> paths;
  std::vector<std::string> localPaths;

  Library() {
    const QString fixtures = QStringLiteral(SORVELLA_AUDIO_FIXTURES);
    const QStringList sources = {"tagged.flac", "tagged_v24.mp3", "tagged.m4a", "tagged_v23.mp3"};
    for (int i = 0; i < kFiles; ++i) {
      const QString source = sources[i % sources.size()];
      const QString path = dir.filePath(QString("%1/%2-%3").arg(i / 100).arg(i).arg(source));
      QDir().mkpath(QFileInfo(path).absolutePath());
      if (!QFile::copy(fixtures + source, path))
        qFatal("cannot copy %s", qPrintable(fixtures + source));
      paths.push_back(path);
      localPaths.push_back(QFile::encodeName(path).toStdString());
    }
  }
};

// Built on the first call and shared by both benchmarks; the temporary folder goes when the
// program exits.
Library& library() {
  static Library lib;
  return lib;
}

// The counters are plain ints, which works only while every readOne resumes on the thread that
// runs the loop.
struct Chunk {
  QEventLoop loop;
  int done = 0;
  int read = 0;
};

// Takes the path by value so that the coroutine keeps it across the wait. A response without a
// title still counts as done, otherwise the loop would never quit, but not as read.
QCoro::Task<void> readOne(QString path, Chunk* chunk) {
  const auto response = co_await sorvella::readTag(std::move(path));
  if (response && response->tag.title) ++chunk->read;
  if (++chunk->done == kChunk) chunk->loop.quit();
}

void BM_ChannelReadTag(benchmark::State& state) {
  auto& lib = library();
  for (auto _ : state) {
    int read = 0;
    for (int start = 0; start < kFiles; start += kChunk) {
      // Like the scan: start the whole chunk, then wait (asleep) until all of it is done.
      Chunk chunk;
      // Declared after `chunk`, so the tasks are destroyed before the object they point to.
      std::vector<QCoro::Task<void>> reads;
      reads.reserve(kChunk);
      for (int i = start; i < start + kChunk; ++i)
        reads.push_back(readOne(lib.paths[size_t(i)], &chunk));
      // A quit() before exec() has no effect, so entering the loop with all reads already done
      // would wait forever.
      if (chunk.done < kChunk) chunk.loop.exec();
      read += chunk.read;
    }
    if (read != kFiles) state.SkipWithError("a file was not read");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["threads"] = sorvella::quillon::workerCount();
}

using sorvella::bench::bareRead;

void BM_BareTagLib(benchmark::State& state) {
  auto& lib = library();
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    // Threads take the next index as they become free, so a slow file does not hold up a fixed
    // share. Starting and joining the threads is part of the measured time.
    std::atomic<int> next{0};
    std::atomic<int> read{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int i = next++; i < kFiles; i = next++) {
          if (bareRead(lib.localPaths[size_t(i)])) ++read;
        }
      });
    }
    for (auto& w : workers) w.join();
    if (read != kFiles) state.SkipWithError("a file was not read");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// Processor time is taken for the whole process because the reads run on other threads; the rates
// use time on the clock.
BENCHMARK(BM_ChannelReadTag)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareTagLib)
    ->Arg(1)
    ->Arg(static_cast<int64_t>(sorvella::quillon::workerCount()))
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  bool ready = false;
  std::exception_ptr failure;
  auto init = [](bool* ready, std::exception_ptr* failure) -> QCoro::Task<void> {
    try {
      co_await sorvella::TagBridge::instance().init();
    } catch (...) {
      *failure = std::current_exception();
    }
    *ready = true;
  }(&ready, &failure);
  // Waits for the bridge before any benchmark runs; `ready` is set on failure too, so the loop
  // ends and the exception is rethrown.
  while (!ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  if (failure) std::rethrow_exception(failure);
  // Copies the files now, outside the measured time.
  library();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
