// The check of every page beside the catalogue's reads, on real files: writes wait for it and
// are stored once it passes, also when the run ends meanwhile; damage it finds, or that a read
// meets before it, refuses the catalogue with none of the waiting writes stored.
#include <gtest/gtest.h>

#include <QFile>

#include "db/db.h"
#include "db/migrations/damaged_catalogue_error.h"
#include "providers/catalogue_loader.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/harness/damaged_page.h"
#include "tests/harness/log_capture.h"

using namespace sorvella;
using platform::Connection;
using platform::SqlValue;
using test::await;

namespace {

constexpr int kTracks = 600;

class PageCheck : public test::CatalogueTest {
 protected:
  // A version-19 catalogue of kTracks tracks, its log folded in, as a previous run leaves it.
  QString catalogue(const QString& name) {
    const QString path = dir.filePath(name + "/db.sqlite");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
      Db db(path);
      await(db.transaction([](Connection& c) {
        for (int i = 0; i < kTracks; ++i)
          c.execute(
              "INSERT INTO tracks (album, artist, title, format, genre, last_modified, location, "
              "path) VALUES ('a', 'b', ?, 'mp3', ?, 0, 1, ?)",
              {SqlValue(QString("t%1").arg(i)), SqlValue(QString("genre %1").arg(i % 7)),
               SqlValue(QString("/m/%1.mp3").arg(i))});
      }));
    }
    return path;
  }
  // Scribbles over the page `where` picks (from SQLite's page statistics).
  static void damage(const QString& path, const QString& where) {
    qint64 page = 0;
    {
      Connection c(path);
      c.query("SELECT pageno FROM dbstat WHERE " + where + " LIMIT 1", {},
              [&](const platform::Statement& s) { page = s.intAt(0); });
    }
    ASSERT_GT(page, 1);
    ASSERT_TRUE(test::scribbleOverPage(path, page));
  }
  static QStringList locations(const QString& path) {
    QStringList out;
    Connection c(path);
    c.query("SELECT path FROM library_locations ORDER BY id", {},
            [&](const platform::Statement& s) { out << s.textAt(0); });
    return out;
  }
  static QCoro::Task<int> addLocation(Db& db, const QString& folder) {
    return db.run([folder](Connection& c) {
      return c.execute("INSERT INTO library_locations (path) VALUES (?)", {SqlValue(folder)});
    });
  }
};

// Reads run before the check; the first write starts it and waits for it, and a read after the
// write sees the write. The pages have passed before the write completes, and once more on a
// second look; nothing is logged.
TEST_F(PageCheck, AWriteWaitsForTheCheckAndIsStoredWhenThePagesPass) {
  const QString path = catalogue("whole");
  test::LogCapture log;
  Db db(path);
  EXPECT_EQ(await(db.allTracks()).size(), std::size_t(kTracks));
  bool checked = false;
  auto watchCheck = [](Db& db, bool& checked) -> QCoro::Task<void> {
    auto pages = db.pagesChecked();
    co_await std::move(pages);
    checked = true;
  }(db, checked);
  auto write = addLocation(db, "/music");
  auto readBack = db.run([](Connection& c) {
    qint64 n = 0;
    c.query("SELECT count(*) FROM library_locations", {},
            [&](const platform::Statement& s) { n = s.intAt(0); });
    return n;
  });
  EXPECT_EQ(await(std::move(write)), 1);
  EXPECT_TRUE(checked) << "the write completed before the pages had passed";
  EXPECT_EQ(await(std::move(readBack)), 1);
  EXPECT_EQ(locations(path), QStringList{"/music"});
  EXPECT_NO_THROW(await(db.pagesChecked()));
  // From then on writes go straight through.
  EXPECT_EQ(await(addLocation(db, "/more")), 1);
  EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}

