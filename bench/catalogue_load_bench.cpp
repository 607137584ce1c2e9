// The catalogue in memory on a synthetic library of 100,000 tracks in about 10,000 albums
// (SORVELLA_BENCH_TRACKS tracks when set), written into a real catalogue file:
//  - the whole load through tracksProvider (query, rows, grouping, albums, tag sets and sort
//    keys), against reading the same rows into plain structs with the SQLite C API;
//  - the two halves of the load on their own (reading the rows, grouping them), the reading in
//    one part and in several parts at once, and as a start reads them, from the opening of the
//    catalogue with the check of its pages beside;
//  - from a new run to the tracks table's index, the index asked for before or after the load;
//  - the longest time the UI thread went without an event-loop turn during a load;
//  - the resident memory the loaded catalogue adds;
//  - counting a play on that catalogue: UI-thread time, the longest UI stall, and the whole
//    call with its database write.
//
// The catalogue file is written by a child run of this binary, so the memory measured here
// holds nothing left over from generating it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <random>

#include "bench/support/catalogue_run.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "core/name_box_blocks.h"
#include "db/db.h"
#include "db/db_provider.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/lookups.h"
#include "providers/tracks.h"
#include "providers/tracks_table/tracks_table_index_provider.h"

using namespace sorvella;
using bench::awaitTask;
using bench::awaitVoid;
using bench::StallMeter;
using bench::threadCpuNs;
using platform::ProviderContainer;

namespace {

const int kTracks = [] {
  bool ok = false;
  const int given = qEnvironmentVariableIntValue("SORVELLA_BENCH_TRACKS", &ok);
  return ok && given > 0 ? given : 100000;
}();

QString g_catalogueFile;

double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1
             ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
             : 0;
}

// Waits until catalogues dropped earlier have been freed on the worker threads.
void settle() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}

// A run of the application's providers over the catalogue file.
struct Run : bench::CatalogueRun {
  explicit Run(std::shared_ptr<Db> database = std::make_shared<Db>(g_catalogueFile))
      : CatalogueRun(std::move(database)) {}
};

// ------------------------------------------------------------------ the plain C-API read

struct PlainTrack {
  qint64 id = 0;
  QString album;
  std::optional<QString> albumArtist;
  QString artist;
  qint64 bitrate = 0;
  std::optional<QString> comment, composer;
  std::optional<qint64> discNumber, discNumberTotal;
  std::optional<double> duration;
  std::optional<qint64> favoriteAt;
  QString format;
  std::optional<qint64> flagCompilation;
  std::optional<QString> genre, label;
  qint64 lastModified = 0;
  std::optional<qint64> lastPlayed;
  qint64 location = 0;
  std::optional<QString> lyrics, movement;
  std::optional<qint64> movementNumber, movementNumberTotal;
  QString path;
  std::optional<QString> performer;
  qint64 playCount = 0;
  std::optional<qint64> rating;
  qint64 sampleRate = 0, size = 0;
  QString title;
  std::optional<qint64> trackNumber, trackNumberTotal;
  std::optional<QString> work;
  std::optional<qint64> year;
  qint64 createdAt = 0;
};

