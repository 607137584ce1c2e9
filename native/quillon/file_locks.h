// Keeps reads and writes of one file apart: any number of readers, or one writer.
#pragma once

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

  // Both take the file's real path where it resolves, so two spellings share one lock.
  Guard reading(const std::string& path) { return Guard(this, keyOf(path), false); }
  Guard writing(const std::string& path) { return Guard(this, keyOf(path), true); }

 private:
  struct Entry {
    std::shared_mutex mutex;
    int users = 0;
  };
  static std::string keyOf(const std::string& path);
  std::shared_mutex* acquire(const std::string& key);
  void release(const std::string& key);

  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace sorvella::quillon
