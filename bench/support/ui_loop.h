// The UI thread's event loop in benchmarks: awaiting a task while the loop runs, and the
// longest turn the loop took meanwhile.
#pragma once

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace sorvella::bench {

// The application object, for benchmarks whose main (Google Benchmark's) makes none.
inline QCoreApplication* benchApp() {
  static int argc = 1;
  static char name[] = "sorvella_bench";
  static char* argv[] = {name, nullptr};
  static auto* instance = QCoreApplication::instance() ? QCoreApplication::instance()
                                                       : new QCoreApplication(argc, argv);
  return instance;
}

// Runs the event loop until `task` is done and returns its value; the loop sleeps while
// nothing happens, so waiting costs the UI thread nothing.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  QEventLoop loop;
  auto runner = [](QCoro::Task<T> t, std::optional<T>* v, std::exception_ptr* e, bool* d,
                   QEventLoop* l) -> QCoro::Task<void> {
    try {
      v->emplace(co_await std::move(t));
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
    l->quit();
  }(std::move(task), &value, &error, &done, &loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

inline void awaitVoid(QCoro::Task<void> task) {
  awaitTask([](QCoro::Task<void> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  }(std::move(task)));
}

inline double threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The longest turn of the UI thread's event loop while it runs: as time on the clock, which
// a busy machine stretches by taking the thread away, and as the UI thread's own processor
// time, which only the work done in that turn makes long.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    clock_.start();
    lastWall_ = 0;
    lastCpu_ = threadCpuNs();
    timer_.start();
  }
  void stop() {
    tick();
    timer_.stop();
  }
  double longestWallMs() const { return longestWall_ / 1e6; }
  double longestCpuMs() const { return longestCpu_ / 1e6; }
  // How many turns there were, and how many took longer than a frame (16 ms) of the UI
  // thread's processor time: one long turn may be a collection of the script heap.
  int turns() const { return turns_; }
  int cpuTurnsOverAFrame() const { return cpuOverAFrame_; }

 private:
  void tick() {
    const double wall = double(clock_.nsecsElapsed());
    const double cpu = threadCpuNs();
    longestWall_ = std::max(longestWall_, wall - lastWall_);
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    ++turns_;
    if (cpu - lastCpu_ > 16e6) ++cpuOverAFrame_;
    lastWall_ = wall;
    lastCpu_ = cpu;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  double lastWall_ = 0, lastCpu_ = 0, longestWall_ = 0, longestCpu_ = 0;
  int turns_ = 0, cpuOverAFrame_ = 0;
};

}  // namespace sorvella::bench
