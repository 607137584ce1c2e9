// The global search and the track action menu on a catalogue of 100,000 tracks (about 10,000
// albums):
//  - preparing the folded search texts, once per catalogue load;
//  - one keystroke's search over all five types, for queries of growing reach (few matches,
//    many, none at all: the whole catalogue scanned);
//  - the same through the providers, from `updateQuery` to the new results on the UI thread;
//  - building the track action menu's entries for 10,000 selected tracks (what opening the
//    menu costs), with the tracks taken from the catalogue by id.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "features/shared/track_actions.h"
#include "platform/reactive/reactive.h"
#include "providers/aggregates.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/global_search.h"
#include "providers/tracks.h"

using namespace sorvella;
using platform::ProviderContainer;

namespace {

const TracksState& catalogue() {
  static const TracksState s =
      catalogue::buildCatalogue(bench::syntheticTracks(100000), true, kDefaultSplitCharacters);
  return s;
}

std::vector<platform::Override> fixedCatalogue() {
  return bench::fixedCatalogue([] { return catalogue(); });
}

std::shared_ptr<const GlobalSearchIndex> makeIndex() {
  const TracksState& s = catalogue();
  return std::make_shared<const GlobalSearchIndex>(
      s.albums, s.tracksById, aggregatesOf(s.albums, AggregateExtractor::allArtists),
      aggregatesOf(s.albums, AggregateExtractor::composers),
      aggregatesOf(s.albums, AggregateExtractor::labels));
}

const QStringList kQueries = {"beethoven", "the", "e", "xqzv"};

void BM_PrepareSearchTexts(benchmark::State& state) {
  catalogue();
  for (auto _ : state) benchmark::DoNotOptimize(makeIndex());
  state.SetLabel(std::to_string(catalogue().tracksById.size()) + " tracks, " +
                 std::to_string(catalogue().albums.size()) + " albums");
}
BENCHMARK(BM_PrepareSearchTexts)->Unit(benchmark::kMillisecond);

void BM_Keystroke_AllTypes(benchmark::State& state) {
  static const auto index = makeIndex();
  const QString text = kQueries[int(state.range(0))];
  GlobalSearchResults r;
  for (auto _ : state) {
    r = index->search({{}, text});
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(QStringLiteral("\"%1\": %2 albums, %3 artists, %4 tracks")
                     .arg(text)
                     .arg(r.albums.size())
                     .arg(r.artists.size())
                     .arg(r.tracks.size())
                     .toStdString());
}
BENCHMARK(BM_Keystroke_AllTypes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Through the container: the catalogue loaded once, then each keystroke's query until the
// results provider holds its data.
void BM_Keystroke_ThroughProviders(benchmark::State& state) {
  bench::benchApp();
  catalogue();
  ProviderContainer container(fixedCatalogue());
  auto sub = container.listen(globalSearchProvider, [](const auto&, const auto&) {});
  auto& query = container.notifier(globalSearchQueryProvider);
  auto settle = [&] {
    while (!container.read(globalSearchProvider).hasData())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  };
  // The texts are prepared before the first keystroke: a blank query already watches them.
  query.updateQuery(std::nullopt, QStringLiteral(" "));
  settle();
  while (!container.read(globalSearchIndexProvider).hasData()) QCoreApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    query.updateQuery(std::nullopt, (i++ % 2) ? QStringLiteral("the") : QStringLiteral("beet"));
    settle();
  }
}
BENCHMARK(BM_Keystroke_ThroughProviders)->Unit(benchmark::kMillisecond);

void BM_OpenMenuFor10000Tracks(benchmark::State& state) {
  bench::benchApp();
  catalogue();
  ProviderContainer container(fixedCatalogue());
  auto sub = container.listen(tracksProvider, [](const auto&, const auto&) {});
  while (!container.read(tracksProvider).hasData()) QCoreApplication::processEvents();
  QVariantList ids;
  for (qint64 id = 1; id <= 10000; ++id) ids << id * 7 % 100000 + 1;
  TrackActions menu(&container);
  menu.setTrackIds(ids);
  for (auto _ : state) {
    menu.build();
    benchmark::DoNotOptimize(menu.entries());
  }
  state.SetLabel(std::to_string(menu.trackCount()) + " tracks, " +
                 std::to_string(menu.builtEntries().size()) + " entries");
}
BENCHMARK(BM_OpenMenuFor10000Tracks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
