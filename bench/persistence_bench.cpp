// The catalogue's heaviest database work through the persistence layer and the typed tables,
// against the same work written directly on the SQLite C API, in one binary:
//  - writing 100,000 tracks as the library scan does (insert-or-update, 1,000 rows per
//    transaction), into a new catalogue with all its indexes;
//  - reading the whole table back into Track rows, as the catalogue load does.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include "db/db.h"
#include "db/migrations/migration_strategy.h"
#include "db/tables/tracks_table.h"

using namespace sorvella;
using platform::Connection;

namespace {

// The insert batching, the row-count checks and the items-per-second figures rest on this number,
// so changing it resizes all of the benchmarks in step.
constexpr int kRows = 100000;
constexpr int kBatch = 1000;

// Drops the text from one row in `every`, starting with row 0: with every = 5, rows 0, 5, 10 and
// so on are missing, 20,000 of the 100,000. `every` must not be zero, since it is a divisor.
std::optional<QString> maybe(int i, int every, const QString& text) {
  return i % every == 0 ? std::nullopt : std::optional<QString>(text);
}

// Rows shaped like a real library: tags mostly present, some missing, a few long texts.
const std::vector<Track>& sourceTracks() {
  // Built on the first call and kept until exit, so later callers share the same rows. The
  // benchmarks fetch them before their loops, which keeps this work off the clock.
  static const std::vector<Track> tracks = [] {
    std::vector<Track> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      Track t;
      // Integer division makes runs of equal values: 12 tracks share an album, 40 an artist and
      // 120 an album artist. Row 121 gets "Album 10", "Artist 3" and "Album Artist 1". An album
      // can straddle two artists: rows 36 to 47 are album 3, but the artist changes at row 40.
      t.album = QStringLiteral("Album %1").arg(i / 12);
      t.albumArtist = maybe(i, 5, QStringLiteral("Album Artist %1").arg(i / 120));
      t.artist = QStringLiteral("Artist %1").arg(i / 40);
      t.bitrate = 320 + i % 7;
      t.comment = maybe(i, 3, QStringLiteral("Ripped from the original pressing"));
      t.composer = maybe(i, 4, QStringLiteral("Composer %1").arg(i % 300));
      t.discNumber = i % 2 + 1;
      t.discNumberTotal = 2;
      t.duration = 180.0 + i % 240;
      t.format = QStringLiteral("flac");
      // The opposite way round from maybe(): here the matching row holds the value and the others
      // lack it, so 2,000 rows carry the flag.
      t.flagCompilation = i % 50 == 0 ? std::optional<qint64>(1) : std::nullopt;
      t.genre = maybe(i, 6, QStringLiteral("Genre %1").arg(i % 30));
      t.label = maybe(i, 7, QStringLiteral("Label %1").arg(i % 90));
      t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000 + i);
      t.location = MediaLocation::external;
      // The long texts: one row in ten carries 600 characters, 10,000 rows in all.
      t.lyrics = i % 10 == 0 ? std::optional<QString>(QString(600, QChar('l'))) : std::nullopt;
      // The row number is part of the file name, so no two rows share a path.
      t.path = QStringLiteral("/home/listener/Music/Artist %1/Album %2/%3 Track.flac")
                   .arg(i / 40)
                   .arg(i / 12)
                   .arg(i);
      t.performer = maybe(i, 8, QStringLiteral("Performer %1").arg(i % 500));
      t.sampleRate = 44100;
      t.size = 30000000 + i;
      t.title = QStringLiteral("Track title number %1").arg(i);
      // Follows the i / 12 of the album name, so an album's rows are numbered 1 to 12: rows 12 to
      // 23 are album 1, tracks 1 to 12.
      t.trackNumber = i % 12 + 1;
      t.trackNumberTotal = 12;
      t.year = 1960 + i % 60;
      out.push_back(std::move(t));
    }
    return out;
  }();
  return tracks;
}