// Damage the load does not read (an index's page) is found by the check, which runs from the
// opening on, without anyone asking for it; damage in a page of the table the load reads is met
// by the load first, also by a load that reads the table in ranges on connections of their own
// (the damaged page in the last range), counted first where the ids have gaps. Either refuses
// the catalogue as its opening would: the file named as damaged, the writes made meanwhile
// failing with it and none of them stored, every later statement failing, one error logged, the
// file left as it was.
TEST_F(PageCheck, DamageRefusesTheCatalogueAndStoresNoneOfTheWaitingWrites) {
  struct Case {
    const char* name;
    const char* page;
    bool loadMeetsIt;
    int parts = 0;      // 0: the rows as the table maps them, else the catalogue's read in ranges
    bool gaps = false;  // ids with gaps, so that the ranges are counted before they are read
  };
  const Case cases[] = {
      {"an index page", "name = 'idx_tracks_genre' AND pagetype = 'leaf' ORDER BY path DESC",
       false},
      {"a table page the load reads", "name = 'tracks' AND pagetype = 'leaf' ORDER BY path DESC",
       true},
      {"a table page a read in ranges reads",
       "name = 'tracks' AND pagetype = 'leaf' ORDER BY path DESC", true, 4},
      {"a table page a read in ranges counts",
       "name = 'tracks' AND pagetype = 'leaf' ORDER BY path DESC", true, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString path = catalogue(QString("damaged-%1").arg(&k - cases));
    if (k.gaps) {
      Connection c(path);
      c.execute("DELETE FROM tracks WHERE id % 5 = 2");
      c.executeScript("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    damage(path, k.page);
    if (HasFatalFailure()) return;
    const QByteArray before = test::fileBytes(path);
    test::LogCapture log;
    {
      Db db(path);
      if (k.parts > 0) {
        auto load =
            db.run([parts = k.parts](Connection& c) { return catalogue::readTrackRows(c, parts); });
        EXPECT_THROW(await(std::move(load)), db::DamagedCatalogueError);
      } else if (k.loadMeetsIt) {
        EXPECT_THROW(await(db.allTracks()), db::DamagedCatalogueError);
      } else {
        // The check starts as the file opens, so it may refuse the catalogue before the load
        // has read every row; a load that comes first reads them all.
        try {
          EXPECT_EQ(await(db.allTracks()).size(), std::size_t(kTracks));
        } catch (const db::DamagedCatalogueError&) {
        }
      }
      auto first = addLocation(db, "/music");
      auto second = addLocation(db, "/more");
      try {
        await(db.pagesChecked());
        ADD_FAILURE() << "the damage was not found";
      } catch (const db::DamagedCatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
      }
      EXPECT_THROW(await(std::move(first)), db::DamagedCatalogueError);
      EXPECT_THROW(await(std::move(second)), db::DamagedCatalogueError);
      EXPECT_THROW(await(db.allTracks()), db::DamagedCatalogueError);
      EXPECT_THROW(await(db.pagesChecked()), db::DamagedCatalogueError);
    }
    EXPECT_EQ(log.errors().size(), 1) << log.errors().join('\n').toStdString();
    EXPECT_EQ(test::fileBytes(path), before);
    EXPECT_TRUE(locations(path).isEmpty());
  }
}

// The check starts as the file opens, beside the reads: damage that no read meets refuses the
// catalogue though nothing writes and nobody asks for the check, and later reads fail with it.
TEST_F(PageCheck, TheCheckRunsFromTheOpeningWithNobodyAskingForIt) {
  const QString path = catalogue("unasked");
  damage(path, "name = 'idx_tracks_genre' AND pagetype = 'leaf' ORDER BY path DESC");
  if (HasFatalFailure()) return;
  test::LogCapture log;
  Db db(path);
  bool refused = false;
  auto read = [&] {
    try {
      await(db.run([](Connection& c) { return db::Tracks::count(c); }));
    } catch (const db::DamagedCatalogueError&) {
      refused = true;
    }
    return refused;
  };
  test::waitUntil(read);
  EXPECT_TRUE(refused) << "the check never ran";
  EXPECT_THROW(await(db.allTracks()), db::DamagedCatalogueError);
  EXPECT_EQ(log.errors().size(), 1) << log.errors().join('\n').toStdString();
}

// The run ends while the check is under way and writes wait for it: the end waits for the
// check, and the writes are stored in their order. A run that wrote nothing ends without it.
TEST_F(PageCheck, TheEndOfTheRunWaitsForTheCheckAndKeepsTheWrites) {
  const QString path = catalogue("ending");
  test::LogCapture log;
  {
    Db db(path);
    EXPECT_EQ(await(db.allTracks()).size(), std::size_t(kTracks));
    // Started, not awaited: the run ends with the writes queued behind the check.
    auto checking = db.pagesChecked();
    auto first = addLocation(db, "/music");
    auto second = addLocation(db, "/more");
  }
  // Closing folded the log into the file: nothing is left beside it.
  EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
  EXPECT_EQ(locations(path), (QStringList{"/music", "/more"}));
  {
    Db db(path);
    EXPECT_EQ(await(db.allTracks()).size(), std::size_t(kTracks));
    auto checking = db.pagesChecked();
  }
  EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join('\n').toStdString();
}

}  // namespace
