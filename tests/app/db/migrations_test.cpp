#include <gtest/gtest.h>

#include "db/catalogue_access.h"
#include "db/db.h"
#include "db/migrations/damaged_catalogue_error.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/playlists_table.h"
#include "tests/app/db/catalogue_fixture.h"
#include "tests/app/db/schema_history.h"
#include "tests/harness/log_capture.h"
#include "tests/harness/unprivileged.h"

using namespace sorvella;
using platform::Connection;
using platform::SqlValue;
using test::await;

namespace {

class Migrations : public test::CatalogueTest {
 protected:
  // Opens the catalogue at `path` with one query and closes it again; rethrows the opening's error.
  void open(const QString& path) {
    Db db(path);
    await(db.run([](Connection& c) { return c.userVersion(); }));
  }
  QString freshFile() {
    const QString path = dir.filePath("fresh/db.sqlite");
    open(path);
    return path;
  }
};

QString describe(const SqlValue& v) {
  if (platform::isNull(v)) return "NULL";
  if (auto p = std::get_if<qint64>(&v)) return QString::number(*p);
  if (auto p = std::get_if<double>(&v)) return QString::number(*p);
  if (auto p = std::get_if<QString>(&v)) return '\'' + *p + '\'';
  return "x'" + std::get<QByteArray>(v).toHex() + '\'';
}

}  // namespace

// Every older version, written from the schema history, opens to the schema of a new file and
// keeps its rows; columns that steps added hold their defaults.
TEST_F(Migrations, EveryOlderVersionOpensToTheVersion19Schema) {
  const QString fresh = freshFile();
  Connection reference(fresh);
  const auto freshColumns = test::columnShapes(reference);
  const QStringList freshIndexes = test::indexNames(reference);
  ASSERT_EQ(freshColumns.size(), 7u);
  ASSERT_EQ(freshIndexes.size(), 16);

  for (int version = 1; version <= 18; ++version) {
    SCOPED_TRACE("stored version " + std::to_string(version));
    const QString path = dir.filePath(QStringLiteral("v%1/db.sqlite").arg(version));
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeCatalogueAtVersion(path, version);
    ASSERT_EQ(test::userVersionOf(path), version);

    Db db(path);
    // Reading every table through the row mappings proves the upgraded tables are usable.
    const auto settings =
        await(db.run([](Connection& c) { return db::AppStatePersistence::all(c); }));
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].collapseWorks, 0);
    EXPECT_EQ(await(db.allTracks()).size(), 1u);
    // Every settings write names every column, `last_fm_user` included.
    await(db.run([&](Connection& c) {
      return db::AppStatePersistence::replace(c,
                                              settings[0].copyWith({.lastFmUser = QString("me")}));
    }));

    Connection stored(path);
    EXPECT_EQ(stored.userVersion(), 19);
    EXPECT_EQ(test::columnShapes(stored), freshColumns);
    QStringList expectedIndexes = freshIndexes;
    if (version == 18)
      expectedIndexes.replaceInStrings("idx_artist_images_artist", "idx_arist_images_artist");
    QStringList indexes = test::indexNames(stored);
    indexes.sort();
    expectedIndexes.sort();
    EXPECT_EQ(indexes, expectedIndexes);

    for (const QString& table : test::historicTables(19)) {
      if (table == "app_state_persistence") continue;  // rewritten above; checked below
      std::map<QString, SqlValue> row;
      int rows = 0;
      stored.query("SELECT * FROM \"" + table + '"', {}, [&](const platform::Statement& s) {
        ++rows;
        for (int i = 0; i < s.columnCount(); ++i) row[s.columnName(i)] = s.valueAt(i);
      });
      const bool existed = test::historicTables(version).contains(table);
      EXPECT_EQ(rows, existed ? 1 : 0) << table.toStdString();
      if (!existed) continue;
      for (const auto& column : test::schemaHistory()) {
        if (column.table != table) continue;
        EXPECT_EQ(describe(row[column.name]), describe(test::expectedAfterUpgrade(column, version)))
            << table.toStdString() << '.' << column.name.toStdString();
      }
    }
  }
}