// The scan's partial rows: every column but id, statistics and creation time present.
const std::vector<TracksCompanion>& sourceCompanions() {
  static const std::vector<TracksCompanion> rows = [] {
    std::vector<TracksCompanion> out;
    out.reserve(kRows);
    for (const Track& t : sourceTracks()) {
      // Designated initializers must follow the order in which the fields are declared. The
      // movement and work columns are given as explicit nulls, because the raw benchmark binds
      // NULL to the same columns; both sides must write the same set of columns for the comparison
      // to hold.
      out.push_back({.album = t.album.text(),
                     .albumArtist = platform::ColumnValue<QString>::of(t.albumArtist),
                     .artist = t.artist.text(),
                     .bitrate = t.bitrate,
                     .comment = platform::ColumnValue<QString>::of(t.comment),
                     .composer = platform::ColumnValue<QString>::of(t.composer),
                     .discNumber = platform::ColumnValue<qint64>::of(t.discNumber),
                     .discNumberTotal = platform::ColumnValue<qint64>::of(t.discNumberTotal),
                     .duration = platform::ColumnValue<double>::of(t.duration),
                     .format = t.format.text(),
                     .flagCompilation = platform::ColumnValue<qint64>::of(t.flagCompilation),
                     .genre = platform::ColumnValue<QString>::of(t.genre),
                     .label = platform::ColumnValue<QString>::of(t.label),
                     .lastModified = t.lastModified,
                     .location = t.location,
                     .lyrics = platform::ColumnValue<QString>::of(t.lyrics),
                     .movement = platform::ColumnValue<QString>::null(),
                     .movementNumber = platform::ColumnValue<qint64>::null(),
                     .movementNumberTotal = platform::ColumnValue<qint64>::null(),
                     .path = t.path.text(),
                     .performer = platform::ColumnValue<QString>::of(t.performer),
                     .sampleRate = t.sampleRate,
                     .size = t.size,
                     .title = t.title.text(),
                     .trackNumber = platform::ColumnValue<qint64>::of(t.trackNumber),
                     .trackNumberTotal = platform::ColumnValue<qint64>::of(t.trackNumberTotal),
                     .work = platform::ColumnValue<QString>::null(),
                     .year = platform::ColumnValue<qint64>::of(t.year)});
    }
    return out;
  }();
  return rows;
}

// A new catalogue file with the whole schema, set up as the application sets it up.
struct Catalogue {
  // Must stay above `path`, whose initializer asks it for the file name. The directory and the
  // database in it are removed when the Catalogue is destroyed, so the object has to outlive
  // whatever uses the file.
  QTemporaryDir dir;
  QString path = dir.filePath("db.sqlite");
  Catalogue() {
    // Local to the constructor: the schema is made over this connection, and the benchmarks then
    // open their own on the finished file.
    Connection c(path);
    db::openCatalogue(c, db::buildMigrationStrategy());
  }
};

// Accepts the three codes that mean success, so it serves sqlite3_step (ROW or DONE) as well as
// the calls that return OK. The message describes the connection's latest call, so check a result
// before making another call on the same handle.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

// The caller owns the returned handle and closes it with sqlite3_close once its statements are
// finalized.
sqlite3* openRaw(const QString& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.toUtf8().constData(), &db), db);
  // Foreign keys and the synchronous level belong to the connection, not to the file, so they have
  // to be set again on each open. WAL mode stays with the file.
  check(sqlite3_exec(
            db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = normal;",
            nullptr, nullptr, nullptr),
        db);
  return db;
}

void bindText(sqlite3_stmt* s, int i, const QString& v) {
  const QByteArray utf8 = v.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. They belong to `utf8`, which is
  // gone when this function returns, well before the statement is stepped.
  sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}
// A missing value becomes SQL NULL, which is distinct from an empty text. The inner call passes a
// plain QString and so picks the overload above.
void bindText(sqlite3_stmt* s, int i, const std::optional<QString>& v) {
  if (v) {
    bindText(s, i, *v);
  } else {
    sqlite3_bind_null(s, i);
  }
}
void bindInt(sqlite3_stmt* s, int i, const std::optional<qint64>& v) {
  if (v) {
    sqlite3_bind_int64(s, i, *v);
  } else {
    sqlite3_bind_null(s, i);
  }
}

// ------------------------------------------------------------------------------ writing

