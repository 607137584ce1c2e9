#include "platform/cache/file_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

#include "platform/channels/services.h"
#include "platform/persistence/database.h"

namespace sorvella::platform {

namespace {

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// Files are named after a digest of their bytes: keys that hold the same picture (every track
// of an album sharing one "cover.jpg") share one file, and a key never becomes a path.
QString fileNameOf(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) +
         QStringLiteral(".bin");
}

bool referenced(Connection& c, const QString& file) {
  bool found = false;
  c.query(QStringLiteral("SELECT 1 FROM cache_object WHERE file = ?1 LIMIT 1"),
          std::vector<SqlValue>{file}, [&](const Statement&) { found = true; });
  return found;
}

// Drops the rows of `keys`, then every one of their files that no row names any more.
void dropEntries(Connection& c, const FileCacheConfig& config,
                 const std::vector<std::pair<QString, QString>>& keys) {
  if (keys.empty()) return;
  c.transaction([&] {
    for (const auto& [key, file] : keys)
      c.execute(QStringLiteral("DELETE FROM cache_object WHERE key = ?1"), {key});
  });
  const QDir dir(config.filesDirectory);
  for (const auto& [key, file] : keys) {
    if (!referenced(c, file)) QFile::remove(dir.filePath(file));
  }
}

// Creates the index table once per connection and drops stale and surplus entries. Index
// writes need not survive a power loss (the cache can always be rebuilt), so commits do not
// wait for the disk.
void prepare(Connection& c, bool& prepared, const FileCacheConfig& config) {
  if (prepared) return;
  c.executeScript(
      QStringLiteral("PRAGMA journal_mode = WAL;"
                     "PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE IF NOT EXISTS cache_object ("
                     "  key TEXT PRIMARY KEY NOT NULL,"
                     "  file TEXT NOT NULL,"
                     "  stored_at INTEGER NOT NULL,"
                     "  touched_at INTEGER NOT NULL);"  // order of last use, a counter
                     "CREATE INDEX IF NOT EXISTS cache_object_touched ON cache_object(touched_at);"
                     "CREATE INDEX IF NOT EXISTS cache_object_file ON cache_object(file);"));
  const qint64 staleBefore = nowMs() - qint64(config.stalePeriod.count()) * 1000;
  std::vector<std::pair<QString, QString>> dropped;
  const SqlValue limit = qint64(std::max<qint64>(0, config.maxNrOfCacheObjects));
  const SqlValue before = staleBefore;
  const auto collect = [&](const Statement& s) { dropped.emplace_back(s.textAt(0), s.textAt(1)); };
  c.query(QStringLiteral("SELECT key, file FROM cache_object WHERE stored_at < ?1"),
          std::span(&before, 1), collect);
  c.query(QStringLiteral("SELECT key, file FROM cache_object WHERE stored_at >= ?1 "
                         "ORDER BY touched_at DESC LIMIT -1 OFFSET ?2"),
          std::vector<SqlValue>{before, limit}, collect);
  dropEntries(c, config, dropped);
  prepared = true;
}

// Writes `bytes` as the file `path` whole or not at all; a file already holding them (its name
// is their digest, and files are only ever written whole) stays as it is.
void writeFile(const QString& path, const QByteArray& bytes) {
  const QFileInfo existing(path);
  if (existing.isFile() && existing.size() == bytes.size()) return;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    throw FileCacheError(
        ("Cannot write cache file " + path + ": " + out.errorString()).toStdString());
  }
}

}  // namespace

FileCache::FileCache(FileCacheConfig config, std::shared_ptr<Database> index)
    : config_(std::move(config)),
      index_(std::move(index)),
      prepared_(std::make_shared<bool>(false)) {
  QDir().mkpath(config_.filesDirectory);
}

FileCache::~FileCache() = default;

std::unique_ptr<FileCache> FileCache::open(FileCacheConfig config) {
  auto index = coverCacheIndexService().open(config.storeKey);
  return std::make_unique<FileCache>(std::move(config), std::move(index));
}

QCoro::Task<std::optional<QString>> FileCache::getFileFromCache(QString key) {
  auto lookup = getEntryFromCache(std::move(key));
  const std::optional<CachedFile> entry = co_await std::move(lookup);
  if (!entry) co_return std::nullopt;
  co_return entry->path;
}

QCoro::Task<std::optional<FileCache::CachedFile>> FileCache::getEntryFromCache(QString key) {
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  auto found = index_->run([config, prepared, key](Connection& c) -> std::optional<CachedFile> {
    prepare(c, *prepared, config);
    std::optional<QString> file;
    qint64 storedAt = 0;
    c.query(QStringLiteral("SELECT file, stored_at FROM cache_object WHERE key = ?1"),
            std::vector<SqlValue>{key}, [&](const Statement& s) {
              file = s.textAt(0);
              storedAt = s.intAt(1);
            });
    if (!file) return std::nullopt;
    const QString path = QDir(config.filesDirectory).filePath(*file);
    const bool stale = storedAt < nowMs() - qint64(config.stalePeriod.count()) * 1000;
    if (stale || !QFileInfo(path).isFile()) {
      dropEntries(c, config, {{key, *file}});
      return std::nullopt;
    }
    c.execute(
        QStringLiteral(
            "UPDATE cache_object SET touched_at = (SELECT MAX(touched_at) + 1 FROM cache_object) "
            "WHERE key = ?1"),
        {key});
    return CachedFile{path, storedAt};
  });
  co_return co_await std::move(found);
}

QCoro::Task<QString> FileCache::putFile(QString key, QByteArray bytes) {
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  // The file is written on the index's worker too: a store never waits for the disk on the
  // caller's thread.
  auto stored = index_->run([config, prepared, key, bytes = std::move(bytes)](Connection& c) {
    prepare(c, *prepared, config);
    const QString name = fileNameOf(bytes);
    const QDir dir(config.filesDirectory);
    QDir().mkpath(config.filesDirectory);
    writeFile(dir.filePath(name), bytes);
    std::optional<QString> previous;
    c.query(QStringLiteral("SELECT file FROM cache_object WHERE key = ?1"),
            std::vector<SqlValue>{key}, [&](const Statement& s) { previous = s.textAt(0); });
    const qint64 now = nowMs();  // touched_at is a use counter, so the order of uses is exact
    c.execute(
        QStringLiteral(
            "INSERT INTO cache_object (key, file, stored_at, touched_at) VALUES (?1, ?2, ?3, "
            "(SELECT COALESCE(MAX(touched_at), 0) + 1 FROM cache_object)) "
            "ON CONFLICT(key) DO UPDATE SET file = excluded.file, stored_at = excluded.stored_at, "
            "touched_at = excluded.touched_at"),
        {key, name, now});
    if (previous && *previous != name && !referenced(c, *previous))
      QFile::remove(dir.filePath(*previous));
    return dir.filePath(name);
  });
  co_return co_await std::move(stored);
}

QCoro::Task<bool> FileCache::removeFile(QString key) {
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  auto removed = index_->run([config, prepared, key](Connection& c) {
    prepare(c, *prepared, config);
    std::optional<QString> file;
    c.query(QStringLiteral("SELECT file FROM cache_object WHERE key = ?1"),
            std::vector<SqlValue>{key}, [&](const Statement& s) { file = s.textAt(0); });
    if (!file) return false;
    dropEntries(c, config, {{key, *file}});
    return true;
  });
  co_return co_await std::move(removed);
}

}  // namespace sorvella::platform