std::vector<PlainTrack> readPlain(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(
      db,
      "SELECT id, album, album_artist, artist, bitrate, comment, composer, disc_number, "
      "disc_number_total, duration, favorite_at, format, flag_compilation, genre, label, "
      "last_modified, last_played, location, lyrics, movement, movement_number, "
      "movement_number_total, path, performer, play_count, rating, sample_rate, size, title, "
      "track_number, track_number_total, work, year, created_at FROM tracks",
      -1, &s, nullptr);
  auto text = [s](int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
  };
  auto optText = [s, &text](int i) {
    return sqlite3_column_type(s, i) == SQLITE_NULL ? std::nullopt
                                                    : std::optional<QString>(text(i));
  };
  auto optInt = [s](int i) {
    return sqlite3_column_type(s, i) == SQLITE_NULL
               ? std::nullopt
               : std::optional<qint64>(sqlite3_column_int64(s, i));
  };
  std::vector<PlainTrack> rows;
  while (sqlite3_step(s) == SQLITE_ROW) {
    PlainTrack t;
    t.id = sqlite3_column_int64(s, 0);
    t.album = text(1);
    t.albumArtist = optText(2);
    t.artist = text(3);
    t.bitrate = sqlite3_column_int64(s, 4);
    t.comment = optText(5);
    t.composer = optText(6);
    t.discNumber = optInt(7);
    t.discNumberTotal = optInt(8);
    if (sqlite3_column_type(s, 9) != SQLITE_NULL) t.duration = sqlite3_column_double(s, 9);
    t.favoriteAt = optInt(10);
    t.format = text(11);
    t.flagCompilation = optInt(12);
    t.genre = optText(13);
    t.label = optText(14);
    t.lastModified = sqlite3_column_int64(s, 15);
    t.lastPlayed = optInt(16);
    t.location = sqlite3_column_int64(s, 17);
    t.lyrics = optText(18);
    t.movement = optText(19);
    t.movementNumber = optInt(20);
    t.movementNumberTotal = optInt(21);
    t.path = text(22);
    t.performer = optText(23);
    t.playCount = sqlite3_column_int64(s, 24);
    t.rating = optInt(25);
    t.sampleRate = sqlite3_column_int64(s, 26);
    t.size = sqlite3_column_int64(s, 27);
    t.title = text(28);
    t.trackNumber = optInt(29);
    t.trackNumberTotal = optInt(30);
    t.work = optText(31);
    t.year = optInt(32);
    t.createdAt = sqlite3_column_int64(s, 33);
    rows.push_back(std::move(t));
  }
  sqlite3_finalize(s);
  return rows;
}

void BM_PlainCApiRead(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(g_catalogueFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    std::vector<PlainTrack> rows = readPlain(db);
    benchmark::DoNotOptimize(rows.data());
    state.PauseTiming();
    if (rows.size() != size_t(kTracks)) state.SkipWithError("wrong row count");
    rows = {};
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kTracks);
}

// ------------------------------------------------------------------ the catalogue load

void BM_CatalogueMemory(benchmark::State& state) {
  for (auto _ : state) {
    Run run;
    settle();
    malloc_trim(0);
    const double before = residentMb();
    const struct mallinfo2 heapBefore = mallinfo2();
    const long long blocksBefore = compact::NameBoxBlocks::mappedBytes();
    std::optional<TracksState> loaded = run.load();
    settle();
    const double after = residentMb();
    const struct mallinfo2 heapAfter = mallinfo2();
    state.counters["heapInUseMB"] = (double(heapAfter.uordblks + heapAfter.hblkhd) -
                                     double(heapBefore.uordblks + heapBefore.hblkhd)) /
                                    1048576.0;
    // The rows' own texts (titles, file names) lie in blocks mapped apart from the heap.
    state.counters["textBlocksMB"] =
        double(compact::NameBoxBlocks::mappedBytes() - blocksBefore) / 1048576.0;
    state.counters["addedMB"] = after - before;
    state.counters["albums"] = double(loaded->albums.size());
    // Where the bytes are: the rows themselves, their distinct strings, the albums.
    QSet<const void*> seen;
    double strings = 0;
    auto add = [&](const QString& t) {
      if (t.isNull() || seen.contains(t.constData())) return;
      seen.insert(t.constData());
      strings += double((t.capacity() + 1) * 2 + 16 + 15) / 16 * 16;
    };
    auto addOpt = [&](const std::optional<QString>& t) {
      if (t) add(*t);
    };
    for (const Track& t : loaded->tracksById) {
      add(t.album);
      addOpt(t.albumArtist);
      add(t.artist);
      addOpt(t.comment);
      addOpt(t.composer);
      add(t.format);
      addOpt(t.genre);
      addOpt(t.label);
      addOpt(t.lyrics);
      addOpt(t.movement);
      // A path: its folder, shared, and its own file name (one byte a character when ASCII).
      add(t.path.folder());
      const QString name = t.path.fileName();
      // A title or file name: a box of its own in a block, one byte a character when ASCII.
      auto addBox = [&](const QString& text) {
        const bool wide =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
        strings +=
            double((sizeof(compact::NameBox) + size_t(text.size()) * (wide ? 2 : 1) + 3) / 4 * 4);
      };
      addBox(name);
      addOpt(t.performer);
      addBox(t.title.text());
      addOpt(t.work);
    }
    const double trackStrings = strings;
    for (const Album& a : loaded->albums) {
      for (const CaseInsensitiveSet* set :
           {&a.albumArtists, &a.allArtists, &a.artists, &a.composers, &a.genres, &a.labels,
            &a.performers, &a.works}) {
        for (const QString& v : set->values()) add(v);
        for (const QString& v : set->lowered()) add(v);
      }
      add(a.artistSortKey());
      add(a.key.album);
      add(a.key.artist);
    }
    state.counters["rowsMB"] = double(sizeof(Track)) * double(kTracks) / 1048576.0;
    state.counters["rowStringsMB"] = trackStrings / 1048576.0;
    state.counters["albumStringsMB"] = (strings - trackStrings) / 1048576.0;
    state.counters["albumStructsMB"] =
        double(sizeof(Album)) * double(loaded->albums.size()) / 1048576.0;
    loaded.reset();
  }
}