// The settings row keeps its values and gets the defaults of the columns added after it was
// written (checked before any write touches it).
TEST_F(Migrations, SettingsRowGetsTheDefaultsOfAddedColumns) {
  for (int version : {1, 2, 5, 8, 9, 10, 18}) {
    SCOPED_TRACE("stored version " + std::to_string(version));
    const QString path = dir.filePath(QStringLiteral("s%1/db.sqlite").arg(version));
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeCatalogueAtVersion(path, version);
    open(path);
    Connection stored(path);
    std::map<QString, SqlValue> row;
    stored.query("SELECT * FROM app_state_persistence", {}, [&](const platform::Statement& s) {
      for (int i = 0; i < s.columnCount(); ++i) row[s.columnName(i)] = s.valueAt(i);
    });
    for (const auto& column : test::schemaHistory()) {
      if (column.table != "app_state_persistence") continue;
      EXPECT_EQ(describe(row[column.name]), describe(test::expectedAfterUpgrade(column, version)))
          << column.name.toStdString();
    }
  }
}

TEST_F(Migrations, AFileAtVersion19IsLeftAsItIs) {
  const QString path = dir.filePath("v19.sqlite");
  {
    Connection c(path);
    c.executeScript("CREATE TABLE marker (x INTEGER); PRAGMA user_version = 19;");
  }
  open(path);
  Connection stored(path);
  EXPECT_EQ(stored.userVersion(), 19);
  QStringList names;
  stored.query("SELECT name FROM sqlite_master", {},
               [&](const platform::Statement& s) { names << s.textAt(0); });
  EXPECT_EQ(names, QStringList{"marker"});
}

// A stored version this program does not know: refused, every query fails with the same error,
// the file stays byte for byte as it was, and the failure is logged at error level once.
TEST_F(Migrations, UnknownStoredVersionsAreRefusedAndLeftUnchanged) {
  struct Case {
    int version;
    std::string message;
  };
  for (const Case& k : {Case{-1, "Unknown migration from -1"}, Case{20, "schema version 20"}}) {
    SCOPED_TRACE(k.version);
    const QString path = dir.filePath(QStringLiteral("u%1.sqlite").arg(k.version));
    test::writeCatalogueAtVersion(path, 18);
    {
      Connection c(path);
      c.setUserVersion(k.version);
    }
    const QByteArray before = test::fileBytes(path);

    test::LogCapture log;
    {
      Db db(path);
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          await(db.run([](Connection& c) { return c.userVersion(); }));
          ADD_FAILURE() << "a query on a refused file succeeded";
        } catch (const std::exception& e) {
          EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
          if (k.version < 0) {
            EXPECT_NE(dynamic_cast<const std::invalid_argument*>(&e), nullptr);
          }
        }
      }
    }
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors()[0].contains(QString::fromStdString(k.message)))
        << log.errors()[0].toStdString();
    EXPECT_EQ(test::fileBytes(path), before);
    EXPECT_EQ(test::userVersionOf(path), k.version);
  }
}

// A step whose later statement fails leaves nothing of itself behind: the file stays at the
// version before it and opens once the obstacle is gone.
TEST_F(Migrations, AStepFailingHalfWayLeavesThePreviousVersion) {
  const QString path = dir.filePath("v15.sqlite");
  test::writeCatalogueAtVersion(path, 15);
  {
    // Steps to 16 will run; step 16 -> 17 adds `movement` and two more, then fails on `work`.
    Connection c(path);
    c.executeScript("ALTER TABLE tracks ADD COLUMN work TEXT;");
  }
  EXPECT_THROW(open(path), platform::SqlError);
  {
    Connection c(path);
    EXPECT_EQ(c.userVersion(), 16);
    QStringList columns;
    c.query("SELECT name FROM pragma_table_info('tracks')", {},
            [&](const platform::Statement& s) { columns << s.textAt(0); });
    EXPECT_FALSE(columns.contains("movement"));
    c.executeScript("ALTER TABLE tracks DROP COLUMN work;");
  }
  open(path);
  EXPECT_EQ(test::userVersionOf(path), 19);
}

TEST_F(Migrations, DispatcherRefusesVersionsWithoutAStep) {
  const auto dispatch = db::migrationSteps(db::schemaSteps());
  Connection c(":memory:");
  for (int version : {0, 19, -5}) {
    try {
      dispatch(c, version);
      ADD_FAILURE() << version;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown migration from " + std::to_string(version));
    }
  }
}

// Creating a new file's schema is one transaction: a failure part-way leaves no table behind
// and the next open creates everything.
TEST_F(Migrations, AFailedCreationLeavesANewFile) {
  const QString path = dir.filePath("new.sqlite");
  {
    Connection c(path);
    db::MigrationStrategy strategy = db::buildMigrationStrategy();
    strategy.onCreate = [](Connection& conn) {
      conn.executeScript(Db::allSchemaEntities().front().createStatement());
      throw platform::SqlError("disk full", 13);
    };
    EXPECT_THROW(db::openCatalogue(c, strategy), platform::SqlError);
    EXPECT_EQ(c.userVersion(), 0);
    qint64 entities = -1;
    c.query("SELECT count(*) FROM sqlite_master", {},
            [&](const platform::Statement& s) { entities = s.intAt(0); });
    EXPECT_EQ(entities, 0);
  }
  open(path);
  EXPECT_EQ(test::userVersionOf(path), 19);
}

