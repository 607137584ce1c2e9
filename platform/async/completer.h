// A one-shot result that coroutines can await, completed from the UI thread.
//
// Work that finishes elsewhere (the database worker, the tagging library, a timer) posts its
// result to the UI thread and completes a Completer there; every coroutine awaiting its
// future resumes in completion order. Awaiting an already completed future does not suspend.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

namespace detail {
template <typename T>
struct CompleterState {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;
  bool done() const { return value.has_value() || error != nullptr; }
  void resumeAll() {
    auto waiting = std::move(waiters);
    waiters.clear();
    for (auto h : waiting) h.resume();
  }
};
}  // namespace detail

template <typename T>
class SharedFuture {
 public:
  using State = detail::CompleterState<T>;
  explicit SharedFuture(std::shared_ptr<State> s) : state_(std::move(s)) {}

  bool isDone() const { return state_->done(); }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    auto await_resume() const {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (std::is_void_v<T>) {
        return;
      } else {
        return *state->value;
      }
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

  // The same result as a QCoro task.
  QCoro::Task<T> task() const {
    // A named awaiter: GCC 12 destroys a temporary awaited in a coroutine twice, which would
    // release the shared state once too often.
    Awaiter awaiter{state_};
    if constexpr (std::is_void_v<T>) {
      co_await awaiter;
    } else {
      co_return co_await awaiter;
    }
  }

 private:
  std::shared_ptr<State> state_;
};

template <typename T>
class Completer {
 public:
  using State = detail::CompleterState<T>;
  Completer() : state_(std::make_shared<State>()) {}

  bool isCompleted() const { return state_->done(); }
  SharedFuture<T> future() const { return SharedFuture<T>(state_); }

  template <typename U = T>
    requires(!std::is_void_v<U>)
  void complete(U value) {
    if (state_->done()) return;
    state_->value.emplace(std::move(value));
    state_->resumeAll();
  }
  template <typename U = T>
    requires std::is_void_v<U>
  void complete() {
    if (state_->done()) return;
    state_->value.emplace(true);
    state_->resumeAll();
  }
  void fail(std::exception_ptr error) {
    if (state_->done()) return;
    state_->error = std::move(error);
    state_->resumeAll();
  }
  template <typename E>
  void failWith(E error) {
    fail(std::make_exception_ptr(std::move(error)));
  }

 private:
  std::shared_ptr<State> state_;
};

// Starts a task without awaiting it; an exception that escapes it goes to `onError`.
template <typename T, typename OnError>
void detach(QCoro::Task<T> task, OnError onError) {
  [](QCoro::Task<T> t, OnError handler) -> QCoro::Task<void> {
    try {
      co_await t;
    } catch (...) {
      handler(std::current_exception());
    }
  }(std::move(task), std::move(onError));
}

}  // namespace sorvella::platform
