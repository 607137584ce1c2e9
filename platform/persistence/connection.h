// The one SQLite connection, owned by the database worker thread.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/persistence/sql_value.h"
#include "platform/persistence/statement.h"
#include "platform/persistence/table_update.h"

struct sqlite3;

namespace sorvella::platform {

class Connection {
 public:
  // How long a statement waits for a lock another connection holds before it fails.
  static constexpr int kBusyTimeoutMs = 5000;

  // Opens (creating when missing) the file at `path`; ":memory:" opens a private memory database.
  explicit Connection(const QString& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements without parameters (set-up pragmas, DDL).
  void executeScript(const QString& sql);
  // Runs one statement with bound values; returns the number of changed rows.
  int execute(const QString& sql, std::span<const SqlValue> args = {});
  int execute(const QString& sql, std::initializer_list<SqlValue> args) {
    return execute(sql, std::span<const SqlValue>(args.begin(), args.size()));
  }
  // Runs a query, calling `onRow` for each result row. Statements are prepared once and cached.
  void query(const QString& sql, std::span<const SqlValue> args,
             const std::function<void(const Statement&)>& onRow);
  // A cached prepared statement, for loops that bind and step themselves.
  Statement& prepare(const QString& sql);

  qint64 lastInsertRowId() const;
  int userVersion();
  void setUserVersion(int version);
  bool inTransaction() const { return depth_ > 0; }

  // Runs `body` in a transaction (a savepoint when one is already open): committed when it
  // returns, rolled back when it throws.
  template <typename F>
  auto transaction(F&& body) -> decltype(body()) {
    begin();
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        commit();
      } else {
        auto result = body();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  // Updates collected by SQLite's update hook since the last call; rolled-back ones are dropped.
  TableUpdates takeUpdates();
  sqlite3* handle() const { return db_; }

 private:
  void begin();
  void commit();
  void rollback();
  static void onUpdate(void* self, int op, const char* dbName, const char* table, long long rowid);

  sqlite3* db_ = nullptr;
  std::unordered_map<QString, std::unique_ptr<Statement>> statements_;
  int depth_ = 0;
  TableUpdates updates_;
  std::vector<TableUpdates> savepointUpdates_;
};

}  // namespace sorvella::platform
