// The catalogue database: one per run, never closed.
//
// Creating a Db does no input or output. The first statement opens "db.sqlite" in the database
// folder on the database worker, runs the set-up statements and creates or upgrades the schema
// (see db/migrations/migration_strategy.h); statements issued meanwhile wait for it. A failed
// opening is logged at error level and fails that statement and every later one with the same
// error, for the rest of the run.
//
// Reading every page for damage costs seconds on a large catalogue, so an opening that writes
// nothing leaves it to a connection and a thread of its own, started as soon as the file is
// open (see pagesChecked), and reads go ahead meanwhile. Writes wait for that check: the first
// statement that would write holds the worker until the pages have passed, then runs, so every
// write made meanwhile is stored, in order. Damage the check finds (or a statement meets first)
// refuses the catalogue as a failed opening does: the writes held fail, and so does every statement
// from then on, with the DamagedCatalogueError, and the file is left as it is.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "db/migrations/migration_strategy.h"
#include "db/playlist_with_tracks.h"
#include "db/schema.h"
#include "db/tables/tracks_table.h"
#include "platform/persistence/database.h"

namespace sorvella {

class Db {
 public:
  static constexpr int schemaVersion = db::kSchemaVersion;

  // The catalogue file, "db.sqlite" in Paths::dbRootPath().
  Db();
  // A catalogue in another file (tools and benchmarks).
  explicit Db(QString filePath);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // The worker owning the connection: run statements, transactions and watched queries on it.
  platform::Database& database() const { return *database_; }
  template <typename F>
  auto run(F fn) {
    return database_->run(std::move(fn));
  }
  template <typename F>
  auto transaction(F fn) {
    return database_->transaction(std::move(fn));
  }

  // Starts the check of every page, unless it runs already, and is done once the pages have
  // passed; a new file, and one checked in its opening, have none left. Throws the damage the
  // check found (once, it is logged at error level), or the opening's failure.
  QCoro::Task<void> pagesChecked();

  const db::MigrationStrategy& migration() const { return *migration_; }
  static const std::vector<db::SchemaEntity>& allSchemaEntities() {
    return db::allSchemaEntities();
  }

  // The whole `tracks` table.
  QCoro::Task<std::vector<Track>> allTracks();
  // A collection with its tracks in order, or none when no collection has the id.
  QCoro::Task<std::optional<PlaylistWithTracksResult>> playlistWithTracks(qint64 playlistId);

  // A burst of writes (a whole-library scan), all run on the worker with its connection: the
  // writes never stop to fold the write-ahead log into the catalogue file themselves (only
  // every kBurstCheckpointPages pages instead of SQLite's 1,000); a connection of its own, on a
  // thread of its own, folds in what the writes committed beside them, every
  // kBurstCheckpointInterval, so the log stays short and little of it is left for the end.
  // endWriteBurst stops that, folds the rest in, empties the log and brings the usual policy
  // back; run it also when the burst fails.
  //
  // `storedRows`: the rows `tracks` holds as the burst begins. Keeping the table's indexes up to
  // date row by row costs several times what building them anew from the rows does, so once
  // the burst has written as many rows as the table held (at its first batch when it was
  // empty: the first scan of a library) the indexes are dropped, in that batch's transaction,
  // and endWriteBurst builds them again. Every commit in between holds whole rows; a catalogue left
  // without its indexes (a burst that never ended: the program was killed) gets them back when
  // it is next opened. burstBatch is run inside each batch's transaction, before its writes,
  // with the number of rows it writes.
  static constexpr int kBurstCheckpointPages = 10000;
  static constexpr std::chrono::milliseconds kBurstCheckpointInterval{10};
  static constexpr int kBurstIndexCacheKiB = 65536;  // the page cache while indexes are built
  void beginWriteBurst(platform::Connection& c, qint64 storedRows);
  void burstBatch(platform::Connection& c, qint64 rows);
  void endWriteBurst(platform::Connection& c);
  // Whether the running burst has dropped the indexes (tests).
  bool burstDroppedIndexes() const { return burst_.indexesDropped; }

  // The update rule: the foreign keys remove memberships inside SQLite when a collection or a
  // track is deleted, so such a delete also counts as one in `playlists_tracks`.
  static void addCascadedUpdates(platform::TableUpdates& updates);

 private:
  explicit Db(std::function<QString()> path);

  std::shared_ptr<const db::MigrationStrategy> migration_;
  class PageChecker;
  // Outlives the worker, which may wait for it: the writes held at the end of the run are
  // stored once the check passes.
  std::shared_ptr<PageChecker> pageChecker_;
  class BurstCheckpointer;
  std::unique_ptr<BurstCheckpointer> burstCheckpointer_;  // the worker's; outlives the worker
  struct Burst {
    qint64 stored = 0;
    qint64 written = 0;
    bool indexesDropped = false;
  };
  Burst burst_;  // the worker's
  std::unique_ptr<platform::Database> database_;
};

}  // namespace sorvella
