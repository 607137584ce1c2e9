// A query that re-runs whenever a write touches one of its tables.
//
// Re-runs are coalesced: while one run is in flight, further announcements mark it dirty and
// a single new run follows. Results arrive in order through `onData` / `onError` on the UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

#include "platform/persistence/database.h"

namespace sorvella::platform {

template <typename R>
class WatchedQuery {
 public:
  using Query = std::function<R(Connection&)>;
  WatchedQuery(Database& db, QSet<QString> tables, Query query, std::function<void(R)> onData,
               std::function<void(std::exception_ptr)> onError)
      : db_(&db),
        state_(std::make_shared<State>(State{std::move(tables), std::move(query),
                                             std::move(onData), std::move(onError)})) {
    auto weak = std::weak_ptr<State>(state_);
    connection_ = QObject::connect(&db, &Database::tablesUpdated, &db,
                                   [this, weak](const TableUpdates& updates) {
                                     auto s = weak.lock();
                                     if (!s) return;
                                     for (const auto& u : updates) {
                                       if (s->tables.contains(u.table)) {
                                         trigger();
                                         return;
                                       }
                                     }
                                   });
    trigger();
  }
  ~WatchedQuery() { QObject::disconnect(connection_); }
  WatchedQuery(const WatchedQuery&) = delete;
  WatchedQuery& operator=(const WatchedQuery&) = delete;

 private:
  struct State {
    QSet<QString> tables;
    Query query;
    std::function<void(R)> onData;
    std::function<void(std::exception_ptr)> onError;
    bool running = false;
    bool dirty = false;
  };

  void trigger() {
    if (state_->running) {
      state_->dirty = true;
      return;
    }
    state_->running = true;
    runOnce(db_, std::weak_ptr<State>(state_));
  }

  static QCoro::Task<void> runOnce(QPointer<Database> db, std::weak_ptr<State> weak) {
    for (;;) {
      auto s = weak.lock();
      if (!s || !db) co_return;
      auto query = s->query;
      s.reset();
      std::exception_ptr error;
      std::optional<R> result;
      try {
        result.emplace(co_await db->run([query](Connection& c) { return query(c); }));
      } catch (...) {
        error = std::current_exception();
      }
      s = weak.lock();
      if (!s) co_return;
      if (s->dirty) {  // a newer change came in: this result is already stale
        s->dirty = false;
        continue;
      }
      s->running = false;
      if (error) {
        if (s->onError) s->onError(error);
      } else {
        s->onData(std::move(*result));
      }
      co_return;
    }
  }

  QPointer<Database> db_;
  std::shared_ptr<State> state_;
  QMetaObject::Connection connection_;
};

}  // namespace sorvella::platform
