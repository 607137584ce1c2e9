#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/persistence/connection.h"
#include "tests/harness/temp_dir.h"

using namespace sorvella::platform;

namespace {

qint64 countRows(Connection& c, const QString& table) {
  qint64 n = -1;
  c.query("SELECT count(*) FROM " + table, {}, [&](const Statement& s) { n = s.intAt(0); });
  return n;
}

// A COMMIT that fails (here: a deferred foreign key still violated when it runs, which leaves
// SQLite's transaction open) rolls the whole transaction back; the connection stays usable and
// what the next transaction writes reaches the file.
struct CommitFailure {
  const char* name;
  bool nested;  // the failing write inside a savepoint of the failing transaction
};

class FailedCommit : public ::testing::TestWithParam<CommitFailure> {};

TEST_P(FailedCommit, RollsEverythingBackAndTheNextTransactionCommits) {
  sorvella::test::TempDir dir;
  const QString file = dir.filePath("c.sqlite");
  Connection c(file);
  c.executeScript(
      "PRAGMA foreign_keys = ON;"
      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
      "CREATE TABLE m (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"
      "CREATE TABLE t (v TEXT);");

  EXPECT_THROW(c.transaction([&] {
    c.execute("INSERT INTO t (v) VALUES ('lost')");
    if (GetParam().nested) {
      c.transaction([&] { c.execute("INSERT INTO m (p) VALUES (42)"); });
    } else {
      c.execute("INSERT INTO m (p) VALUES (42)");
    }
  }),
               SqlError);
  EXPECT_FALSE(c.inTransaction());
  EXPECT_EQ(countRows(c, "t"), 0);
  EXPECT_EQ(countRows(c, "m"), 0);

  c.transaction([&] { c.execute("INSERT INTO t (v) VALUES ('kept')"); });
  c.transaction([&] { c.transaction([&] { c.execute("INSERT INTO t (v) VALUES ('nested')"); }); });

  // Another connection sees only what was committed.
  Connection reader(file);
  EXPECT_EQ(countRows(reader, "t"), 2);
  EXPECT_EQ(countRows(reader, "m"), 0);
}

INSTANTIATE_TEST_SUITE_P(Connection, FailedCommit,
                         ::testing::Values(CommitFailure{"OuterWrite", false},
                                           CommitFailure{"SavepointWrite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Another connection holding the write lock for a moment (a second program, the sqlite3 shell)
// makes a write wait for it, not fail with "database is locked".
TEST(ConnectionLocks, AWriteWaitsForALockHeldElsewhere) {
  sorvella::test::TempDir dir;
  const QString file = dir.filePath("c.sqlite");
  Connection c(file);
  c.executeScript("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT);");
  std::promise<void> locked;
  std::thread holder([&] {
    Connection other(file);
    other.executeScript("BEGIN IMMEDIATE; INSERT INTO t (v) VALUES ('other');");
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    other.executeScript("COMMIT;");
  });
  locked.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(c.execute("INSERT INTO t (v) VALUES ('mine')"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  holder.join();
  EXPECT_EQ(countRows(c, "t"), 2);
}
