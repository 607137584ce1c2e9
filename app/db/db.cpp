#include "db/db.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "core/paths.h"
#include "db/catalogue_access.h"

namespace sorvella {

using platform::Connection;
using platform::TableUpdate;
using platform::TableUpdates;
using platform::UpdateKind;

Db::Db()
    : Db(std::function<QString()>([] { return QDir(Paths::dbRootPath()).filePath("db.sqlite"); })) {
}

Db::Db(QString filePath) : Db(std::function<QString()>([filePath] { return filePath; })) {}

Db::Db(std::function<QString()> path)
    : migration_(std::make_shared<const db::MigrationStrategy>(db::buildMigrationStrategy())) {
  auto migration = migration_;
  database_ = std::make_unique<platform::Database>([path = std::move(path), migration] {
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw std::runtime_error(("Cannot create the database folder " + folder).toStdString());
    }
    db::checkCatalogueAccess(file);
    return platform::OpenOptions{file,
                                 [migration](Connection& c) { db::openCatalogue(c, *migration); }};
  });
  database_->setUpdateRule(&Db::addCascadedUpdates);
  database_->setOpenFailureHandler([](std::exception_ptr error) {
    qCCritical(lcDb).noquote() << withError(QStringLiteral("Opening the catalogue database failed"),
                                            error);
  });
}

Db::~Db() = default;

void Db::addCascadedUpdates(TableUpdates& updates) {
  const bool parentDeleted =
      std::any_of(updates.cbegin(), updates.cend(), [](const TableUpdate& u) {
        const bool parent =
            u.table == QLatin1String("playlists") || u.table == QLatin1String("tracks");
        return parent && (u.kind == UpdateKind::Delete || u.kind == UpdateKind::Unknown);
      });
  if (parentDeleted) updates.insert({QStringLiteral("playlists_tracks"), UpdateKind::Delete});
}

// Folds the log into the file beside a burst's writes: a passive checkpoint (it never waits for
// the writes, nor they for it) every interval, until stopped.
class Db::BurstCheckpointer {
 public:
  explicit BurstCheckpointer(QString file) : thread_([this, file] { run(file); }) {}
  ~BurstCheckpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void run(const QString& file) {
    try {
      Connection c(file);
      // As the program's own connection: syncs only where a checkpoint needs them.
      c.executeScript(QStringLiteral("PRAGMA synchronous = normal;"));
      std::unique_lock lock(mutex_);
      while (!wake_.wait_for(lock, kBurstCheckpointInterval, [this] { return stopping_; })) {
        lock.unlock();
        c.executeScript(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
        lock.lock();
      }
    } catch (const std::exception& e) {
      // The burst's end folds in whatever is left.
      qCWarning(lcDb).noquote() << QStringLiteral("Checkpoints beside a burst of writes stopped: ") +
                                       QString::fromUtf8(e.what());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

void Db::beginWriteBurst(Connection& c) {
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(kBurstCheckpointPages));
  const char* file = sqlite3_db_filename(c.handle(), "main");
  if (!burstCheckpointer_ && file && *file)
    burstCheckpointer_ = std::make_unique<BurstCheckpointer>(QString::fromUtf8(file));
}

void Db::endWriteBurst(Connection& c) {
  burstCheckpointer_.reset();
  // SQLite's own default; the file is never opened with another.
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 1000;"));
  c.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
}

QCoro::Task<std::vector<Track>> Db::allTracks() {
  // The worker's result reaches the awaiting side as a copy; for the whole table only the
  // pointer is copied and the rows are moved out.
  auto tracks = co_await database_->run(
      [](Connection& c) { return std::make_shared<std::vector<Track>>(db::Tracks::all(c)); });
  co_return std::move(*tracks);
}

QCoro::Task<std::optional<PlaylistWithTracksResult>> Db::playlistWithTracks(qint64 playlistId) {
  co_return co_await database_->run(
      [playlistId](Connection& c) { return db::readPlaylistWithTracks(c, playlistId); });
}

}  // namespace sorvella
