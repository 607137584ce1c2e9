/*
 * Exercises the catalogue database through Db: its lazy opening, the schema, inserts and updates
 * by companion objects, write bursts, cascades and the helpers of single tables. Work is handed to
 * db.run as a function on a Connection, and await brings its result or its exception back to the
 * test. The file is opened by the first run and not by the constructor, which several tests rely
 * on. Tests that use the default location call setUpPaths first; the others pass a file inside the
 * fixture's temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include "db/db.h"
#include "db/db_provider.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/artist_images_table.h"
#include "db/tables/library_locations_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "db/tables/playlists_table.h"
#include "db/tables/playlists_tracks_table.h"
#include "db/tables/tracks_table.h"
#include "platform/persistence/watched_query.h"
#include "platform/reactive/container.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using platform::Connection;
using platform::SqlValue;
using test::await;

namespace {

// What a scan knows about one file. Columns not named here, such as rating and play count, are
// left absent, which is different from NULL: an insert gives them their defaults and a later scan
// leaves them alone.
TracksCompanion scanned(const QString& path, const QString& title) {
  return TracksCompanion{
      .album = QString("Album"),
      .albumArtist = QString("Album Artist"),
      .artist = QString("Artist"),
      .bitrate = qint64(320),
      .comment = QString("from the file"),
      .duration = 61.0,
      .format = QString("flac"),
      .genre = QString("Jazz"),
      .lastModified = QDateTime::fromSecsSinceEpoch(1700000000),
      .location = MediaLocation::external,
      .lyrics = QString("file lyrics"),
      .path = path,
      .sampleRate = qint64(44100),
      .size = qint64(1000),
      .title = title,
      .year = qint64(1999),
  };
}

// The table name is pasted into the statement because SQLite cannot bind identifiers, so pass only
// fixed names.
qint64 count(Connection& c, const QString& table) {
  qint64 n = 0;
  c.query("SELECT COUNT(*) FROM \"" + table + '"', {},
          [&](const platform::Statement& s) { n = s.intAt(0); });
  return n;
}

// GoogleTest makes a new fixture for each test, so every test starts with a folder of its own and
// no database.
class DbTest : public test::CatalogueTest {};

}  // namespace

TEST_F(DbTest, CreatingTheDbDoesNoInputOrOutput) {
  setUpPaths();
  {
    Db db;
    // Constructing a Db must not start the database; the block ends before the file is looked for,
    // so closing an unused Db is covered too.
    EXPECT_FALSE(db.database().started());
  }
  EXPECT_FALSE(QFile::exists(catalogueFile()));
}

TEST_F(DbTest, FirstStartCreatesTheFolderTheFileAndEveryEntityInOrder) {
  setUpPaths();
  // With the folder removed, the opening has to create it as well as the file.
  QDir(dir.filePath("support/db")).removeRecursively();
  Db db;
  // foreign_keys is a setting of the connection and not of the file, so it has to be read through
  // the Db's own connection; a second connection would report its own value.
  const auto [version, journal, foreignKeys] = await(db.run([](Connection& c) {
    qint64 fk = 0;
    QString mode;
    c.query("PRAGMA journal_mode", {}, [&](const platform::Statement& s) { mode = s.textAt(0); });
    c.query("PRAGMA foreign_keys", {}, [&](const platform::Statement& s) { fk = s.intAt(0); });
    return std::tuple{c.userVersion(), mode, fk};
  }));
  // The version here, the one in the provider test at the end and the entity count below are
  // written out as numbers, so a change of schema has to change them too.
  EXPECT_EQ(version, 19);
  EXPECT_EQ(journal, "wal");
  EXPECT_EQ(foreignKeys, 1);
  ASSERT_TRUE(QFile::exists(catalogueFile()));

  const QStringList created = await(db.run([](Connection& c) {
    QStringList names;
    // The rowid of sqlite_master follows the order of creation. Names beginning with sqlite_ are
    // SQLite's own, such as the table behind AUTOINCREMENT and the automatic indexes of UNIQUE
    // columns.
    c.query("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid", {},
            [&](const platform::Statement& s) { names << s.textAt(0); });
    return names;
  }));
  QStringList expected;
  for (const auto& entity : Db::allSchemaEntities()) expected << entity.name;
  EXPECT_EQ(expected.size(), 23);
  EXPECT_EQ(created, expected);
  // Opening creates the tables of settings and play state but no rows in them.
  EXPECT_EQ(await(db.run([](Connection& c) {
              return count(c, "app_state_persistence") + count(c, "play_state_persistence");
            })),
            0);
}

TEST_F(DbTest, TablesAreDefinedByTheExactStatements) {
  EXPECT_EQ(db::PlaylistsTracks::createStatement(),
            "CREATE TABLE IF NOT EXISTS \"playlists_tracks\" (\"playlist_id\" INTEGER NOT NULL, "
            "\"track_id\" "
            "INTEGER NOT NULL, \"sort_order\" INTEGER NOT NULL, FOREIGN KEY(playlist_id)REFERENCES "
            "playlists(id)ON DELETE CASCADE, FOREIGN KEY(track_id)REFERENCES tracks(id)ON DELETE "
            "CASCADE);");
  EXPECT_EQ(db::LibraryLocations::createStatement(),
            "CREATE TABLE IF NOT EXISTS \"library_locations\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"path\" TEXT NOT NULL UNIQUE, \"created_at\" INTEGER NOT NULL DEFAULT "
            "(strftime('%s', 'now')));");
  Db db(dir.filePath("a/db.sqlite"));
  const QString stored = await(db.run([](Connection& c) {
    QString sql;
    c.query("SELECT sql FROM sqlite_master WHERE name = 'playlists_tracks'", {},
            [&](const platform::Statement& s) { sql = s.textAt(0); });
    return sql;
  }));
  // SQLite stores the statement in its own form, without IF NOT EXISTS and the closing semicolon,
  // so the stored text differs from createStatement even though the definition is the same.
  EXPECT_EQ(stored,
            "CREATE TABLE \"playlists_tracks\" (\"playlist_id\" INTEGER NOT NULL, \"track_id\" "
            "INTEGER NOT "
            "NULL, \"sort_order\" INTEGER NOT NULL, FOREIGN KEY(playlist_id)REFERENCES "
            "playlists(id)ON DELETE "
            "CASCADE, FOREIGN KEY(track_id)REFERENCES tracks(id)ON DELETE CASCADE)");
}

TEST_F(DbTest, OpeningWithoutPathsFailsForTheWholeRunAndIsLogged) {
  test::LogCapture log;
  Db db;
  EXPECT_THROW(await(db.run([](Connection&) { return 1; })), PathsError);
  setUpPaths();  // too late: the failure stays
  EXPECT_THROW(await(db.allTracks()), PathsError);
  // Both runs failed but only one error was logged: the second run got the failure kept from the
  // first opening.
  ASSERT_EQ(log.errors().size(), 1);
  EXPECT_TRUE(log.errors()[0].contains("_supportDir"));
  EXPECT_FALSE(QFile::exists(catalogueFile()));
}

// Writing a file again keeps the row's identity and everything the user or the system
// added to it; tags the file no longer has become NULL.
TEST_F(DbTest, ScanUpsertRefreshesTagsAndKeepsTheRest) {
  Db db(dir.filePath("a/db.sqlite"));
  const QDateTime played = QDateTime::fromSecsSinceEpoch(1710000000);
  const QDateTime favorite = QDateTime::fromSecsSinceEpoch(1710000500);
  const auto [before, after, total] = await(db.run([&](Connection& c) {
    const std::vector<TracksCompanion> first{scanned("/m/a.flac", "A"), scanned("/m/b.flac", "B")};
    // Rows are matched by path, so the second scan of /m/a.flac further down updates its row and
    // the total stays at 2.
    db::Tracks::insertOrUpdateScanned(c, first);
    // Stands for what a listener and the system have added since the first scan. created_at gets
    // an old value so that a rescan resetting it to the current time would show.
    c.execute(
        "UPDATE tracks SET rating = 204, play_count = 7, last_played = ?, favorite_at = ?, "
        "created_at = 1500000000 WHERE path = '/m/a.flac'",
        {SqlValue(played.toSecsSinceEpoch()), SqlValue(favorite.toSecsSinceEpoch())});
    const Track stored =
        *db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE path = '/m/a.flac'");
    TracksCompanion again = scanned("/m/a.flac", "A2");
    // An explicit null says the file no longer has this tag, and the stored value is cleared.
    // Leaving the column absent would keep the old one.
    again.albumArtist = platform::ColumnValue<QString>::null();
    again.genre = platform::ColumnValue<QString>::null();
    again.rating = qint64(51);  // a rating in a file's tag never replaces the stored one
    again.comment = QString("changed in the file");
    again.lyrics = QString("changed lyrics");
    again.bitrate = qint64(128);
    db::Tracks::insertOrUpdateScanned(c, std::vector<TracksCompanion>{again});
    return std::tuple{stored,
                      *db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE path = '/m/a.flac'"),
                      count(c, "tracks")};
  }));
  EXPECT_EQ(total, 2);
  EXPECT_EQ(after.id, before.id);
  EXPECT_EQ(after.rating, 204);
  EXPECT_EQ(after.playCount, 7);
  EXPECT_EQ(after.lastPlayed, played);
  EXPECT_EQ(after.favoriteAt, favorite);
  EXPECT_EQ(after.createdAt, QDateTime::fromSecsSinceEpoch(1500000000));
  // Comment and lyrics are taken from the file when the row is first inserted and are not
  // refreshed by a rescan, unlike title and bitrate.
  EXPECT_EQ(after.comment, "from the file");
  EXPECT_EQ(after.lyrics, "file lyrics");
  EXPECT_EQ(after.title, "A2");
  EXPECT_EQ(after.bitrate, 128);
  EXPECT_EQ(after.albumArtist, std::nullopt);
  EXPECT_EQ(after.genre, std::nullopt);
  EXPECT_EQ(after.year, 1999);
}

// Beside a burst of writes the log is folded into the file (which only a checkpoint writes to)
// while the writes' own checkpoints are held off; the burst's end leaves the log empty, every
// row in the file and SQLite's own policy back.
TEST_F(DbTest, ABurstOfWritesIsFoldedInBesideTheWritesAndEmptiedAtItsEnd) {
  const QString file = dir.filePath("a/db.sqlite");
  Db db(file);
  // wal_autocheckpoint belongs to the connection, so it is asked for on the connection that does
  // the writing.
  const auto checkpointPages = [&] {
    return await(db.run([](Connection& c) {
      qint64 pages = 0;
      c.query("PRAGMA wal_autocheckpoint", {}, [&](const auto& s) { pages = s.intAt(0); });
      return pages;
    }));
  };
  await(db.run([&](Connection& c) { db.beginWriteBurst(c, 0); }));
  // In WAL mode writes go to the log, so the main file grows only when a checkpoint copies pages
  // into it. Growth beyond this size is therefore the sign that the log was folded in during the
  // burst.
  const qint64 before = QFileInfo(file).size();
  qint64 written = 0;
  // The condition does the writing itself: each time it is asked it adds 100 more rows, until the
  // main file has grown. How many rows that takes is not fixed, so the count is kept in written.
  test::waitUntil([&] {
    // Starting at the rows already written gives every batch new paths. A repeated path would
    // update a row, and the final count would fall short of written.
    await(db.run([at = written](Connection& c) {
      std::vector<TracksCompanion> rows;
      for (qint64 i = at; i < at + 100; ++i)
        rows.push_back(scanned(QStringLiteral("/m/%1.flac").arg(i), "T"));
      db::Tracks::insertOrUpdateScanned(c, rows);
    }));
    written += 100;
    return QFileInfo(file).size() > before;
  });
  // Far below the pages at which the writes would have folded the log in themselves.
  EXPECT_LT(QFileInfo(file + "-wal").size(), qint64(Db::kBurstCheckpointPages) * 4096);
  EXPECT_EQ(checkpointPages(), Db::kBurstCheckpointPages);

  await(db.run([&](Connection& c) { db.endWriteBurst(c); }));
  // Size 0 covers both an emptied log and one that has been removed, as QFileInfo reports 0 for a
  // missing file.
  EXPECT_EQ(QFileInfo(file + "-wal").size(), 0);
  // 1000 pages is SQLite's default for automatic checkpoints.
  EXPECT_EQ(checkpointPages(), 1000);
  EXPECT_EQ(await(db.run([](Connection& c) { return count(c, "tracks"); })), written);
}

// A burst of writes over a table that holds few rows drops the table's indexes once it has
// written as many rows as the table held, and builds them again at its end; a burst over a
// table holding more than it writes keeps them. Either way every row and every index is whole.
TEST_F(DbTest, ABurstDropsTheTracksIndexesOnlyOnceItHasWrittenWhatTheTableHeld) {
  struct Case {
    const char* what;
    int stored;
    int batches;           // of 100 rows
    int droppedFromBatch;  // 0: kept
  };
  // The decision at a batch counts the rows of the batches before it. With 150 rows stored, batch
  // 2 sees 100 written and keeps the indexes, while batch 3 sees 200 and drops them. With none
  // stored, batch 1 already sees 0 against 0. With 250 stored, the second and last batch sees only
  // 100.
  const Case cases[] = {
      {"an empty table", 0, 3, 1},
      {"a table of 150 rows", 150, 3, 3},
      {"a table of 250 rows", 250, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A folder for each case, so the rows of one case do not count in the next.
    test::TempDir folder;
    Db db(folder.filePath("db.sqlite"));
    await(db.run([&](Connection& c) {
      std::vector<TracksCompanion> stored;
      for (int i = 0; i < k.stored; ++i)
        stored.push_back(scanned(QStringLiteral("/stored/%1.flac").arg(i), "S"));
      if (!stored.empty()) db::Tracks::insertOrUpdateScanned(c, stored);
    }));
    // The burst begins after the stored rows are in and is told their number, so they count as
    // what the table held and not as what the burst wrote.
    await(db.run([&](Connection& c) { db.beginWriteBurst(c, k.stored); }));
    for (int batch = 1; batch <= k.batches; ++batch) {
      const auto [dropped, indexes] = await(db.run([&](Connection& c) {
        std::vector<TracksCompanion> rows;
        for (int i = 0; i < 100; ++i)
          rows.push_back(scanned(QStringLiteral("/m/%1/%2.flac").arg(batch).arg(i), "T"));
        // burstBatch comes before the insert and in the same transaction, so dropping the indexes
        // and writing the rows take effect together or not at all.
        c.transaction([&] {
          db.burstBatch(c, qint64(rows.size()));
          db::Tracks::insertOrUpdateScanned(c, rows);
        });
        // The flag and the indexes really present are read in the same run, to show that what Db
        // believes agrees with the file.
        return std::pair{db.burstDroppedIndexes(), test::storedTracksIndexes(c).size()};
      }));
      const bool expectDropped = k.droppedFromBatch > 0 && batch >= k.droppedFromBatch;
      EXPECT_EQ(dropped, expectDropped) << "batch " << batch;
      // Dropping takes all the declared indexes of the table or none; there is no state in
      // between.
      EXPECT_EQ(indexes, expectDropped ? 0 : test::declaredTracksIndexes().size())
          << "batch " << batch;
    }
    await(db.run([&](Connection& c) { db.endWriteBurst(c); }));
    const auto [indexes, rows, check] = await(db.run([](Connection& c) {
      return std::tuple{test::storedTracksIndexes(c), count(c, "tracks"), test::integrityCheck(c)};
    }));
    // Compares names and statements, so an index rebuilt with another definition would fail here
    // too.
    EXPECT_EQ(indexes, test::declaredTracksIndexes());
    EXPECT_EQ(rows, k.stored + 100 * k.batches);
    EXPECT_EQ(check, "ok");
    // The log may be gone or still exist with no content; only a log that holds something fails.
    EXPECT_FALSE(QFile::exists(folder.filePath("db.sqlite-wal")) &&
                 QFileInfo(folder.filePath("db.sqlite-wal")).size() > 0);
  }
}

// A burst that never ended (the program killed in the middle of a scan) leaves whole rows and
// no indexes; the next opening checks every page, builds the indexes again and keeps the rows.
TEST_F(DbTest, ACatalogueLeftWithoutItsIndexesGetsThemBackWhenOpened) {
  const QString file = dir.filePath("a/db.sqlite");
  {
    Db db(file);
    await(db.run([&](Connection& c) {
      // With 0 rows held, the first batch is enough to drop the indexes.
      db.beginWriteBurst(c, 0);
      std::vector<TracksCompanion> rows;
      for (int i = 0; i < 50; ++i)
        rows.push_back(scanned(QStringLiteral("/m/%1.flac").arg(i), "T"));
      c.transaction([&] {
        db.burstBatch(c, qint64(rows.size()));
        db::Tracks::insertOrUpdateScanned(c, rows);
      });
      // An ASSERT returns from the function it stands in, which has to return void. Here that is
      // the lambda, so a failure is recorded but the test itself goes on.
      ASSERT_TRUE(test::storedTracksIndexes(c).isEmpty());
    }));
    // No endWriteBurst: what a kill leaves.
  }
  // The first Db is closed by the end of its block, so this is a separate opening of the same
  // file.
  Db reopened(file);
  const auto [indexes, rows, check] = await(reopened.run([](Connection& c) {
    return std::tuple{test::storedTracksIndexes(c), count(c, "tracks"), test::integrityCheck(c)};
  }));
  EXPECT_EQ(indexes, test::declaredTracksIndexes());
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(check, "ok");
  // Its pages were read in the opening: nothing is left to check.
  await(reopened.pagesChecked());
}

TEST_F(DbTest, InsertedRowsGetTheDefaultsAndNewIds) {
  Db db(dir.filePath("a/db.sqlite"));
  // Read before the inserts, since created_at is filled in when a row is written. The comparison
  // below allows five seconds for a slow run.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto rows = await(db.run([](Connection& c) {
    // Names only the columns that an insert cannot do without. Empty strings are acceptable
    // values; an absent column is not.
    TracksCompanion minimal{.album = QString(""),
                            .artist = QString(""),
                            .format = QString("mp3"),
                            .lastModified = QDateTime::fromSecsSinceEpoch(5),
                            .location = MediaLocation::internal,
                            .path = QString("x.mp3"),
                            .title = QString("")};
    const qint64 first = db::Tracks::insert(c, minimal);
    minimal.path = QString("y.mp3");
    const qint64 second = db::Tracks::insert(c, minimal);
    // The row with the highest id is deleted before the next insert because that is where reuse
    // would show: without AUTOINCREMENT, SQLite takes the highest existing id plus one and would
    // hand out this id again.
    db::Tracks::deleteWhere(c, "\"id\" = ?", {SqlValue(second)});
    minimal.path = QString("z.mp3");
    const qint64 third = db::Tracks::insert(c, minimal);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);  // ids are never reused
    return db::Tracks::all(c);
  }));
  ASSERT_EQ(rows.size(), 2u);
  const Track& t = rows[0];
  EXPECT_EQ(t.playCount, 0);
  EXPECT_EQ(t.bitrate, 0);
  EXPECT_EQ(t.sampleRate, 0);
  EXPECT_EQ(t.size, 0);
  EXPECT_NEAR(t.createdAt.toSecsSinceEpoch(), now, 5);
  // Times are stored as seconds and come back as local time.
  EXPECT_EQ(t.createdAt.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(t.rating, std::nullopt);
  EXPECT_EQ(t.albumArtist, std::nullopt);
  EXPECT_EQ(t.duration, std::nullopt);
  EXPECT_EQ(t.location, MediaLocation::internal);
}

TEST_F(DbTest, InsertsWithoutRequiredValuesAreRefused) {
  Db db(dir.filePath("a/db.sqlite"));
  TracksCompanion noAlbum = scanned("/m/a.flac", "A");
  // Assigning {} makes the column absent, which is not the same as setting it to NULL.
  noAlbum.album = {};
  // Written as try and catch instead of EXPECT_THROW because the error's list of fields is checked
  // too. FAIL is reached only when nothing was thrown.
  try {
    await(db.run([&](Connection& c) { return db::Tracks::insert(c, noAlbum); }));
    FAIL();
  } catch (const platform::InvalidDataError& e) {
    EXPECT_EQ(e.fields(), QStringList{"album"});
  }
  TracksCompanion noLocation = scanned("/m/a.flac", "A");
  noLocation.location = {};
  // A missing location ends in SqlError and not in InvalidDataError, so callers have to expect
  // both kinds of refusal.
  EXPECT_THROW(await(db.run([&](Connection& c) { return db::Tracks::insert(c, noLocation); })),
               platform::SqlError);
  EXPECT_THROW(await(db.run([](Connection& c) { return db::Playlists::insert(c, {}); })),
               platform::InvalidDataError);
  // Both ids are given and only sortOrder is missing. The error must be the one about missing
  // data, and not one about the parents, which do not exist either.
  EXPECT_THROW(await(db.run([](Connection& c) {
                 return db::PlaylistsTracks::insert(
                     c, {.playlistId = qint64(1), .trackId = qint64(1)});
               })),
               platform::InvalidDataError);
  EXPECT_EQ(await(db.run([](Connection& c) { return count(c, "tracks"); })), 0);
}

TEST_F(DbTest, WholeRowAndPartialUpdates) {
  Db db(dir.filePath("a/db.sqlite"));
  const auto [rated, edited] = await(db.run([](Connection& c) {
    db::Tracks::insertOrUpdateScanned(c, std::vector<TracksCompanion>{scanned("/m/a.flac", "A")});
    const Track t = db::Tracks::all(c).at(0);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1720000000789);
    // replace writes the whole row, so the new row is made by copyWith from the stored one:
    // columns not named keep their values. A Track built from scratch would overwrite the rest.
    db::Tracks::replace(
        c, t.copyWith({.lastPlayed = now, .playCount = t.playCount + 1, .rating = qint64(153)}));
    const Track rated = db::Tracks::all(c).at(0);
    // In copyWith an explicit null clears the rating, while an absent column would keep the 153.
    db::Tracks::replace(c, rated.copyWith({.rating = platform::ColumnValue<qint64>::null()}));
    // A partial update touches only the columns that are set, so the play count of 1 and the title
    // survive the change of genre.
    db::Tracks::update(c, TracksCompanion{.genre = QString("Blues")}, "\"path\" = ?",
                       {SqlValue(QString("/m/a.flac"))});
    return std::pair{rated, db::Tracks::all(c).at(0)};
  }));
  EXPECT_EQ(rated.playCount, 1);
  EXPECT_EQ(rated.rating, 153);
  EXPECT_EQ(rated.lastPlayed, QDateTime::fromSecsSinceEpoch(1720000000));  // fraction dropped
  EXPECT_EQ(edited.rating, std::nullopt);
  EXPECT_EQ(edited.genre, "Blues");
  EXPECT_EQ(edited.playCount, 1);
  EXPECT_EQ(edited.title, "A");
}

TEST_F(DbTest, CascadesFromBothParentsAreSeenByWatchedQueries) {
  Db db(dir.filePath("a/db.sqlite"));
  await(db.run([](Connection& c) {
    db::Tracks::insertOrUpdateScanned(
        c, std::vector<TracksCompanion>{scanned("/m/a.flac", "A"), scanned("/m/b.flac", "B")});
    db::Playlists::insert(c, {.title = QString("One")});
    db::Playlists::insert(c, {.title = QString("Two")});
    // Two playlists with the same two tracks make four memberships. The literal ids hold because
    // the database is new and numbers its rows from 1.
    for (qint64 playlist : {1, 2}) {
      for (qint64 track : {1, 2}) {
        db::PlaylistsTracks::insert(c,
                                    {.playlistId = playlist, .trackId = track, .sortOrder = track});
      }
    }
  }));
  QList<qint64> seen;
  platform::WatchedQuery<qint64> watch(
      db.database(), {"playlists_tracks"},
      [](Connection& c) { return count(c, "playlists_tracks"); }, [&](qint64 n) { seen << n; },
      nullptr);
  // A watched query delivers its first result without any change having happened, so the count of
  // 4 arrives first.
  test::waitUntil([&] { return seen == QList<qint64>{4}; });

  // Track 1 is in both playlists, so its deletion takes two memberships and leaves 2. Deleting
  // playlist 2 then takes one more, leaving playlist 1 with track 2 at sort order 2. The watcher
  // names only playlists_tracks, so it hears of either deletion only through the cascade.
  await(db.run(
      [](Connection& c) { db::Tracks::deleteWhere(c, "\"id\" = ?", {SqlValue(qint64(1))}); }));
  test::waitUntil([&] { return seen.last() == 2; });
  await(db.run(
      [](Connection& c) { db::Playlists::deleteWhere(c, "\"id\" = ?", {SqlValue(qint64(2))}); }));
  test::waitUntil([&] { return seen.last() == 1; });
  const auto left = await(db.run([](Connection& c) { return db::PlaylistsTracks::all(c); }));
  EXPECT_EQ(left, (std::vector<PlaylistsTrack>{{1, 2, 2}}));

  // A delete among the parents is announced as one among the memberships even when SQLite
  // removed none, so watchers never miss a cascade.
  QList<platform::TableUpdates> announced;
  QObject::connect(&db.database(), &platform::Database::tablesUpdated,
                   [&](const platform::TableUpdates& u) { announced << u; });
  // The track is inserted in a run of its own, so its announcement comes first and apart from that
  // of the deletion. The track is in no playlist, and its deletion therefore removes no
  // membership.
  await(db.run([](Connection& c) {
    db::Tracks::insertOrUpdateScanned(c,
                                      std::vector<TracksCompanion>{scanned("/m/lonely.flac", "L")});
  }));
  await(db.run([](Connection& c) {
    db::Tracks::deleteWhere(c, "\"path\" = ?", {SqlValue(QString("/m/lonely.flac"))});
  }));
  ASSERT_EQ(announced.size(), 2);
  EXPECT_FALSE(announced[0].contains({"playlists_tracks", platform::UpdateKind::Delete}));
  EXPECT_TRUE(announced[1].contains({"playlists_tracks", platform::UpdateKind::Delete}));

  // Playlist 9 does not exist, so the foreign key refuses the row. SQLite checks this only while
  // foreign_keys is switched on.
  EXPECT_THROW(await(db.run([](Connection& c) {
                 return db::PlaylistsTracks::insert(
                     c, {.playlistId = qint64(9), .trackId = qint64(2), .sortOrder = qint64(0)});
               })),
               platform::SqlError);
}

TEST_F(DbTest, UpdateRuleAddsOneMembershipDeletePerAnnouncement) {
  struct Case {
    platform::TableUpdates in;
    bool widened;
  };
  using platform::UpdateKind;
  // A deletion of either parent widens the announcement, and so does an Unknown change, since it
  // may have been a deletion. Inserts, updates and changes of unrelated tables leave it as it was.
  const std::vector<Case> cases = {
      {{{"tracks", UpdateKind::Delete}}, true},
      {{{"playlists", UpdateKind::Delete}, {"tracks", UpdateKind::Delete}}, true},
      {{{"playlists", UpdateKind::Unknown}}, true},
      {{{"tracks", UpdateKind::Update}}, false},
      {{{"playlists", UpdateKind::Insert}}, false},
      {{{"library_locations", UpdateKind::Delete}}, false},
  };
  for (const auto& k : cases) {
    platform::TableUpdates u = k.in;
    Db::addCascadedUpdates(u);
    EXPECT_EQ(u.contains({"playlists_tracks", UpdateKind::Delete}), k.widened);
    // When both parents are deleted, the membership entry is still added just once: two updates
    // become three, not four.
    EXPECT_EQ(u.size(), k.in.size() + (k.widened ? 1 : 0));
  }
}

TEST_F(DbTest, PlaylistWithTracksListsTracksInCollectionOrder) {
  Db db(dir.filePath("a/db.sqlite"));
  await(db.run([](Connection& c) {
    db::Tracks::insertOrUpdateScanned(
        c, std::vector<TracksCompanion>{scanned("/m/a.flac", "A"), scanned("/m/b.flac", "B"),
                                        scanned("/m/c.flac", "C")});
    db::Playlists::insert(c, {.title = QString("Mix")});
    db::Playlists::insert(c, {.title = QString("Empty")});
    // The values are playlist, track and sort order. Sorted by the last they run 2, 5, 9, 11,
    // which is B, A, C, B; the same track may be in a playlist more than once.
    const std::vector<PlaylistsTracksCompanion> members{{qint64(1), qint64(1), qint64(5)},
                                                        {qint64(1), qint64(2), qint64(2)},
                                                        {qint64(1), qint64(3), qint64(9)},
                                                        {qint64(1), qint64(2), qint64(11)}};
    db::PlaylistsTracks::insertAll(c, members);
  }));
  const auto mix = await(db.playlistWithTracks(1));
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->playlist.title, "Mix");
  EXPECT_EQ(mix->playlist.mode, PlaylistMode::trackList);
  EXPECT_EQ(mix->playlist.playCount, 0);
  EXPECT_EQ(mix->playlist.image, std::nullopt);
  EXPECT_EQ(mix->playlist.createdAt, mix->playlist.updatedAt);
  QStringList titles;
  for (const auto& t : mix->tracks) titles << t.title;
  EXPECT_EQ(titles, (QStringList{"B", "A", "C", "B"}));
  const auto empty = await(db.playlistWithTracks(2));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->tracks.empty());
  // A playlist that does not exist gives no value, while one without tracks gives a value with an
  // empty list. Callers have to tell the two apart.
  EXPECT_FALSE(await(db.playlistWithTracks(3)));
  EXPECT_EQ(db::playlistWithTracksRowSql(),
            "SELECT \"playlists\".\"id\" AS \"nested_0.id\", \"playlists\".\"last_played\" AS "
            "\"nested_0.last_played\", \"playlists\".\"mode\" AS \"nested_0.mode\", "
            "\"playlists\".\"play_count\" "
            "AS \"nested_0.play_count\", \"playlists\".\"title\" AS \"nested_0.title\", "
            "\"playlists\".\"image\" AS "
            "\"nested_0.image\", \"playlists\".\"created_at\" AS \"nested_0.created_at\", "
            "\"playlists\".\"updated_at\" AS \"nested_0.updated_at\" FROM playlists WHERE "
            "playlists.id = ?1");
}

TEST_F(DbTest, CollectionPictureIsSetClearedAndKept) {
  Db db(dir.filePath("a/db.sqlite"));
  const auto images = await(db.run([](Connection& c) {
    const qint64 id = db::Playlists::insert(c, {.title = QString("P")});
    const std::vector<SqlValue> key{SqlValue(id)};
    std::vector<std::optional<QByteArray>> seen;
    // The length is passed because the first byte is zero; without it, QByteArray would stop there
    // and the picture would be empty.
    db::Playlists::update(c, {.image = QByteArray("\x00\x01", 2)}, "\"id\" = ?", key);
    seen.push_back(db::Playlists::all(c).at(0).image);
    // Changing only the title must leave the picture alone. The explicit null in the next update
    // is what removes it.
    db::Playlists::update(c, {.title = QString("Q")}, "\"id\" = ?", key);
    seen.push_back(db::Playlists::all(c).at(0).image);
    db::Playlists::update(c, {.image = platform::ColumnValue<QByteArray>::null()}, "\"id\" = ?",
                          key);
    seen.push_back(db::Playlists::all(c).at(0).image);
    return seen;
  }));
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0], QByteArray("\x00\x01", 2));
  EXPECT_EQ(images[1], QByteArray("\x00\x01", 2));
  EXPECT_EQ(images[2], std::nullopt);
}

TEST_F(DbTest, PlayStateRowHelpers) {
  Db db(dir.filePath("a/db.sqlite"));
  const auto [none, fresh, afterPosition] = await(db.run([](Connection& c) {
    // Before any row has been inserted, readRow gives an empty optional and does not create the
    // row itself.
    const auto none = db::PlayStatePersistence::readRow(c);
    const qint64 id = db::PlayStatePersistence::insertDefaultRow(c);
    const auto fresh = db::PlayStatePersistence::readRow(c);
    db::PlayStatePersistence::updateRow(
        c, id, {.currentTrackId = qint64(7), .queueTrackIds = encodeQueueTrackIds({12, 7, 7, 30})});
    // Sets the position alone, so the track and the queue written just before have to survive it.
    db::PlayStatePersistence::updateRow(c, id, {.currentTrackPosition = qint64(42)});
    return std::tuple{none, fresh, db::PlayStatePersistence::readRow(c)};
  }));
  EXPECT_FALSE(none);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh,
            (PlayStatePersistenceData{fresh->id, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(fresh->toColumns().size() == 1);  // nulls left out
  ASSERT_TRUE(afterPosition);
  EXPECT_EQ(afterPosition->currentTrackId, 7);
  EXPECT_EQ(afterPosition->currentTrackPosition, 42);
  EXPECT_EQ(afterPosition->queueTrackIds, "12,7,7,30");
  // The queue is a list and not a set: its order and the repeated 7 come back as they were.
  EXPECT_EQ(decodeQueueTrackIds(afterPosition->queueTrackIds), (QList<qint64>{12, 7, 7, 30}));
  // Empty pieces and pieces that are no number are skipped, and the ids around them are kept.
  EXPECT_EQ(decodeQueueTrackIds(QString("12,,x,30")), (QList<qint64>{12, 30}));
  EXPECT_TRUE(decodeQueueTrackIds(QString("")).isEmpty());
  EXPECT_TRUE(decodeQueueTrackIds(std::nullopt).isEmpty());
  EXPECT_EQ(encodeQueueTrackIds({}), "");
}

TEST_F(DbTest, SettingsRowAndLibraryFolders) {
  Db db(dir.filePath("a/db.sqlite"));
  const auto [settings, folders] = await(db.run([](Connection& c) {
    // An empty companion is enough here, because every column of the settings row is either
    // nullable or has a default.
    db::AppStatePersistence::insert(c, {});
    db::LibraryLocations::insert(c, {.path = QString("/music")});
    // The path column is UNIQUE. The error is caught inside this run, so the first insert stays
    // and the run still returns its result.
    EXPECT_THROW(db::LibraryLocations::insert(c, {.path = QString("/music")}), platform::SqlError);
    return std::pair{db::AppStatePersistence::all(c), db::LibraryLocations::all(c)};
  }));
  ASSERT_EQ(settings.size(), 1u);
  // Fields not set here must match their initial values, so a new column with another default
  // makes the comparison below fail.
  AppStatePersistenceData expected;
  expected.id = settings[0].id;
  expected.collapseSidebar = 0;
  expected.collapseWorks = 0;
  expected.groupByAlbumArtist = 1;
  expected.splitTags = 1;
  expected.startSyncServerAutomatically = 0;
  EXPECT_EQ(settings[0], expected);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].path, "/music");
  EXPECT_NEAR(folders[0].createdAt.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch(), 5);
}

TEST_F(DbTest, DbProviderKeepsOneDbAndReadingItOpensNothing) {
  setUpPaths();
  platform::ProviderContainer container;
  const std::shared_ptr<Db> first = container.read(dbProvider);
  test::drainEvents();  // a kept-alive provider survives the end of the turn
  // The same shared object has to come back; a second Db would open the same file a second time.
  EXPECT_EQ(container.read(dbProvider), first);
  EXPECT_FALSE(first->database().started());
  EXPECT_FALSE(QFile::exists(catalogueFile()));
  // This first run is what opens the database, which is why the file exists on the next line and
  // not before.
  EXPECT_EQ(await(first->run([](Connection& c) { return c.userVersion(); })), 19);
  EXPECT_TRUE(QFile::exists(catalogueFile()));
}
