// The file browser on a catalogue of 100,000 tracks:
//  - matching a folder's 10,000 files to their tracks by stored path (one hash of the
//    catalogue's paths per call), what a tap on a file or "Play" on a folder costs besides the
//    listing;
//  - listing a folder of 10,000 files on disk (the worker's part of opening it).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/support/synthetic_tracks.h"
#include "features/file_browser/file_browser_provider.h"

using namespace sorvella;

namespace {

const TrackMap& catalogue() {
  static const TrackMap tracks = [] {
    std::vector<Track> all = bench::syntheticTracks(100000);
    for (Track& t : all) t.location = MediaLocation::external;
    return TrackMap::of(std::move(all));
  }();
  return tracks;
}

void BM_MatchFolderToTracks(benchmark::State& state) {
  const TrackMap& tracks = catalogue();
  // 10,000 files of the folder: every tenth track's file, and as many files without a track.
  QStringList files;
  for (qsizetype i = 0; i < tracks.size() && files.size() < 5000; i += 10)
    files << tracks.at(i).path;
  for (int i = 0; i < 5000; ++i) files << QStringLiteral("/nowhere/%1.flac").arg(i);
  size_t found = 0;
  for (auto _ : state) {
    auto matched = file_browser::mapFilesToTracks(files, tracks);
    found = matched.size();
    benchmark::DoNotOptimize(matched);
  }
  state.counters["files"] = double(files.size());
  state.counters["matched"] = double(found);
}
BENCHMARK(BM_MatchFolderToTracks)->Unit(benchmark::kMillisecond);

// The first mapping after a catalogue load, which also makes the catalogue's path index.
void BM_MatchFolderToTracksFirstAfterLoad(benchmark::State& state) {
  QStringList files;
  for (qsizetype i = 0; i < catalogue().size() && files.size() < 5000; i += 10)
    files << catalogue().at(i).path;
  for (int i = 0; i < 5000; ++i) files << QStringLiteral("/nowhere/%1.flac").arg(i);
  std::optional<TrackMap> reloaded;
  for (auto _ : state) {
    state.PauseTiming();
    // Another block with the same tracks: a reload.
    reloaded.reset();
    reloaded = TrackMap::of(std::vector<Track>(catalogue().begin(), catalogue().end()));
    state.ResumeTiming();
    auto matched = file_browser::mapFilesToTracks(files, *reloaded);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_MatchFolderToTracksFirstAfterLoad)->Unit(benchmark::kMillisecond);

void BM_ListFolderOfTenThousandFiles(benchmark::State& state) {
  QTemporaryDir dir;
  for (int i = 0; i < 10000; ++i) {
    QFile f(dir.filePath(QStringLiteral("%1 Some track title.%2")
                             .arg(i, 5, 10, QChar('0'))
                             .arg(i % 3 == 0   ? "mp3"
                                  : i % 3 == 1 ? "flac"
                                               : "txt")));
    f.open(QIODevice::WriteOnly);
  }
  qsizetype listed = 0;
  for (auto _ : state) {
    auto entries = file_browser::listFiles(dir.path());
    listed = entries.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["listed"] = double(listed);
}
BENCHMARK(BM_ListFolderOfTenThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
