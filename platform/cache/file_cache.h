// A persistent cache of files kept under string keys: the files lie in one folder, named after
// a digest of their bytes so that keys holding equal bytes share one file, and a SQLite index
// (opened through the cover-cache index service, one database per store key) maps each key to
// its file and remembers when the entry was stored and last used.
//
// Entries older than the stale period, and the least recently used ones beyond the maximum
// count, are dropped (index row and file) when the cache first opens its index. All calls are
// made on the UI thread; index work and file writes run on the index database's worker.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace sorvella::platform {

class Database;

struct FileCacheConfig {
  // Names the index database and the files folder; plain names only ([A-Za-z0-9_-]).
  QString storeKey;
  std::chrono::seconds stalePeriod{std::chrono::hours(24 * 30)};
  qint64 maxNrOfCacheObjects = 200;
  // The folder holding the files (created when missing).
  QString filesDirectory;
};

class FileCache {
 public:
  // `index` is the cache's own database; `open` below takes it from the index service.
  FileCache(FileCacheConfig config, std::shared_ptr<Database> index);
  ~FileCache();
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  // A cache whose index comes from the registered CoverCacheIndexService.
  static std::unique_ptr<FileCache> open(FileCacheConfig config);

  const FileCacheConfig& config() const { return config_; }

  // An entry: its file, and when it was stored under its key. Keys that hold the same bytes
  // share one file, so the file's own times say nothing about one entry.
  struct CachedFile {
    QString path;
    qint64 storedAtMs = 0;
    bool operator==(const CachedFile&) const = default;
  };

  // The entry stored under `key`, or none (never stored, stale, or its file gone). A hit counts
  // as a use.
  QCoro::Task<std::optional<CachedFile>> getEntryFromCache(QString key);
  // The absolute path of that entry's file.
  QCoro::Task<std::optional<QString>> getFileFromCache(QString key);

  // Stores `bytes` under `key` and returns the absolute path of its file. New bytes for a key
  // give it another file; a file no key names any more is deleted. A file is written whole or
  // not at all.
  QCoro::Task<QString> putFile(QString key, QByteArray bytes);

  // Drops the entry, and its file unless another key shares it; false when there was none.
  QCoro::Task<bool> removeFile(QString key);

 private:
  FileCacheConfig config_;
  std::shared_ptr<Database> index_;
  std::shared_ptr<bool> prepared_;
};

// The cache's folder of files could not be written.
class FileCacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sorvella::platform
