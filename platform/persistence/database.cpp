/*
 * Runs queued jobs on one worker thread, which starts with the first job and opens the connection
 * before running it. An opening error is kept and handed to each job in place of a connection. On
 * destruction the jobs still queued are run before the thread is joined.
 */
#include "platform/persistence/database.h"

namespace sorvella::platform {

Database::Database(std::function<OpenOptions()> opener, QObject* parent)
    : QObject(parent), opener_(std::move(opener)) {
  qRegisterMetaType<sorvella::platform::TableUpdates>("sorvella::platform::TableUpdates");
}

Database::~Database() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// started_ and worker_ are used outside the mutex, so calls must all come from one thread.
void Database::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  if (!started_) {
    started_ = true;
    worker_ = std::thread([this] { workerLoop(); });
  }
  wake_.notify_one();
}

void Database::openOnWorker() {
  try {
    OpenOptions options = opener_();
    connection_ = std::make_unique<Connection>(options.path);
    if (options.onOpen) options.onOpen(*connection_);
    connection_->takeUpdates();  // schema work is not a change anyone watches
  } catch (...) {
    connection_.reset();
    openError_ = std::current_exception();
  }
}

void Database::workerLoop() {
  openOnWorker();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checking the queue, not stopping_, is what lets the remaining jobs finish first.
      if (jobs_.empty()) break;  // stopping with nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs with the mutex released, so new jobs can be queued during a long one.
    job(connection_.get(), refusedNow());
  }
  if (connection_ && gate_) gate_(*connection_);
}

std::exception_ptr Database::refusedNow() const {
  if (openError_) return openError_;
  return gate_ && connection_ ? gate_(*connection_) : nullptr;
}

void Database::announce(TableUpdates updates) {
  if (updateRule_) updateRule_(updates);
  emit tablesUpdated(updates);
}

void Database::reportOpenFailure(std::exception_ptr error) {
  if (openFailureReported_) return;
  openFailureReported_ = true;
  if (openFailureHandler_) openFailureHandler_(error);
}

}  // namespace sorvella::platform
