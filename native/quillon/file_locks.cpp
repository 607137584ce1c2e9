/*
 * Hands out a shared or exclusive lock per file, through a table of counted entries. A Guard's
 * constructor looks up the entry and counts itself in before it blocks, and its destructor unlocks
 * and then counts itself out, so an entry lives as long as someone holds or awaits its lock.
 */
#include "native/quillon/file_locks.h"

namespace sorvella::quillon {

FileLocks::Guard::Guard(FileLocks* owner, std::string key, bool exclusive)
    : owner_(owner), key_(std::move(key)), exclusive_(exclusive), mutex_(owner->acquire(key_)) {
  if (exclusive_) {
    mutex_->lock();
  } else {
    mutex_->lock_shared();
  }
}

FileLocks::Guard::~Guard() {
  if (exclusive_) {
    mutex_->unlock();
  } else {
    mutex_->unlock_shared();
  }
  // Has to follow the unlock: the last user's release destroys the mutex.
  owner_->release(key_);
}

std::string FileLocks::keyOf(const std::string& path, const struct stat* status) {
  struct stat own {};
  if (!status) status = ::stat(path.c_str(), &own) == 0 ? &own : nullptr;
  if (!status) return "path:" + path;
  return std::to_string(status->st_dev) + ":" + std::to_string(status->st_ino);
}

std::shared_mutex* FileLocks::acquire(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& entry = entries_[key];
  if (!entry) entry = std::make_unique<Entry>();
  ++entry->users;
  return &entry->mutex;
}

void FileLocks::release(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end() && --it->second->users == 0) entries_.erase(it);
}

}  // namespace sorvella::quillon
