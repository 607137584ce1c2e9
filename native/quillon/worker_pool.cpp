#include "native/quillon/worker_pool.h"

#include "native/quillon/worker_count.h"

namespace sorvella::quillon {

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { run(); });
    threads_.back().detach();
  }
}

void WorkerPool::submit(std::function<void()> job) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A busy worker takes the job when it is done, and so does one woken already: a burst of
    // calls wakes at most as many workers as wait, not one per call (each wake costs the
    // caller, mostly the UI thread, a system call).
    wake = idle_ > waking_;
    if (wake) ++waking_;
  }
  if (wake) ready_.notify_one();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool* pool = new WorkerPool(workerCount());
  return *pool;
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      ready_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      if (waking_ > 0) --waking_;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace sorvella::quillon
