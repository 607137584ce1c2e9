/*
 * Exercises Database and WatchedQuery, mostly on temporary SQLite files, from the first opening to
 * the announcement of changed tables. Work is handed to run() or transaction() as a function on a
 * Connection, and await() or waitUntil() holds the test until the outcome is there. fileOpener()
 * supplies the path and a set-up step that creates the tables. Where a test has a directory, it is
 * declared before the database, so that the database is destroyed first.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>

#include "platform/persistence/database.h"
#include "platform/persistence/watched_query.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/wait.h"

using namespace sorvella::platform;
using sorvella::test::await;

namespace {

// The returned function holds the path by value but only a pointer to the counter, so the counter
// has to outlive the database. The count goes up each time the options are asked for.
std::function<OpenOptions()> fileOpener(const QString& path, std::atomic<int>* opens = nullptr) {
  return [path, opens] {
    if (opens) ++*opens;
    return OpenOptions{path, [](Connection& c) {
                         // SQLite sets this per connection. Without it, deleting from p would
                         // leave the rows of m in place.
                         c.executeScript("PRAGMA foreign_keys = ON;");
                         c.executeScript(
                             "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT);"
                             "CREATE TABLE IF NOT EXISTS p (id INTEGER PRIMARY KEY);"
                             "CREATE TABLE IF NOT EXISTS m (p INTEGER REFERENCES p(id) ON DELETE "
                             "CASCADE);");
                       }};
  };
}

}  // namespace

TEST(Database, CreatingDoesNoInputOrOutput) {
  sorvella::test::TempDir dir;
  std::atomic<int> opens = 0;
  {
    // The inner scope ends the database before the checks, so they cover its destruction as well
    // as its creation.
    Database db(fileOpener(dir.filePath("a.sqlite"), &opens));
    EXPECT_FALSE(db.started());
  }
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("a.sqlite")));
}

TEST(Database, ConcurrentFirstStatementsOpenOnceAndRunInOrder) {
  sorvella::test::TempDir dir;
  std::atomic<int> opens = 0;
  Database db(fileOpener(dir.filePath("a.sqlite"), &opens));
  QList<int> completionOrder;
  std::vector<QCoro::Task<void>> waits;
  for (int i = 0; i < 20; ++i) {
    // Everything the coroutine needs is passed as a parameter and so lives in its frame. Captures
    // would belong to the temporary lambda, which is gone before the coroutine resumes.
    waits.push_back([](Database& d, int i, QList<int>& order) -> QCoro::Task<void> {
      co_await d.run([i](Connection& c) {
        c.execute("INSERT INTO t (v) VALUES (?)", {SqlValue(QString::number(i))});
      });
      // Reached only after the insert has completed, so the list shows the order of completion.
      order.append(i);
    }(db, i, completionOrder));
  }
  sorvella::test::waitUntil([&] { return completionOrder.size() == 20; });
  // Twenty statements were issued before the first was waited for, yet the options were asked for
  // once.
  EXPECT_EQ(opens, 1);
  QList<int> expected;
  for (int i = 0; i < 20; ++i) expected.append(i);
  EXPECT_EQ(completionOrder, expected);
  const auto rows = await(db.run([](Connection& c) {
    QStringList vs;
    c.query("SELECT v FROM t ORDER BY id", {}, [&](const Statement& s) { vs << s.textAt(0); });
    return vs;
  }));
  EXPECT_EQ(rows.size(), 20);
  // Ids rise with each insert, so ordering by id shows the order in which the statements ran.
  EXPECT_EQ(rows.first(), "0");
}

TEST(Database, FailedOpeningFailsThatAndEveryLaterQueryWithTheSameError) {
  int reported = 0;
  Database db([]() -> OpenOptions { throw std::runtime_error("paths not set up"); });
  // Counts the reports: three queries fail below, but the failed opening is reported once.
  db.setOpenFailureHandler([&](std::exception_ptr) { ++reported; });
  for (int i = 0; i < 3; ++i) {
    try {
      // Each round is a new query and has to get the opener's own error, type and text included.
      await(db.run([](Connection&) { return 1; }));
      FAIL() << "query after a failed opening succeeded";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "paths not set up");
    }
  }
  EXPECT_EQ(reported, 1);
}

TEST(Database, FailingSetUpFailsEveryQuery) {
  sorvella::test::TempDir dir;
  Database db([&] {
    // Here the options are delivered, and it is the set-up script that fails, on incomplete SQL.
    return OpenOptions{dir.filePath("b.sqlite"),
                       [](Connection& c) { c.executeScript("CREATE TABLE broken ("); }};
  });
  EXPECT_THROW(await(db.run([](Connection&) { return 1; })), SqlError);
  // The second query shows that the failure lasts beyond the query that met it first.
  EXPECT_THROW(await(db.run([](Connection&) { return 2; })), SqlError);
}

TEST(Database, TransactionRollsBackOnThrowAndAnnouncesNothing) {
  sorvella::test::TempDir dir;
  Database db(fileOpener(dir.filePath("a.sqlite")));
  QSignalSpy spy(&db, &Database::tablesUpdated);
  EXPECT_THROW(await(db.transaction([](Connection& c) {
                 c.execute("INSERT INTO t (v) VALUES ('x')");
                 throw std::runtime_error("boom");
                 // Gives the function its int result type; the throw comes first.
                 return 0;
               })),
               std::runtime_error);
  // A separate run after the failure, so it sees what was kept: no rows.
  const int count = await(db.run([](Connection& c) {
    int n = 0;
    c.query("SELECT COUNT(*) FROM t", {}, [&](const Statement& s) { n = int(s.intAt(0)); });
    return n;
  }));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(spy.count(), 0);
}

TEST(Database, NestedTransactionRollsBackOnlyItsOwnPart) {
  sorvella::test::TempDir dir;
  Database db(fileOpener(dir.filePath("a.sqlite")));
  const int count = await(db.transaction([](Connection& c) {
    c.execute("INSERT INTO t (v) VALUES ('outer')");
    try {
      // A transaction inside a transaction on the same connection. Its exception is caught within
      // the outer function, so the outer part goes on and its row stays.
      c.transaction([&] {
        c.execute("INSERT INTO t (v) VALUES ('inner')");
        throw std::runtime_error("inner fails");
      });
    } catch (const std::runtime_error&) {
    }
    int n = 0;
    c.query("SELECT COUNT(*) FROM t", {}, [&](const Statement& s) { n = int(s.intAt(0)); });
    return n;
  }));
  // Counted before the outer transaction ends: the "outer" row is there and the "inner" one is
  // already gone.
  EXPECT_EQ(count, 1);
}

TEST(Database, AnnouncesTouchedTablesWidenedByTheUpdateRule) {
  sorvella::test::TempDir dir;
  Database db(fileOpener(dir.filePath("a.sqlite")));
  db.setUpdateRule([](TableUpdates& u) {
    // Loops over a copy, because inserting into the set being walked could disturb the loop.
    for (const auto& x : TableUpdates(u)) {
      // Deleting from p also removes the rows of m that refer to it, so the rule adds that
      // deletion to the set.
      if (x.table == "p" && x.kind == UpdateKind::Delete) u.insert({"m", UpdateKind::Delete});
    }
  });
  QList<TableUpdates> seen;
  QObject::connect(&db, &Database::tablesUpdated, [&](const TableUpdates& u) { seen << u; });
  await(db.run([](Connection& c) {
    c.execute("INSERT INTO p (id) VALUES (1)");
    c.execute("INSERT INTO m (p) VALUES (1)");
  }));
  await(db.run([](Connection& c) { c.execute("DELETE FROM p WHERE id = 1"); }));
  // One announcement per run: the two inserts of the first run arrive together, and the deletion
  // forms the second.
  ASSERT_EQ(seen.size(), 2);
  EXPECT_TRUE(seen[0].contains({"p", UpdateKind::Insert}));
  EXPECT_TRUE(seen[0].contains({"m", UpdateKind::Insert}));
  EXPECT_TRUE(seen[1].contains({"p", UpdateKind::Delete}));
  EXPECT_TRUE(seen[1].contains({"m", UpdateKind::Delete}));
}

TEST(WatchedQuery, ReRunsWhenItsTableChanges) {
  sorvella::test::TempDir dir;
  Database db(fileOpener(dir.filePath("a.sqlite")));
  QList<int> counts;
  WatchedQuery<int> watch(
      db, {"t"},
      [](Connection& c) {
        int n = 0;
        c.query("SELECT COUNT(*) FROM t", {}, [&](const Statement& s) { n = int(s.intAt(0)); });
        return n;
      },
      [&](int n) { counts << n; }, nullptr);
  // The first result comes without any change to the table and is the count of an empty table, 0.
  sorvella::test::waitUntil([&] { return counts.size() == 1; });
  await(db.run([](Connection& c) { c.execute("INSERT INTO t (v) VALUES ('a')"); }));
  // Waits for the value and not for a number of results, so an extra run in between does no harm.
  sorvella::test::waitUntil([&] { return !counts.isEmpty() && counts.last() == 1; });
  await(db.run([](Connection& c) { c.execute("INSERT INTO p (id) VALUES (5)"); }));
  sorvella::test::drainEvents();
  EXPECT_EQ(counts.last(), 1);
  EXPECT_EQ(counts.first(), 0);
}
