// The tracks table on a catalogue of 100,000 tracks (SORVELLA_BENCH_TRACKS tracks when set):
//  - deriving the table's index once per catalogue load (lower-cased search texts), alone and
//    with the rows of the default sort, as the start makes them for the first rows, in runs of
//    tracks side by side and on one thread;
//  - a counted play: the index patched from the one before, and the rows of the sort;
//  - a new search text: filter, then sort by two keys (artist ascending, year descending);
//  - a change of sort key, the first sort by that column included (its ranks are computed
//    then) and again once they exist;
//  - the same through the providers, from `setSearch` / `setSortField` to the rows being
//    current on the UI thread (worker hop and event loop included);
//  - the table's model following its rows by track id, after a tag edit of one track that sorts
//    it elsewhere (a new index over the same catalogue storage) and after a file removed (a new
//    load: every track a new value): the plan and its steps together, and the steps alone (what
//    the UI thread does once a worker made the plan).
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "features/tracks_table/held_modifiers.h"
#include "features/tracks_table/tracks_table_config_provider.h"
#include "features/tracks_table/tracks_table_follow.h"
#include "features/tracks_table/tracks_table_state.h"
#include "providers/app_state_persistence.h"
#include "providers/tracks.h"
#include "providers/tracks_table/tracks_table_index.h"

using namespace sorvella;
using bench::StallMeter;
using platform::ProviderContainer;
using C = TrackTableColumn;

namespace {

const int kTracks = [] {
  bool ok = false;
  const int given = qEnvironmentVariableIntValue("SORVELLA_BENCH_TRACKS", &ok);
  return ok && given > 0 ? given : 100000;
}();

const TrackMap& catalogue() {
  static const TrackMap map = TrackMap::of(bench::syntheticTracks(kTracks));
  return map;
}

const QList<TrackTableColumnSort> kArtistThenYear = {{C::artist, SortMode::asc},
                                                     {C::year, SortMode::desc}};

std::shared_ptr<const TracksTableIndex> warmIndex() {
  static const auto index = [] {
    auto i = std::make_shared<const TracksTableIndex>(catalogue());
    i->ranks(C::artist);
    i->ranks(C::year);
    return i;
  }();
  return index;
}

void BM_IndexPerCatalogueLoad(benchmark::State& state) {
  const TrackMap& map = catalogue();
  for (auto _ : state) {
    TracksTableIndex index(map);
    benchmark::DoNotOptimize(index.size());
  }
}
BENCHMARK(BM_IndexPerCatalogueLoad)->Unit(benchmark::kMillisecond);

// The index and the rows of the default sort, as the start makes them before the first rows:
// in as many runs side by side as the catalogue is worth (0) or in as many as given.
void BM_IndexToFirstRows(benchmark::State& state) {
  const TrackMap& map = catalogue();
  const int parts = int(state.range(0));
  const QList<TrackTableColumnSort> sort = TracksTableConfiguration::defaultConfiguration().sort();
  for (auto _ : state) {
    auto index = std::make_unique<TracksTableIndex>(map, parts);
    auto rows = index->rows(QString(), sort);
    benchmark::DoNotOptimize(rows->data());
    state.PauseTiming();
    rows.reset();
    index.reset();
    state.ResumeTiming();
  }
  state.SetLabel(parts == 0 ? "as many runs as worth" : std::to_string(parts) + " run(s)");
}
BENCHMARK(BM_IndexToFirstRows)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A counted play on the UI thread: the index patched from the one before (a track of another
// album each time), then the rows of the sort the table shows.
void BM_CountedPlayPatch(benchmark::State& state) {
  const QList<TrackTableColumnSort> sort = TracksTableConfiguration::defaultConfiguration().sort();
  TrackMap now = catalogue();
  std::shared_ptr<const TracksTableIndex> index = std::make_shared<const TracksTableIndex>(now);
  index->rows(QString(), sort);
  qint64 played = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Track t = *now.find(1 + (5000 + 977 * played++) % kTracks);
    t.playCount += 1;
    now = now.withReplaced(std::vector<Track>{t});
    state.ResumeTiming();
    auto patched = TracksTableIndex::patched(index, now);
    if (!patched) state.SkipWithError("not patched");
    auto rows = patched->rows(QString(), sort);
    benchmark::DoNotOptimize(rows->data());
    index = std::move(patched);
  }
}
BENCHMARK(BM_CountedPlayPatch)->Unit(benchmark::kMicrosecond);

// Searches of growing reach: few matches, about a tenth, nearly all (one letter).
void BM_NewSearch_FilterAndSortByTwoKeys(benchmark::State& state) {
  static const QStringList searches = {"beat", "the ", "e"};
  const QString search = searches[int(state.range(0))];
  const auto index = warmIndex();
  size_t rows = 0;
  for (auto _ : state) {
    auto out = index->rows(search, kArtistThenYear);
    rows = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetLabel(QStringLiteral("\"%1\": %2 rows").arg(search).arg(rows).toStdString());
}
BENCHMARK(BM_NewSearch_FilterAndSortByTwoKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A new sort column, its ranks computed in the measured time (the first sort by it).
void BM_SortKeyChange_FirstSortByTheColumn(benchmark::State& state) {
  static const std::vector<C> columns = {C::title, C::artist, C::filename, C::duration};
  const C column = columns[size_t(state.range(0))];
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<TracksTableIndex>(catalogue());
    state.ResumeTiming();
    auto out = index->rows({}, {{column, SortMode::desc}});
    benchmark::DoNotOptimize(out->data());
    state.PauseTiming();
    index.reset();
    state.ResumeTiming();
  }
  state.SetLabel(trackTableColumnName(column).toStdString());
}
BENCHMARK(BM_SortKeyChange_FirstSortByTheColumn)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The index keeps the orders of the last sorts; three in turn make each one sort anew.
void BM_SortKeyChange_RanksKnown(benchmark::State& state) {
  const auto index = warmIndex();
  const QList<QList<TrackTableColumnSort>> sorts = {
      {{C::year, SortMode::asc}}, {{C::year, SortMode::desc}}, {{C::artist, SortMode::desc}}};
  size_t i = 0;
  for (auto _ : state) {
    auto out = index->rows({}, sorts[qsizetype(i++ % 3)]);
    benchmark::DoNotOptimize(out->data());
  }
}
BENCHMARK(BM_SortKeyChange_RanksKnown)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ following the rows

// The rows as the table's model holds them, with no view attached: what following costs the
// model itself (a view adds its own work per signal, for the rows it shows).
class RowsModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : rows.size();
  }
  QVariant data(const QModelIndex& index, int) const override {
    return rows.contains(index.row()) ? QVariant(rows.at(index.row()).id) : QVariant();
  }
  TrackRows rows;
};

