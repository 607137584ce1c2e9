// Keeps reads and writes of one file apart: any number of readers, or one writer.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace sorvella::quillon {

class FileLocks {
 public:
  class Guard {
   public:
    Guard(FileLocks* owner, std::string key, bool exclusive);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    FileLocks* owner_;
    std::string key_;
    bool exclusive_;
    std::shared_mutex* mutex_;
  };

  // Both key the lock by the file's identity (device and inode) where the file exists, so
  // two spellings of one path share one lock; `status` may hold the file's status already.
  Guard reading(const std::string& path, const struct stat* status = nullptr) {
    return Guard(this, keyOf(path, status), false);
  }
  Guard writing(const std::string& path) { return Guard(this, keyOf(path, nullptr), true); }

 private:
  struct Entry {
    std::shared_mutex mutex;
    int users = 0;
  };
  static std::string keyOf(const std::string& path, const struct stat* status);
  std::shared_mutex* acquire(const std::string& key);
  void release(const std::string& key);

  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace sorvella::quillon
