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

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Files are named after a digest of their key, so a key never becomes a path of its own.
QString fileNameOf(const QString& key) {
  return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex()) +
         QStringLiteral(".bin");
}

// Creates the index table once per connection and drops stale and surplus entries.
void prepare(Connection& c, bool& prepared, const FileCacheConfig& config) {
  if (prepared) return;
  c.executeScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS cache_object ("
      "  key TEXT PRIMARY KEY NOT NULL,"
      "  file TEXT NOT NULL,"
      "  stored_at INTEGER NOT NULL,"
      "  touched_at INTEGER NOT NULL);"  // order of last use, a counter
      "CREATE INDEX IF NOT EXISTS cache_object_touched ON cache_object(touched_at);"));
  const qint64 staleBefore = nowMs() - qint64(config.stalePeriod.count()) * 1000;
  std::vector<QString> dropped;
  const SqlValue limit = qint64(std::max<qint64>(0, config.maxNrOfCacheObjects));
  const SqlValue before = staleBefore;
  c.query(QStringLiteral("SELECT file FROM cache_object WHERE stored_at < ?1"), std::span(&before, 1),
          [&](const Statement& s) { dropped.push_back(s.textAt(0)); });
  c.query(QStringLiteral("SELECT file FROM cache_object WHERE stored_at >= ?1 "
                         "ORDER BY touched_at DESC LIMIT -1 OFFSET ?2"),
          std::vector<SqlValue>{before, limit},
          [&](const Statement& s) { dropped.push_back(s.textAt(0)); });
  c.transaction([&] {
    for (const QString& file : dropped) c.execute(QStringLiteral("DELETE FROM cache_object WHERE file = ?1"), {file});
  });
  const QDir dir(config.filesDirectory);
  for (const QString& file : dropped) QFile::remove(dir.filePath(file));
  prepared = true;
}

}  // namespace

FileCache::FileCache(FileCacheConfig config, std::shared_ptr<Database> index)
    : config_(std::move(config)), index_(std::move(index)), prepared_(std::make_shared<bool>(false)) {
  QDir().mkpath(config_.filesDirectory);
}

FileCache::~FileCache() = default;

std::unique_ptr<FileCache> FileCache::open(FileCacheConfig config) {
  auto index = coverCacheIndexService().open(config.storeKey);
  return std::make_unique<FileCache>(std::move(config), std::move(index));
}

QCoro::Task<std::optional<QString>> FileCache::getFileFromCache(QString key) {
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  auto found = index_->run([config, prepared, key](Connection& c) -> std::optional<QString> {
    prepare(c, *prepared, config);
    std::optional<QString> file;
    qint64 storedAt = 0;
    c.query(QStringLiteral("SELECT file, stored_at FROM cache_object WHERE key = ?1"), std::vector<SqlValue>{key},
            [&](const Statement& s) {
              file = s.textAt(0);
              storedAt = s.intAt(1);
            });
    if (!file) return std::nullopt;
    const QString path = QDir(config.filesDirectory).filePath(*file);
    const bool stale = storedAt < nowMs() - qint64(config.stalePeriod.count()) * 1000;
    if (stale || !QFileInfo(path).isFile()) {
      c.execute(QStringLiteral("DELETE FROM cache_object WHERE key = ?1"), {key});
      if (stale) QFile::remove(path);
      return std::nullopt;
    }
    c.execute(QStringLiteral("UPDATE cache_object SET touched_at = (SELECT MAX(touched_at) + 1 FROM cache_object) "
                             "WHERE key = ?1"),
              {key});
    return path;
  });
  co_return co_await std::move(found);
}

QCoro::Task<QString> FileCache::putFile(QString key, QByteArray bytes) {
  const QString name = fileNameOf(key);
  const QString path = QDir(config_.filesDirectory).filePath(name);
  QDir().mkpath(config_.filesDirectory);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    throw FileCacheError(("Cannot write cache file " + path + ": " + out.errorString()).toStdString());
  }
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  auto stored = index_->run([config, prepared, key, name](Connection& c) {
    prepare(c, *prepared, config);
    const qint64 now = nowMs();  // touched_at is a use counter, so the order of uses is exact
    c.execute(QStringLiteral("INSERT INTO cache_object (key, file, stored_at, touched_at) VALUES (?1, ?2, ?3, "
                             "(SELECT COALESCE(MAX(touched_at), 0) + 1 FROM cache_object)) "
                             "ON CONFLICT(key) DO UPDATE SET file = excluded.file, stored_at = excluded.stored_at, "
                             "touched_at = excluded.touched_at"),
              {key, name, now});
  });
  co_await std::move(stored);
  co_return path;
}

QCoro::Task<bool> FileCache::removeFile(QString key) {
  const FileCacheConfig config = config_;
  auto prepared = prepared_;
  auto removed = index_->run([config, prepared, key](Connection& c) {
    prepare(c, *prepared, config);
    std::optional<QString> file;
    c.query(QStringLiteral("SELECT file FROM cache_object WHERE key = ?1"), std::vector<SqlValue>{key},
            [&](const Statement& s) { file = s.textAt(0); });
    if (!file) return false;
    c.execute(QStringLiteral("DELETE FROM cache_object WHERE key = ?1"), {key});
    QFile::remove(QDir(config.filesDirectory).filePath(*file));
    return true;
  });
  co_return co_await std::move(removed);
}

}  // namespace sorvella::platform
