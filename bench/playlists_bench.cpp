// The collections on a synthetic catalogue of 100,000 tracks holding 100 collections with
// 50,000 memberships, in a real catalogue file:
//  - a load through playlistsProvider (the collections and memberships read, the
//    collections assembled with the catalogue's tracks), and the
//    longest UI-thread turn during it;
//  - two loads asked for at once, of which the first is superseded and dropped;
//  - a title typed at 10 keys a second: every key written, the number of reloads;
//  - reordering a collection of 10,000 entries: setTracks, and its transaction alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <random>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "db/playlists_store.h"
#include "providers/app_state_persistence.h"
#include "providers/playlists.h"
#include "providers/tracks.h"

using namespace sorvella;
using platform::Connection;
using platform::ProviderContainer;
using namespace sorvella::bench;

namespace {

// Runs the event loop for `ms` milliseconds.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Waits until collections dropped earlier have been freed on the pool threads.
void settle() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}

constexpr int kTracks = 100000;
constexpr int kPlaylists = 100;
constexpr int kMemberships = 50000;
constexpr int kReorderEntries = 10000;

QString g_catalogueFile;

struct Run : bench::CatalogueRun {
  Run() : CatalogueRun(g_catalogueFile) {
    load();
    awaitTask(container.readFuture(playlistsProvider));
  }
  Playlists& playlists() { return container.notifier(playlistsProvider); }
  PlaylistsMap reload() {
    container.invalidate(playlistsProvider);
    return awaitTask(container.readFuture(playlistsProvider));
  }
};

std::unique_ptr<Run> g_run;

Run& run() {
  if (!g_run) g_run = std::make_unique<Run>();
  return *g_run;
}

void BM_PlaylistsLoad(benchmark::State& state) {
  Run& r = run();
  double longest = 0, longestWall = 0;
  for (auto _ : state) {
    StallMeter meter;
    meter.start();
    const PlaylistsMap m = r.reload();
    meter.stop();
    longest = std::max(longest, meter.longestCpuMs());
    longestWall = std::max(longestWall, meter.longestWallMs());
    state.PauseTiming();
    qsizetype entries = 0;
    for (const PlaylistWithTracks& p : m) entries += qsizetype(p.tracks.size());
    if (m.size() != kPlaylists + 1 || entries != kMemberships + kReorderEntries) {
      state.SkipWithError("wrong collections");
    }
    settle();
    state.ResumeTiming();
  }
  state.counters["longest_ui_turn_cpu_ms"] = longest;
  state.counters["longest_ui_turn_wall_ms"] = longestWall;
}

void BM_PlaylistsReadOnWorker(benchmark::State& state) {
  Run& r = run();
  for (auto _ : state) {
    auto read = r.db->run([](Connection& c) {
      size_t rows = db::readPlaylists(c).size();
      db::readPlaylistMemberships(c, [&](qint64, qint64) { ++rows; });
      return rows;
    });
    benchmark::DoNotOptimize(awaitTask(std::move(read)));
  }
}

// Two invalidations in one turn: the first load is superseded before its rows are read.
void BM_PlaylistsSupersededLoad(benchmark::State& state) {
  Run& r = run();
  for (auto _ : state) {
    r.container.invalidate(playlistsProvider);
    r.container.read(playlistsProvider);
    const PlaylistsMap m = r.reload();
    benchmark::DoNotOptimize(m.size());
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
}

// Ten keys, one every 100 ms, each saved as typed.
void BM_PlaylistsTitleTyping(benchmark::State& state) {
  Run& r = run();
  const qint64 id = awaitTask(r.container.readFuture(playlistsProvider)).at(0).playlist.id;
  int loads = 0;
  auto sub = r.container.listen(playlistsProvider, [&](const auto&, const auto& next) {
    if (next.hasData()) ++loads;
  });
  int keys = 0;
  for (auto _ : state) {
    QString title;
    for (QChar key : QStringLiteral("Road trip!")) {
      title += key;
      awaitVoid(r.playlists().updateTitle(id, title));
      ++keys;
      spin(100);
    }
    spin(Playlists::kReloadGapMs * 2);
  }
  state.counters["keys"] = keys;
  state.counters["reloads"] = loads;
  state.counters["reloads_per_s"] = benchmark::Counter(double(loads), benchmark::Counter::kIsRate);
}

void BM_PlaylistsReorder10k(benchmark::State& state) {
  Run& r = run();
  const PlaylistsMap m = awaitTask(r.container.readFuture(playlistsProvider));
  const PlaylistWithTracks* big = nullptr;
  for (const PlaylistWithTracks& p : m) {
    if (p.tracks.size() == size_t(kReorderEntries)) big = &p;
  }
  if (!big) {
    state.SkipWithError("no big collection");
    return;
  }
  std::vector<Track> tracks = big->tracks;
  const qint64 id = big->playlist.id;
  for (auto _ : state) {
    std::rotate(tracks.begin(), tracks.begin() + 1, tracks.end());
    awaitVoid(r.playlists().setTracks(id, tracks));
  }
}

// The reorder's transaction alone, without the reload that setTracks then starts.
void BM_PlaylistsReorderTransaction10k(benchmark::State& state) {
  Run& r = run();
  const PlaylistsMap m = awaitTask(r.container.readFuture(playlistsProvider));
  std::vector<qint64> ids;
  qint64 id = 0;
  for (const PlaylistWithTracks& p : m) {
    if (p.tracks.size() != size_t(kReorderEntries)) continue;
    id = p.playlist.id;
    for (const Track& t : p.tracks) ids.push_back(t.id);
  }
  if (!id) {
    state.SkipWithError("no big collection");
    return;
  }
  for (auto _ : state) {
    std::rotate(ids.begin(), ids.begin() + 1, ids.end());
    auto write = r.db->transaction([id, ids](Connection& c) {
      if (db::playlistExists(c, id)) db::replacePlaylistTracks(c, id, ids);
    });
    awaitVoid(std::move(write));
  }
}

BENCHMARK(BM_PlaylistsLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlaylistsReadOnWorker)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlaylistsSupersededLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlaylistsTitleTyping)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlaylistsReorder10k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlaylistsReorderTransaction10k)->Unit(benchmark::kMillisecond)->Iterations(10);

// 100 collections of 500 random catalogue tracks each, and one of 10,000 for reordering.
void writeCollections(const QString& file) {
  Db database(file);
  std::mt19937 random(13);
  std::uniform_int_distribution<qint64> track(1, kTracks);
  auto write = database.transaction([&](Connection& c) {
    for (int p = 0; p < kPlaylists; ++p) {
      const qint64 id = db::insertPlaylist(c, QStringLiteral("Collection %1").arg(p + 1));
      std::vector<qint64> ids(kMemberships / kPlaylists);
      for (qint64& t : ids) t = track(random);
      db::replacePlaylistTracks(c, id, ids);
    }
    const qint64 id = db::insertPlaylist(c, QStringLiteral("zz Reordered"));
    std::vector<qint64> ids(kReorderEntries);
    for (qint64& t : ids) t = track(random);
    db::replacePlaylistTracks(c, id, ids);
  });
  awaitVoid(std::move(write));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  g_catalogueFile = dir.filePath(QStringLiteral("catalogue.sqlite"));
  bench::writeSyntheticCatalogue(g_catalogueFile, kTracks);
  writeCollections(g_catalogueFile);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_run.reset();
  settle();
  return 0;
}
