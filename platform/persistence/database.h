// The database worker: one thread that owns the only connection, opened lazily.
//
// A query is a closure run on the worker against the Connection; its result completes a task
// on the UI thread. Closures run one at a time in submission order and their results arrive
// in the same order. After each closure, the tables it changed (seen by SQLite's update hook,
// widened by the update rule for foreign-key cascades) are announced on the UI thread before
// its task completes. A failed opening fails that closure and every later one with the same
// error.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/async/completer.h"
#include "platform/persistence/connection.h"
#include "platform/persistence/table_update.h"

namespace sorvella::platform {

struct OpenOptions {
  QString path;                             // file to open, or ":memory:"
  std::function<void(Connection&)> onOpen;  // set-up and schema work; throws to fail
};

class Database : public QObject {
  Q_OBJECT

 public:
  // `opener` runs once, on the worker, before the first closure; it may throw.
  explicit Database(std::function<OpenOptions()> opener, QObject* parent = nullptr);
  ~Database() override;

  void setUpdateRule(UpdateRule rule) { updateRule_ = std::move(rule); }
  // Called on the UI thread once, when the opening fails.
  void setOpenFailureHandler(std::function<void(std::exception_ptr)> handler) {
    openFailureHandler_ = std::move(handler);
  }
  bool started() const { return started_; }
  // Both called on the worker, set before the first closure. `gate`, before each closure and
  // once more before the connection closes: an error it gives fails the closure unrun, as a
  // failed opening does. `failureRule`, with the error a closure threw: the error its caller
  // receives instead.
  void setGate(std::function<std::exception_ptr(Connection&)> gate) { gate_ = std::move(gate); }
  void setFailureRule(std::function<std::exception_ptr(Connection&, std::exception_ptr)> rule) {
    failureRule_ = std::move(rule);
  }

  template <typename F>
  auto run(F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>>;

  // Runs `fn` inside one transaction.
  template <typename F>
  auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>> {
    return run([fn = std::move(fn)](Connection& c) mutable {
      return c.transaction([&] { return fn(c); });
    });
  }

 signals:
  void tablesUpdated(const sorvella::platform::TableUpdates& updates);

 private:
  using Job = std::function<void(Connection*, std::exception_ptr)>;
  void enqueue(Job job);
  void workerLoop();
  void openOnWorker();
  // Called on the UI thread with the updates a job saw.
  void announce(TableUpdates updates);
  void reportOpenFailure(std::exception_ptr error);
  // Worker: the error that fails a closure before it runs (a failed opening, a refusal), if any.
  std::exception_ptr refusedNow() const;
  std::exception_ptr failureOf(Connection& c, std::exception_ptr error) const {
    return failureRule_ ? failureRule_(c, std::move(error)) : error;
  }

  std::function<OpenOptions()> opener_;
  UpdateRule updateRule_;
  std::function<void(std::exception_ptr)> openFailureHandler_;
  std::function<std::exception_ptr(Connection&)> gate_;
  std::function<std::exception_ptr(Connection&, std::exception_ptr)> failureRule_;
  bool started_ = false;
  bool openFailureReported_ = false;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Worker-owned:
  std::unique_ptr<Connection> connection_;
  std::exception_ptr openError_;
};

template <typename F>
auto Database::run(F fn) -> QCoro::Task<std::invoke_result_t<F, Connection&>> {
  using R = std::invoke_result_t<F, Connection&>;
  Completer<R> completer;
  auto future = completer.future();
  enqueue([this, fn = std::move(fn), completer](Connection* c, std::exception_ptr refused) mutable {
    std::exception_ptr error = refused;
    // No connection: the opening failed (else the catalogue was refused since).
    std::exception_ptr openError = c ? nullptr : refused;
    std::shared_ptr<std::conditional_t<std::is_void_v<R>, bool, R>> result;
    if (!error) {
      try {
        if constexpr (std::is_void_v<R>) {
          fn(*c);
          result = std::make_shared<bool>(true);
        } else {
          result = std::make_shared<R>(fn(*c));
        }
      } catch (...) {
        error = failureOf(*c, std::current_exception());
      }
    }
    TableUpdates updates = c ? c->takeUpdates() : TableUpdates{};
    QMetaObject::invokeMethod(
        this,
        [this, completer, result, error, openError, updates = std::move(updates)]() mutable {
          if (openError) reportOpenFailure(openError);
          if (!updates.isEmpty()) announce(std::move(updates));
          if (error) {
            completer.fail(error);
          } else if constexpr (std::is_void_v<R>) {
            completer.complete();
          } else {
            completer.complete(std::move(*result));
          }
        },
        Qt::QueuedConnection);
  });
  if constexpr (std::is_void_v<R>) {
    co_await future;
  } else {
    co_return co_await future;
  }
}

}  // namespace sorvella::platform
