// A fixed set of threads that run queued jobs in the order they were queued.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvella::quillon {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  void submit(std::function<void()> job);

  // The process's pool. It is never destroyed: threads still waiting for work at exit
  // simply end with the process.
  static WorkerPool& shared();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  unsigned idle_ = 0;    // workers waiting for a job
  unsigned waking_ = 0;  // of those, woken and not yet running
  std::vector<std::thread> threads_;
};

}  // namespace sorvella::quillon
