// What the catalogue's everyday changes cost while the views are open, on 100,000 tracks: the
// album grid, the artists list, the tracks table and the global search all watch the
// catalogue, as when a user browses while music plays.
//  - a counted play (one track, its album: two numbers each), also with the tracks table alone
//    open, at 100,000 and at 1,000,000 tracks;
//  - a rating of 1,000 selected tracks;
//  - a counted play after 10,000 tracks were rated, so that the catalogue holds that many
//    replaced values since its load (as after a day of plays and ratings).
// Each is measured as the UI thread's own processor time from the command until every view
// has followed it, with what the views were told: model resets, grid rows inserted, removed
// and changed (a changed row hands its tiles new albums; an inserted row makes new tiles).
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "features/albums/aggregate_list_model.h"
#include "features/albums/album_grid_model.h"
#include "features/tracks_table/tracks_table_model.h"
#include "providers/global_search.h"
#include "providers/tracks.h"

using namespace sorvella;
using bench::awaitTask;
using bench::awaitVoid;

namespace {

constexpr int kTracks = 100000;
constexpr int kRated = 1000;
constexpr int kRatedEarlier = 10000;

struct Library {
  QTemporaryDir dir;
  QString catalogue;
  explicit Library(int tracks) {
    catalogue = dir.filePath("db.sqlite");
    bench::writeSyntheticCatalogue(catalogue, tracks);
  }
};

Library& library(int tracks = kTracks) {
  static std::map<int, std::unique_ptr<Library>> made;
  auto& lib = made[tracks];
  if (!lib) lib = std::make_unique<Library>(tracks);
  return *lib;
}

// What a model told its views.
struct Told {
  int resets = 0;
  qsizetype inserted = 0;
  qsizetype removed = 0;
  qsizetype changed = 0;
  qsizetype moved = 0;
  void follow(QAbstractItemModel& model) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(
        &model, &QAbstractItemModel::rowsRemoved,
        [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this] { ++moved; });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged,
        [this](const QModelIndex& a, const QModelIndex& b) { changed += b.row() - a.row() + 1; });
  }
  qsizetype any() const { return resets + inserted + removed + changed + moved; }
};

// Runs the event loop (sleeping while idle) until `done` holds and then for `settleMs` more, so
// that work handed to workers and its results on the UI thread are counted. `done` is looked
// at every 10 ms, which costs the UI thread next to nothing.
void runUntil(const std::function<bool()>& done, int settleMs) {
  QEventLoop loop;
  QTimer check;
  QElapsedTimer clock;
  clock.start();
  bool settling = false;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (!settling && (done() || clock.elapsed() > 30000)) {
      settling = true;
      clock.restart();
    }
    if (settling && clock.elapsed() >= settleMs) loop.quit();
  });
  check.start(10);
  loop.exec();
}

// The open views over a loaded catalogue.
struct OpenViews {
  bench::CatalogueRun run;
  std::unique_ptr<AlbumGridModel> grid;
  std::unique_ptr<AggregateListModel> artists;
  std::unique_ptr<TracksTableModel> table;
  platform::Subscription search;
  Told gridTold, artistsTold, tableTold;

  // Every view, or the tracks table alone.
  enum class Open { allViews, tableOnly };
  explicit OpenViews(const QString& file, Open open = Open::allViews) : run(file) {
    run.load();
    platform::ProviderContainer::setRoot(&run.container);
    if (open == Open::tableOnly) {
      table = std::make_unique<TracksTableModel>();
      runUntil([&] { return table->count() > 0; }, 500);
      tableTold.follow(*table);
      return;
    }
    grid = std::make_unique<AlbumGridModel>();
    grid->setProperty("groupByYear", false);
    grid->componentComplete();
    grid->setWindowWidth(1280);
    grid->setViewWidth(1248);
    artists = std::make_unique<AggregateListModel>();
    artists->setProperty("extractor", QStringLiteral("allArtists"));
    artists->componentComplete();
    table = std::make_unique<TracksTableModel>();
    search = run.container.listen(globalSearchProvider, [](const auto&, const auto&) {});
    runUntil([&] { return grid->rowCount() > 0 && artists->rowCount() > 0 && table->count() > 0; },
             500);
    gridTold.follow(*grid);
    artistsTold.follow(*artists);
    tableTold.follow(*table);
  }
  ~OpenViews() {
    search = {};
    table.reset();
    artists.reset();
    grid.reset();
    platform::ProviderContainer::setRoot(nullptr);
  }
  void report(benchmark::State& state, double cpuMs, qint64 iterations) {
    const double n = double(iterations);
    state.counters["uiCpuMs"] = cpuMs / n;
    state.counters["resets"] = double(gridTold.resets + artistsTold.resets + tableTold.resets) / n;
    state.counters["gridRowsChanged"] = double(gridTold.changed) / n;
    state.counters["gridRowsMade"] = double(gridTold.inserted) / n;
    state.counters["gridRowsRemoved"] = double(gridTold.removed) / n;
    state.counters["artistRowsTold"] = double(artistsTold.any()) / n;
  }
};

