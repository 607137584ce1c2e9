/*
 * Wraps a SQLite handle with cached statements, nested transactions and a record of changed
 * tables. SQL runs through executeScript() or through prepare(), whose statements live as long as
 * the connection. Each open transaction level has its own set of updates, filled by SQLite's
 * update hook: commit() merges it into the level outside, rollback() discards it, and only what
 * the outermost commit lets through reaches takeUpdates(). SQLite's own locking is switched off
 * for the handle, so a connection must not be used by two threads at once.
 */
#include "platform/persistence/connection.h"

#include <sqlite3.h>

namespace sorvella::platform {

namespace {
// Reads the handle's latest error message, so it must be called before any other SQLite call on
// that handle.
[[noreturn]] void fail(sqlite3* db, int rc) {
  throw SqlError(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}
}  // namespace

Connection::Connection(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  const int rc =
      sqlite3_open_v2(utf8.constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle that holds the message and must be closed. The text
    // is copied first, and the close happens here because the destructor does not run when a
    // constructor throws.
    const QString message = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqlError("Cannot open database " + path + ": " + message, rc);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another connection (a backup tool, the sqlite3 shell, a scan's own log folding) may hold
  // the write lock for a moment: a statement waits for it rather than failing at once.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_update_hook(db_, &Connection::onUpdate, this);
}

Connection::~Connection() {
  // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized ones.
  for (auto& [sql, s] : statements_) sqlite3_finalize(s->handle());
  statements_.clear();
  sqlite3_close(db_);
}

void Connection::onUpdate(void* self, int op, const char*, const char* table, long long) {
  auto* c = static_cast<Connection*>(self);
  UpdateKind kind = op == SQLITE_INSERT   ? UpdateKind::Insert
                    : op == SQLITE_DELETE ? UpdateKind::Delete
                                          : UpdateKind::Update;
  TableUpdate u{QString::fromUtf8(table), kind};
  // Inside a transaction the change belongs to the innermost level, as it may yet be rolled back;
  // outside one it is recorded as final.
  if (c->savepointUpdates_.empty()) {
    c->updates_.insert(u);
  } else {
    c->savepointUpdates_.back().insert(u);
  }
}

void Connection::executeScript(const QString& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    throw SqlError(message, rc);
  }
}

// Finds statements by their exact SQL text. The reference stays valid when the map grows, because
// the map holds pointers. Equal text means the same statement object, so it must not be run again
// while its rows are still being read.
Statement& Connection::prepare(const QString& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return *it->second;
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  auto owned = std::make_unique<Statement>(db_, stmt);
  Statement& ref = *owned;
  statements_.emplace(sql, std::move(owned));
  return ref;
}

int Connection::execute(const QString& sql, std::span<const SqlValue> args) {
  Statement& st = prepare(sql);
  st.bindAll(args);
  while (st.step()) {
  }
  st.reset();
  return sqlite3_changes(db_);
}

void Connection::query(const QString& sql, std::span<const SqlValue> args,
                       const std::function<void(const Statement&)>& onRow) {
  Statement& st = prepare(sql);
  st.bindAll(args);
  try {
    while (st.step()) onRow(st);
  } catch (...) {
    // Without the reset, a callback that throws would leave the cached statement halfway through
    // its rows and its read still open.
    st.reset();
    throw;
  }
  st.reset();
}

qint64 Connection::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(db_);
}

int Connection::userVersion() {
  int version = 0;
  query("PRAGMA user_version;", {}, [&](const Statement& st) { version = int(st.intAt(0)); });
  return version;
}

void Connection::setUserVersion(int version) {
  // PRAGMA takes no bound parameters; the value is an integer we format ourselves.
  executeScript(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

// From depth 0 this runs BEGIN IMMEDIATE, which takes the write lock at once, so waiting happens
// here and not midway. The next level runs SAVEPOINT sp1 and raises the depth to 2. Depth and
// update set change only after the SQL has worked, so a failed begin needs no rollback.
void Connection::begin() {
  if (depth_ == 0) {
    executeScript("BEGIN IMMEDIATE;");
  } else {
    executeScript(QStringLiteral("SAVEPOINT sp%1;").arg(depth_));
  }
  savepointUpdates_.emplace_back();
  ++depth_;
}

void Connection::commit() {
  // The depth drops only once COMMIT or RELEASE has worked: when it fails, the transaction is
  // still ours, and rollback() undoes it at this same depth.
  const int level = depth_ - 1;
  if (level == 0) {
    executeScript("COMMIT;");
  } else {
    executeScript(QStringLiteral("RELEASE sp%1;").arg(level));
  }
  depth_ = level;
  TableUpdates done = std::move(savepointUpdates_.back());
  savepointUpdates_.pop_back();
  if (savepointUpdates_.empty()) {
    updates_.unite(done);
  } else {
    savepointUpdates_.back().unite(done);
  }
}

void Connection::rollback() {
  --depth_;
  try {
    if (depth_ == 0) {
      // SQLite ends the transaction by itself after some errors; autocommit is then on again and a
      // ROLLBACK would fail.
      if (!sqlite3_get_autocommit(db_)) executeScript("ROLLBACK;");
    } else {
      // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE must follow to
      // remove it.
      executeScript(QStringLiteral("ROLLBACK TO sp%1; RELEASE sp%1;").arg(depth_));
    }
  } catch (...) {
    // The original failure matters more than a failed rollback.
  }
  savepointUpdates_.pop_back();
}

TableUpdates Connection::takeUpdates() {
  TableUpdates out = std::move(updates_);
  // A moved-from container has no guaranteed content, so it is emptied explicitly for the next
  // round.
  updates_.clear();
  return out;
}

}  // namespace sorvella::platform
