// Bounded waits for tests: run the event loop until something completes, and fail
// (never hang) when it does not within the limit.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace sorvella::test {

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

struct WaitTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs the event loop until `done()` is true; throws WaitTimeout after `limit`.
inline void waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = kDefaultWait) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) throw WaitTimeout("condition not met in time");
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
}

// Runs the event loop for one whole turn, so deferred work (queued calls, disposal) happens.
inline void drainEvents(int turns = 3) {
  for (int i = 0; i < turns; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error,
                          bool* done) {
  try {
    out->emplace(co_await task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error,
                                     bool* done) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}
}  // namespace detail

// Awaits a task from plain test code; rethrows its exception, throws WaitTimeout on a hang.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = kDefaultWait) {
  if constexpr (std::is_void_v<T>) {
    bool done = false;
    std::exception_ptr error;
    auto runner = detail::captureVoid(std::move(task), &error, &done);
    waitUntil([&] { return done; }, limit);
    if (error) std::rethrow_exception(error);
  } else {
    bool done = false;
    std::exception_ptr error;
    std::optional<T> out;
    auto runner = detail::capture<T>(std::move(task), &out, &error, &done);
    waitUntil([&] { return done; }, limit);
    if (error) std::rethrow_exception(error);
    return std::move(*out);
  }
}

// Waits for `spy` to have at least `count` emissions.
inline void waitForSignal(QSignalSpy& spy, int count = 1,
                          std::chrono::milliseconds limit = kDefaultWait) {
  waitUntil([&] { return spy.count() >= count; }, limit);
}

}  // namespace sorvella::test
