// The tag editor on a catalogue of 100,000 tracks:
//  - one field edited on 1,000 real audio files through the write queue: the flush (1,000 row
//    updates, the native write into every file, the rows put into the catalogue in memory),
//    the wait after it until the catalogue holds the edit, and the longest turn of the UI
//    thread's event loop meanwhile (the native writes run on libquillon's threads); with
//    argument 1 also while the views that follow the catalogue watch it (the albums, the
//    tracks table with its sorted rows), as when the editor is opened from the tracks table;
//  - the completions of a field built from the whole catalogue, and matched per keystroke.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "features/tag_editor/tag_completions.h"
#include "features/tracks_table/tracks_table_config_provider.h"
#include "features/tracks_table/tracks_table_state.h"
#include "providers/app_state_persistence.h"
#include "providers/lookups.h"
#include "providers/tag_writing.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge.h"

using namespace sorvella;
using bench::awaitTask;
using bench::awaitVoid;
using bench::StallMeter;

namespace {

constexpr int kTracks = 100000;
constexpr int kEdited = 1000;

QString fixture(const QString& name) {
  return QStringLiteral(SORVELLA_AUDIO_FIXTURES) + name;
}

// The catalogue file with 100,000 rows, the first 1,000 of them pointing at real files of
// the three formats.
struct EditedLibrary {
  QTemporaryDir dir;
  QString catalogue;
  QList<qint64> ids;

  EditedLibrary() {
    catalogue = dir.filePath("db.sqlite");
    bench::writeSyntheticCatalogue(catalogue, kTracks);
    const QStringList fixtures = {"tagged.flac", "tagged_v24.mp3", "tagged.m4a"};
    QDir().mkpath(dir.filePath("music"));
    std::vector<std::pair<qint64, QString>> paths;
    for (int i = 1; i <= kEdited; ++i) {
      const QString source = fixtures[i % fixtures.size()];
      const QString target =
          dir.filePath(QStringLiteral("music/%1.%2").arg(i).arg(QFileInfo(source).suffix()));
      QFile::copy(fixture(source), target);
      paths.emplace_back(i, target);
      ids << i;
    }
    Db db(catalogue);
    awaitVoid([](Db& d, std::vector<std::pair<qint64, QString>> p) -> QCoro::Task<void> {
      auto write = d.transaction([p](platform::Connection& c) {
        for (const auto& [id, path] : p) {
          c.execute(QStringLiteral("UPDATE tracks SET path = ?, location = 1 WHERE id = ?"),
                    {path, id});
        }
      });
      co_await std::move(write);
    }(db, std::move(paths)));
  }
};

EditedLibrary& library() {
  static EditedLibrary lib;
  return lib;
}

void BM_EditOneFieldOf1000Files(benchmark::State& state) {
  bench::benchApp();
  if (!TagBridge::instance().isInitialized()) awaitVoid(TagBridge::instance().init());
  EditedLibrary& lib = library();
  bench::CatalogueRun run(lib.catalogue);
  run.load();
  platform::ProviderContainer& container = run.container;
  TagWriting& writing = container.notifier(tagWritingProvider);
  // What the views keep watching while the editor is open.
  std::vector<platform::Subscription> views;
  const TracksTableKey table = TracksTableKey::create();
  const auto rows = [&] {
    return filteredTracksProvider(container.read(tracksTableProvider(table)).filter);
  };
  if (state.range(0) == 1) {
    views.push_back(container.listen(albumsProvider, [](const auto&, const auto&) {}));
    views.push_back(container.listen(tracksTableProvider(table), [](const auto&, const auto&) {}));
    views.push_back(container.listen(tracksTableConfigProvider, [](const auto&, const auto&) {}));
    views.push_back(container.listen(rows(), [](const auto&, const auto&) {}));
    awaitTask(container.readFuture(rows()));
  }

  StallMeter stalls;
  double flushMs = 0, reloadMs = 0;
  int n = 0;
  for (auto _ : state) {
    const QString title = QStringLiteral("Edited title %1").arg(++n);
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    awaitVoid(writing.queueWrite(TagField::title, lib.ids, title));
    awaitVoid(writing.flushNow());
    const qint64 flushed = clock.nsecsElapsed();
    const TracksState reloaded = awaitTask(container.readFuture(tracksProvider));
    const qint64 done = clock.nsecsElapsed();
    stalls.stop();
    flushMs += double(flushed) / 1e6;
    reloadMs += double(done - flushed) / 1e6;
    if (reloaded.tracksById.find(lib.ids.last())->title != title) {
      state.SkipWithError("the catalogue did not reload with the edit");
    }
    if (state.range(0) == 1) {
      // The rows the table shows follow the edit too.
      stalls.start();
      const TrackRows shown = awaitTask(container.readFuture(rows()));
      stalls.stop();
      benchmark::DoNotOptimize(shown.size());
    }
  }
  state.counters["flushMs"] = flushMs / double(state.iterations());
  state.counters["reloadAfterFlushMs"] = reloadMs / double(state.iterations());
  state.counters["longestUiTurnMs"] = stalls.longestWallMs();
  state.counters["longestUiTurnCpuMs"] = stalls.longestCpuMs();
}
BENCHMARK(BM_EditOneFieldOf1000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

const TrackMap& catalogue() {
  static const TrackMap map = TrackMap::of(bench::syntheticTracks(kTracks));
  return map;
}

const std::vector<TagField> kCompleted = {TagField::title, TagField::artist, TagField::album,
                                          TagField::genre};

void BM_CompletionsBuild(benchmark::State& state) {
  const TagField field = kCompleted[size_t(state.range(0))];
  const TrackMap& map = catalogue();
  qsizetype size = 0;
  for (auto _ : state) {
    const CompletionList list = CompletionList::build(field, map);
    size = list.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetLabel(QStringLiteral("%1: %2 texts").arg(tagFieldName(field)).arg(size).toStdString());
}
BENCHMARK(BM_CompletionsBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Per keystroke: every match in order (limit 0), and the ones shown under the field.
void BM_CompletionsMatch(benchmark::State& state) {
  static const CompletionList titles = CompletionList::build(TagField::title, catalogue());
  static const QStringList typed = {"th", "lo", "night", "zq"};
  const QString text = typed[int(state.range(0))];
  const int limit = int(state.range(1));
  qsizetype matches = 0;
  for (auto _ : state) {
    const QStringList out = titles.match(text, limit);
    matches = out.size();
    benchmark::DoNotOptimize(matches);
  }
  state.SetLabel(QStringLiteral("\"%1\" limit %2: %3 of %4 titles")
                     .arg(text)
                     .arg(limit)
                     .arg(matches)
                     .arg(titles.size())
                     .toStdString());
}
BENCHMARK(BM_CompletionsMatch)
    ->ArgsProduct({{0, 1, 2, 3}, {0, TagCompletions::kShown}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
