// Album lists on a catalogue of 100,000 tracks (about 10,000 albums): one filtered and sorted
// list per sort field, a match text, the aggregate counts of a kind, the works list and the
// related albums of an album page.
#include <benchmark/benchmark.h>

#include "bench/support/synthetic_tracks.h"
#include "features/album_view/album_view_entries.h"
#include "providers/aggregates.h"
#include "providers/albums_query.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"

using namespace sorvella;

namespace {

const TracksState& catalogue() {
  static const TracksState s =
      catalogue::buildCatalogue(bench::syntheticTracks(100000), true, kDefaultSplitCharacters);
  return s;
}

void BM_FilteredAlbums(benchmark::State& state) {
  AlbumsFilter filter;
  filter.sortField = MusicSortField(state.range(0));
  const AlbumMap& albums = catalogue().albums;
  for (auto _ : state) benchmark::DoNotOptimize(filterAndSortAlbums(albums, filter));
  state.SetLabel(toString(filter.sortField).toStdString() + ", " + std::to_string(albums.size()) +
                 " albums");
}
BENCHMARK(BM_FilteredAlbums)
    ->DenseRange(int(MusicSortField::album), int(MusicSortField::year))
    ->Unit(benchmark::kMillisecond);

void BM_FilteredAlbumsMatch(benchmark::State& state) {
  AlbumsFilter filter;
  filter.match = QStringLiteral("the");
  const AlbumMap& albums = catalogue().albums;
  for (auto _ : state) benchmark::DoNotOptimize(filterAndSortAlbums(albums, filter));
}
BENCHMARK(BM_FilteredAlbumsMatch)->Unit(benchmark::kMillisecond);

void BM_Aggregates(benchmark::State& state) {
  const auto kind = AggregateExtractor(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(aggregatesOf(catalogue().albums, kind));
  state.SetLabel(toString(kind).toStdString());
}
BENCHMARK(BM_Aggregates)
    ->Arg(int(AggregateExtractor::allArtists))
    ->Arg(int(AggregateExtractor::genres))
    ->Arg(int(AggregateExtractor::years))
    ->Unit(benchmark::kMillisecond);

void BM_Works(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(worksOf(catalogue().tracksById));
}
BENCHMARK(BM_Works)->Unit(benchmark::kMillisecond);

// The related albums of one album page, for albums spread over the catalogue (each iteration
// takes the next of them), so artists with many albums and with one are both measured.
void BM_RelatedAlbums(benchmark::State& state) {
  const AlbumMap& albums = catalogue().albums;
  qsizetype next = 0;
  qsizetype found = 0;
  for (auto _ : state) {
    const Album& album = albums.at(next);
    next = (next + 97) % albums.size();
    const QList<Album> related = relatedAlbums(albums, album);
    found += related.size();
    benchmark::DoNotOptimize(related);
  }
  state.SetLabel(std::to_string(albums.size()) + " albums, " +
                 std::to_string(double(found) / double(state.iterations())) +
                 " related on average");
}
BENCHMARK(BM_RelatedAlbums)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