// A load into a new run each time, as at start-up: the catalogue of the run before is freed
// first, outside the measured time.
void BM_FullLoadThroughTracksProvider(benchmark::State& state) {
  auto db = std::make_shared<Db>(g_catalogueFile);
  std::unique_ptr<Run> run;
  qsizetype albums = 0;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    settle();
    run = std::make_unique<Run>(db);
    state.ResumeTiming();
    const TracksState loaded = run->load();
    state.PauseTiming();
    if (loaded.tracksById.size() != kTracks) state.SkipWithError("wrong track count");
    albums = loaded.albums.size();
    state.ResumeTiming();
  }
  run.reset();
  settle();
  state.counters["albums"] = double(albums);
  state.SetItemsProcessed(state.iterations() * kTracks);
}

// From a new run to the tracks table's index of the loaded catalogue, the index asked for once
// the catalogue is loaded (0) or before the load starts (1), as a start that opens on the
// tracks table asks for it: then the index is made of the rows beside their grouping.
void BM_LoadToTracksTableIndex(benchmark::State& state) {
  const bool ahead = state.range(0) == 1;
  auto db = std::make_shared<Db>(g_catalogueFile);
  std::unique_ptr<Run> run;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    settle();
    run = std::make_unique<Run>(db);
    awaitTask(run->container.readFuture(appStatePersistenceProvider));
    state.ResumeTiming();
    if (ahead) prepareTracksTableIndex(run->container);
    const TracksState loaded = run->load();
    if (!ahead) prepareTracksTableIndex(run->container);
    const std::shared_ptr<const TracksTableIndex> index =
        awaitTask(run->container.readFuture(tracksTableIndexProvider));
    state.PauseTiming();
    if (index->size() != kTracks || loaded.tracksById.size() != kTracks)
      state.SkipWithError("wrong track count");
    state.ResumeTiming();
  }
  run.reset();
  settle();
  state.SetItemsProcessed(state.iterations() * kTracks);
}

// The UI thread's longest event-loop turn during loads (measured apart from the load's time:
// the meter keeps the UI thread's loop spinning).
void BM_UiTurnsDuringLoad(benchmark::State& state) {
  auto db = std::make_shared<Db>(g_catalogueFile);
  StallMeter stalls;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(db);
    state.ResumeTiming();
    stalls.start();
    const TracksState loaded = run->load();
    stalls.stop();
    state.PauseTiming();
    run.reset();
    settle();
    state.ResumeTiming();
  }
  state.counters["longestUiTurnMs"] = stalls.longestWallMs();
  state.counters["longestUiTurnCpuMs"] = stalls.longestCpuMs();
}