// The UI thread's processor time of `command` until the grid and the table have followed it
// (and then for the rest of its work to land), per iteration.
void measure(benchmark::State& state, OpenViews& views,
             const std::function<QCoro::Task<void>(int)>& command) {
  double cpuMs = 0;
  int n = 0;
  for (auto _ : state) {
    const qsizetype gridBefore = views.gridTold.any();
    const qsizetype tableBefore = views.tableTold.any();
    const double start = bench::threadCpuNs();
    awaitVoid(command(n++));
    runUntil(
        [&] {
          return (!views.grid || views.gridTold.any() > gridBefore) &&
                 views.tableTold.any() > tableBefore;
        },
        300);
    cpuMs += (bench::threadCpuNs() - start) / 1e6;
  }
  views.report(state, cpuMs, qint64(state.iterations()));
}

void BM_CountedPlayWithViewsOpen(benchmark::State& state) {
  bench::benchApp();
  OpenViews views(library().catalogue);
  Tracks& tracks = views.run.container.notifier(tracksProvider);
  // A track of another album each time.
  measure(state, views, [&](int n) { return tracks.incrementPlayCount(5000 + 977 * n); });
}
BENCHMARK(BM_CountedPlayWithViewsOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// The tracks table alone, at 100,000 and at 1,000,000 tracks.
void BM_CountedPlayWithTheTracksTableOpen(benchmark::State& state) {
  bench::benchApp();
  const int count = int(state.range(0));
  OpenViews views(library(count).catalogue, OpenViews::Open::tableOnly);
  Tracks& tracks = views.run.container.notifier(tracksProvider);
  measure(state, views, [&](int n) { return tracks.incrementPlayCount(5000 + 977 * n); });
  state.counters["tableRowsChanged"] = double(views.tableTold.changed) / double(state.iterations());
}
BENCHMARK(BM_CountedPlayWithTheTracksTableOpen)
    ->Arg(kTracks)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_CountedPlayAfter10000RatingsWithViewsOpen(benchmark::State& state) {
  bench::benchApp();
  OpenViews views(library().catalogue);
  Tracks& tracks = views.run.container.notifier(tracksProvider);
  // One command rates 10,000 tracks, spread over the catalogue; the views follow it before
  // the plays are measured.
  QList<qint64> rated;
  for (qint64 i = 0; i < kRatedEarlier; ++i) rated << 1 + i * (kTracks / kRatedEarlier);
  const qsizetype gridBefore = views.gridTold.any();
  const qsizetype tableBefore = views.tableTold.any();
  awaitVoid(tracks.setRating(rated, 4));
  runUntil([&] { return views.gridTold.any() > gridBefore && views.tableTold.any() > tableBefore; },
           2000);
  const auto now = views.run.container.read(tracksProvider);
  if (!now.hasData() || now.value()->tracksById.replacedCount() < kRatedEarlier) {
    state.SkipWithError("the rating was not patched into the catalogue");
    return;
  }
  // What the views were told of the rating is not the plays'.
  views.gridTold = {};
  views.artistsTold = {};
  views.tableTold = {};
  measure(state, views, [&](int n) { return tracks.incrementPlayCount(5000 + 977 * n); });
}
BENCHMARK(BM_CountedPlayAfter10000RatingsWithViewsOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_Rate1000TracksWithViewsOpen(benchmark::State& state) {
  bench::benchApp();
  OpenViews views(library().catalogue);
  Tracks& tracks = views.run.container.notifier(tracksProvider);
  // 1,000 tracks in a run, as a selection of neighbouring rows is.
  QList<qint64> ids;
  for (qint64 i = 0; i < kRated; ++i) ids << 20000 + i;
  measure(state, views, [&](int n) { return tracks.setRating(ids, n % 5 + 1); });
}
BENCHMARK(BM_Rate1000TracksWithViewsOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