// A file that is not whole, or holds pages without a catalogue version (what a stale
// write-ahead log replayed into a restored copy leaves), is refused with its path named and
// left byte for byte as it was: no schema is created inside it.
TEST_F(Migrations, DamagedFilesAreRefusedAndLeftUnchanged) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> damage;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"tables without a version",
       [](const QString& path) {
         Connection c(path);
         c.executeScript(
             "CREATE TABLE tracks (id INTEGER PRIMARY KEY, title TEXT);"
             "INSERT INTO tracks (title) VALUES ('kept');");
       },
       "no catalogue version"},
      {"a damaged page",
       [](const QString& path) {
         {
           Db db(path);
           await(db.transaction([](Connection& c) {
             for (int i = 0; i < 300; ++i)
               c.execute(
                   "INSERT INTO tracks (album, artist, title, format, last_modified, location, "
                   "path) VALUES ('a', 'b', ?, 'mp3', 0, 1, ?)",
                   {SqlValue(QString("t%1").arg(i)), SqlValue(QString("/m/%1.mp3").arg(i))});
           }));
         }
         // Scribbles over every page after the first few, as a bad replay would.
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         const qint64 size = f.size();
         ASSERT_GT(size, 4096 * 8);
         for (qint64 at = 4096 * 3 + 8; at + 64 < size; at += 4096) {
           f.seek(at);
           f.write(QByteArray(64, '\x5a'));
         }
       },
       "damaged"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString path = dir.filePath(QString("damaged-%1/db.sqlite").arg(&k - cases.data()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    k.damage(path);
    const QByteArray before = test::fileBytes(path);
    test::LogCapture log;
    try {
      open(path);
      ADD_FAILURE() << "a damaged file was opened";
    } catch (const db::DamagedCatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(k.problem), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
    }
    EXPECT_EQ(log.errors().size(), 1);
    EXPECT_EQ(test::fileBytes(path), before);
  }
}

// An intact catalogue that cannot be written (its folder or the file read-only) is refused with
// the folder or file named as not writable, never called damaged nor meant to be moved away;
// once writable again it opens as it was.
TEST_F(Migrations, ACatalogueThatCannotBeWrittenIsNamedNotWritableAndLeftUnchanged) {
  if (test::rerunUnprivileged()) return;
  struct Case {
    const char* name;
    bool withFile;
    bool lockFolder;
    bool lockFile;
    const char* named;  // "folder" or "file"
  };
  const Case cases[] = {
      {"a read-only folder", true, true, false, "folder"},
      {"a read-only folder without a catalogue yet", false, true, false, "folder"},
      {"a read-only file", true, false, true, "file"},
  };
  const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString folder = dir.mkdir(QString("locked-%1").arg(&k - cases));
    const QString path = folder + "/db.sqlite";
    if (k.withFile) {
      Db db(path);
      await(db.run([](Connection& c) {
        c.execute("INSERT INTO library_locations (path) VALUES ('/music')");
      }));
    }
    const QByteArray before = k.withFile ? test::fileBytes(path) : QByteArray();
    if (k.lockFile) {
      ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    }
    if (k.lockFolder) {
      ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    test::LogCapture log;
    std::string message;
    try {
      open(path);
      ADD_FAILURE() << "a catalogue that cannot be written was opened";
    } catch (const db::CatalogueAccessError& e) {
      message = e.what();
    }
    const std::string named =
        std::string(k.named) == "folder" ? folder.toStdString() : path.toStdString();
    EXPECT_NE(
        message.find("The catalogue " + std::string(k.named) + " " + named + " is not writable"),
        std::string::npos)
        << message;
    for (const char* advice : {"damaged", "backup", "move it away"})
      EXPECT_EQ(message.find(advice), std::string::npos) << message;
    QFile::setPermissions(folder, rw);
    if (k.withFile) {
      EXPECT_EQ(test::fileBytes(path), before);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
      Db db(path);
      const qint64 locations = await(db.run([](Connection& c) {
        qint64 n = 0;
        c.query("SELECT count(*) FROM library_locations", {},
                [&](const platform::Statement& s) { n = s.intAt(0); });
        return n;
      }));
      EXPECT_EQ(locations, 1);
    } else {
      EXPECT_FALSE(QFileInfo::exists(path));
    }
  }
}