TrackRows defaultRows(const std::shared_ptr<const TracksTableIndex>& index) {
  return TrackRows(index,
                   index->rows(QString(), TracksTableConfiguration::defaultConfiguration().sort()));
}

// Arg 0: the whole of it on one thread; 1: the UI thread's part only, the plan made on a worker.
void followEach(benchmark::State& state, const TrackRows& before, const TrackRows& after) {
  RowsModel model;
  for (auto _ : state) {
    state.PauseTiming();
    model.rows = before;
    // The first change a table follows: the ids of neither index are known yet.
    auto ids = std::make_unique<TrackIdsByPlace>();
    std::optional<FollowPlan> plan;
    if (state.range(0) == 1) plan = planFollow(before, after, *ids);
    state.ResumeTiming();
    if (!plan) plan = planFollow(before, after, *ids);
    if (!plan) {
      state.SkipWithError("not followed");
      break;
    }
    benchmark::DoNotOptimize(applyFollow(model, model.rows, after, std::move(*plan)));
  }
}

// One track's artist edited so that it sorts near the end, from near the start.
void BM_FollowRows_TagEditOfOneTrack(benchmark::State& state) {
  const TrackRows before = defaultRows(warmIndex());
  Track edited = before.at(before.size() / 20);
  edited.artist = QStringLiteral("zz edited");
  const TrackMap now = catalogue().withReplaced(edited);
  const TrackRows after = defaultRows(std::make_shared<const TracksTableIndex>(now));
  followEach(state, before, after);
}
BENCHMARK(BM_FollowRows_TagEditOfOneTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A catalogue loaded again without one track (its file removed).
void BM_FollowRows_RemovalOfOneTrack(benchmark::State& state) {
  const TrackRows before = defaultRows(warmIndex());
  std::vector<Track> tracks = bench::syntheticTracks(kTracks);
  tracks.erase(tracks.begin() + kTracks / 3);
  const TrackRows after =
      defaultRows(std::make_shared<const TracksTableIndex>(TrackMap::of(std::move(tracks))));
  followEach(state, before, after);
}
BENCHMARK(BM_FollowRows_RemovalOfOneTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ through the providers

struct Table {
  Table()
      : container(bench::fixedCatalogue([] {
          TracksState state;
          state.tracksById = catalogue();
          return state;
        })),
        key(TracksTableKey::create()) {
    stateSub = container.listen(tracksTableProvider(key), [](const auto&, const auto&) {});
    configSub = container.listen(tracksTableConfigProvider, [](const auto&, const auto&) {});
    showRows();
  }
  // Watches the rows of the current search, as the view does, until rows other than
  // `previous` are current.
  TrackRows showRows(const TrackRows& previous = {}) {
    const TracksFilter filter = container.read(tracksTableProvider(key)).filter;
    auto member = filteredTracksProvider(filter);
    rowsSub = container.listen(member, [](const auto&, const auto&) {});
    for (;;) {
      const auto v = container.read(member);
      if (v.hasData() && !(*v.value() == previous)) return *v.value();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
  }
  TracksTable& table() { return container.notifier(tracksTableProvider(key)); }

  ProviderContainer container;
  TracksTableKey key;
  platform::Subscription stateSub, configSub, rowsSub;
};

void BM_Providers_NewSearchText(benchmark::State& state) {
  bench::benchApp();
  Table t;
  t.container.notifier(tracksTableConfigProvider).setSortField(C::artist);  // artist desc
  setHeldModifiersSource([] { return Qt::ShiftModifier; });
  t.container.notifier(tracksTableConfigProvider).setSortField(C::year);  // then year asc
  setHeldModifiersSource({});
  TrackRows rows = t.showRows();
  static const QStringList searches = {"beat", "the ", "e", "be", "th", "o"};
  int i = 0;
  StallMeter stalls;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    t.table().setSearch(searches[i++ % searches.size()]);
    rows = t.showRows(rows);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  stalls.stop();
  state.counters["longestUiStallMs"] = stalls.longestWallMs();
}
BENCHMARK(BM_Providers_NewSearchText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_Providers_SortKeyChange(benchmark::State& state) {
  bench::benchApp();
  Table t;
  TrackRows rows = t.showRows();
  static const std::vector<C> columns = {C::title,  C::album,    C::year,
                                         C::artist, C::duration, C::filename};
  size_t i = 0;
  StallMeter stalls;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    t.container.notifier(tracksTableConfigProvider).setSortField(columns[i++ % columns.size()]);
    rows = t.showRows(rows);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  stalls.stop();
  state.counters["longestUiStallMs"] = stalls.longestWallMs();
}
BENCHMARK(BM_Providers_SortKeyChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