void BM_ScanWrite_Layer(benchmark::State& state) {
  // Fetched ahead of the loop, so that the first call, which builds the rows, is not measured.
  const auto& rows = sourceCompanions();
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh file per iteration means the rows are inserted into an empty table; reusing the file
    // would turn later passes into updates. The connection is declared after the catalogue and is
    // therefore destroyed before its directory is removed.
    Catalogue catalogue;
    Connection c(catalogue.path);
    state.ResumeTiming();
    // Hands over one batch per call, 100 calls in all. The minimum shortens the last span when the
    // rows are not a multiple of the batch: 100,500 rows would end with a span of 500.
    for (size_t at = 0; at < rows.size(); at += kBatch) {
      db::Tracks::insertOrUpdateScanned(
          c, std::span(rows).subspan(at, std::min<size_t>(kBatch, rows.size() - at)));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScanWrite_Raw(benchmark::State& state) {
  const auto& rows = sourceTracks();
  // The 28 columns match the 28 placeholders by position, and the binds below use those positions
  // as numbers, so moving a column means renumbering them. The conflict clause comes from the
  // tracks table itself, so both writers resolve an existing row by the same rule.
  const QByteArray sql =
      (QStringLiteral(
           "INSERT INTO \"tracks\" (\"album\", \"album_artist\", \"artist\", \"bitrate\", "
           "\"comment\", "
           "\"composer\", \"disc_number\", \"disc_number_total\", \"duration\", \"format\", "
           "\"flag_compilation\", \"genre\", \"label\", \"last_modified\", \"location\", "
           "\"lyrics\", "
           "\"movement\", \"movement_number\", \"movement_number_total\", \"path\", \"performer\", "
           "\"sample_rate\", \"size\", \"title\", \"track_number\", \"track_number_total\", "
           "\"work\", "
           "\"year\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
           "?, "
           "?, ?, ?, ?) ") +
       db::Tracks::scanConflictClause())
          .toUtf8();
  for (auto _ : state) {
    state.PauseTiming();
    Catalogue catalogue;
    sqlite3* db = openRaw(catalogue.path);
    sqlite3_stmt* s = nullptr;
    // Compiled once with the clock stopped; the timed loop only rebinds and steps it.
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr), db);
    state.ResumeTiming();
    for (size_t at = 0; at < rows.size(); at += kBatch) {
      // Takes the write lock at once and groups the batch. Without an open transaction each insert
      // would commit by itself.
      check(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), db);
      for (size_t r = at; r < std::min<size_t>(at + kBatch, rows.size()); ++r) {
        const Track& t = rows[r];
        // A statement that has been stepped refuses new bindings until it is reset. Resetting
        // keeps the old bindings, which the next call clears to NULL.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        bindText(s, 1, t.album.text());
        bindText(s, 2, t.albumArtist);
        bindText(s, 3, t.artist.text());
        sqlite3_bind_int64(s, 4, t.bitrate);
        bindText(s, 5, t.comment);
        bindText(s, 6, t.composer);
        bindInt(s, 7, t.discNumber);
        bindInt(s, 8, t.discNumberTotal);
        if (t.duration) {
          sqlite3_bind_double(s, 9, *t.duration);
        } else {
          sqlite3_bind_null(s, 9);
        }
        bindText(s, 10, t.format.text());
        bindInt(s, 11, t.flagCompilation);
        bindText(s, 12, t.genre);
        bindText(s, 13, t.label);
        // Stored as whole seconds since the epoch, the unit in which the readers below turn the
        // column back into a date.
        sqlite3_bind_int64(s, 14, t.lastModified.toSecsSinceEpoch());
        sqlite3_bind_int64(s, 15, qint64(t.location));
        bindText(s, 16, t.lyrics);
        sqlite3_bind_null(s, 17);
        sqlite3_bind_null(s, 18);
        sqlite3_bind_null(s, 19);
        bindText(s, 20, t.path.text());
        bindText(s, 21, t.performer);
        sqlite3_bind_int64(s, 22, t.sampleRate);
        sqlite3_bind_int64(s, 23, t.size);
        bindText(s, 24, t.title.text());
        bindInt(s, 25, t.trackNumber);
        bindInt(s, 26, t.trackNumberTotal);
        sqlite3_bind_null(s, 27);
        bindInt(s, 28, t.year);
        // The insert yields no rows, so a single step runs it to completion.
        check(sqlite3_step(s), db);
      }
      check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    }
    state.PauseTiming();
    // The statement goes first: sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// ------------------------------------------------------------------------------ reading

const QString& filledCatalogue() {
  // Lives until the program exits and is shared by the three load benchmarks, so the table is
  // filled only once, by whichever runs first. The fill below relies on this static being
  // initialized before it.
  static Catalogue catalogue;
  static const bool filled = [] {
    Connection c(catalogue.path);
    db::Tracks::insertOrUpdateScanned(c, sourceCompanions());
    return true;
  }();
  (void)filled;
  return catalogue.path;
}

void BM_LoadAll_Layer(benchmark::State& state) {
  Connection c(filledCatalogue());
  for (auto _ : state) {
    std::vector<Track> tracks = db::Tracks::all(c);
    // Stops a short read from passing as a fast one.
    if (tracks.size() != size_t(kRows)) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(tracks.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Copies the text, because SQLite's buffer is valid only until the next step or reset. SQL NULL
// would come out as a null QString here, so nullable columns go through optTextAt.
QString textAt(sqlite3_stmt* s, int i) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                           sqlite3_column_bytes(s, i));
}
std::optional<QString> optTextAt(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return textAt(s, i);
}
// The type has to be asked first: sqlite3_column_int64 returns 0 for NULL, which could not be told
// from a stored 0.
std::optional<qint64> optIntAt(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(s, i);
}
std::optional<QDateTime> optDateAt(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(s, i), Qt::LocalTime);
}

void BM_LoadAll_Raw(benchmark::State& state) {
  sqlite3* db = openRaw(filledCatalogue());
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT * FROM \"tracks\"", -1, &s, nullptr), db);
  for (auto _ : state) {
    // Columns by name, resolved once: a migrated file orders them differently.
    std::map<std::string, int> at;
    // Runs once per pass over the table, not per row, so its cost is inside the timing but spread
    // over 100,000 rows.
    for (int i = 0; i < sqlite3_column_count(s); ++i) at[sqlite3_column_name(s, i)] = i;
    // The names must match the schema exactly: looking up an absent one in the map gives 0, the
    // index of the first column.
    const int id = at["id"], album = at["album"], albumArtist = at["album_artist"],
              artist = at["artist"], bitrate = at["bitrate"], comment = at["comment"],
              composer = at["composer"], discNumber = at["disc_number"],
              discNumberTotal = at["disc_number_total"], duration = at["duration"],
              favoriteAt = at["favorite_at"], format = at["format"],
              flagCompilation = at["flag_compilation"], genre = at["genre"], label = at["label"],
              lastModified = at["last_modified"], lastPlayed = at["last_played"],
              location = at["location"], lyrics = at["lyrics"], movement = at["movement"],
              movementNumber = at["movement_number"],
              movementNumberTotal = at["movement_number_total"], path = at["path"],
              performer = at["performer"], playCount = at["play_count"], rating = at["rating"],
              sampleRate = at["sample_rate"], size = at["size"], title = at["title"],
              trackNumber = at["track_number"], trackNumberTotal = at["track_number_total"],
              work = at["work"], year = at["year"], createdAt = at["created_at"];
    std::vector<Track> tracks;
    // Ends on completion and on an error alike; the row count below tells the two apart.
    while (sqlite3_step(s) == SQLITE_ROW) {
      Track t;
      t.id = sqlite3_column_int64(s, id);
      t.album = textAt(s, album);
      t.albumArtist = optTextAt(s, albumArtist);
      t.artist = textAt(s, artist);
      t.bitrate = sqlite3_column_int64(s, bitrate);
      t.comment = optTextAt(s, comment);
      t.composer = optTextAt(s, composer);
      t.discNumber = optIntAt(s, discNumber);
      t.discNumberTotal = optIntAt(s, discNumberTotal);
      if (sqlite3_column_type(s, duration) != SQLITE_NULL)
        t.duration = sqlite3_column_double(s, duration);
      t.favoriteAt = optDateAt(s, favoriteAt);
      t.format = textAt(s, format);
      t.flagCompilation = optIntAt(s, flagCompilation);
      t.genre = optTextAt(s, genre);
      t.label = optTextAt(s, label);
      t.lastModified =
          QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(s, lastModified), Qt::LocalTime);
      t.lastPlayed = optDateAt(s, lastPlayed);
      t.location = mediaLocationFromIndex(sqlite3_column_int64(s, location));
      t.lyrics = optTextAt(s, lyrics);
      t.movement = optTextAt(s, movement);
      t.movementNumber = optIntAt(s, movementNumber);
      t.movementNumberTotal = optIntAt(s, movementNumberTotal);
      t.path = textAt(s, path);
      t.performer = optTextAt(s, performer);
      t.playCount = sqlite3_column_int64(s, playCount);
      t.rating = optIntAt(s, rating);
      t.sampleRate = sqlite3_column_int64(s, sampleRate);
      t.size = sqlite3_column_int64(s, size);
      t.title = textAt(s, title);
      t.trackNumber = optIntAt(s, trackNumber);
      t.trackNumberTotal = optIntAt(s, trackNumberTotal);
      t.work = optTextAt(s, work);
      t.year = optIntAt(s, year);
      t.createdAt =
          QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(s, createdAt), Qt::LocalTime);
      tracks.push_back(std::move(t));
    }
    // Rewinds the statement so that the next iteration reads from the first row, and ends the read
    // that it held open.
    sqlite3_reset(s);
    if (tracks.size() != size_t(kRows)) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(tracks.data());
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The catalogue load as the application makes it: through the Db, its worker thread and the
// completion on this (UI) thread.
void BM_LoadAll_Db(benchmark::State& state) {
  Db db(filledCatalogue());
  for (auto _ : state) {
    bool done = false;
    size_t rows = 0;
    // The state is passed as parameters, not captured: the lambda object is gone after this
    // statement, while the suspended coroutine keeps its parameters in its own frame. The
    // references stay valid because the loop below does not leave this scope until `done` is set.
    auto load = [](Db& d, bool& finished, size_t& count) -> QCoro::Task<void> {
      const std::vector<Track> tracks = co_await d.allTracks();
      count = tracks.size();
      finished = true;
    }(db, done, rows);
    // The coroutine resumes on this thread through the event loop, so events must be processed for
    // `done` to change.
    while (!done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (rows != size_t(kRows)) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// The writes run a fixed three times, each into a new catalogue; the loads repeat until at least
// two seconds have been measured.
BENCHMARK(BM_ScanWrite_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanWrite_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAll_Layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadAll_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadAll_Db)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, since the Db load waits on its event loop.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