// The argument is the number of parts (0: as many as the rows are worth).
void BM_ReadRowsOnly(benchmark::State& state) {
  platform::Connection c(g_catalogueFile);
  for (auto _ : state) {
    std::vector<Track> rows = catalogue::readTrackRows(c, int(state.range(0)));
    state.PauseTiming();
    rows = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}

// The rows read as a start reads them: from the opening of the catalogue (which starts the
// check of its pages beside the read) to the rows handed on by the database worker, in as many
// parts as the rows are worth. The time a row is held after the read is not counted.
void BM_ReadRowsFromTheOpening(benchmark::State& state) {
  for (auto _ : state) {
    auto db = std::make_shared<Db>(g_catalogueFile);
    auto rows = awaitTask(db->run([](platform::Connection& c) {
      return std::make_shared<std::vector<Track>>(catalogue::readTrackRows(c));
    }));
    state.PauseTiming();
    if (rows->size() != size_t(kTracks)) state.SkipWithError("wrong row count");
    rows.reset();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}

void BM_GroupingOnly(benchmark::State& state) {
  platform::Connection c(g_catalogueFile);
  const std::vector<Track> source = catalogue::readTrackRows(c);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Track> rows = source;
    state.ResumeTiming();
    std::optional<TracksState> s =
        catalogue::buildCatalogue(std::move(rows), true, kDefaultSplitCharacters);
    state.PauseTiming();
    s.reset();
    settle();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}

// ------------------------------------------------------------------ counting a play

// Counting plays of random tracks while the albums, the any-tracks flag and the playing
// track's album are watched, as the screens do. The UI thread's processor time per call
// counts everything it does for the call (the command, the patch, the rebuilt watchers); the
// database write runs on the worker meanwhile. The longest UI turn is measured over a second
// series of calls.
void BM_IncrementPlayCount(benchmark::State& state) {
  Run run;
  run.load();
  std::vector<platform::Subscription> watchers;
  watchers.push_back(run.container.listen(albumsProvider, [](const auto&, const auto&) {}));
  watchers.push_back(run.container.listen(anyTracksProvider, [](const auto&, const auto&) {}));
  std::mt19937 rng(7);
  std::uniform_int_distribution<qint64> id(1, kTracks);
  auto countPlay = [&](qint64 trackId) {
    awaitVoid(run.container.notifier(tracksProvider).incrementPlayCount(trackId));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  double uiNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 trackId = id(rng);
    auto playing = run.container.listen(albumProvider(trackId), [](const auto&, const auto&) {});
    awaitTask(run.container.readFuture(albumProvider(trackId)));
    state.ResumeTiming();
    const double cpu = threadCpuNs();
    countPlay(trackId);
    uiNs += threadCpuNs() - cpu;
  }
  StallMeter stalls;
  stalls.start();
  for (int i = 0; i < 50; ++i) countPlay(id(rng));
  stalls.stop();
  state.counters["uiThreadMsPerCall"] = uiNs / 1e6 / double(state.iterations());
  state.counters["longestUiTurnMs"] = stalls.longestWallMs();
  state.counters["longestUiTurnCpuMs"] = stalls.longestCpuMs();
}

}  // namespace

BENCHMARK(BM_CatalogueMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCApiRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_FullLoadThroughTracksProvider)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(3);
BENCHMARK(BM_LoadToTracksTableIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_UiTurnsDuringLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadRowsOnly)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ReadRowsFromTheOpening)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);
BENCHMARK(BM_GroupingOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IncrementPlayCount)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--write-catalogue") {
    bench::writeSyntheticCatalogue(QString::fromLocal8Bit(argv[2]), kTracks);
    return 0;
  }
  QTemporaryDir dir;
  g_catalogueFile = dir.filePath(QStringLiteral("catalogue.sqlite"));
  // A catalogue written earlier may be given, to measure without writing one each time.
  const QString given = qEnvironmentVariable("SORVELLA_BENCH_CATALOGUE");
  if (!given.isEmpty() && QFile::exists(given)) QFile::copy(given, g_catalogueFile);
  QProcess writer;
  writer.setProcessChannelMode(QProcess::ForwardedChannels);
  if (!QFile::exists(g_catalogueFile)) {
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write-catalogue"), g_catalogueFile});
    if (!writer.waitForFinished(600'000) || writer.exitCode() != 0) {
      qCritical("Writing the synthetic catalogue failed");
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
