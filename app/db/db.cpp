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
#include "platform/async/completer.h"

namespace sorvella {

using platform::Connection;
using platform::TableUpdate;
using platform::TableUpdates;
using platform::UpdateKind;

Db::Db()
    : Db(std::function<QString()>([] { return QDir(Paths::dbRootPath()).filePath("db.sqlite"); })) {
}

Db::Db(QString filePath) : Db(std::function<QString()>([filePath] { return filePath; })) {}

// Reads the whole file for damage beside the catalogue's own connection, so a start does not
// wait for it before its first statement. Until it has passed, the catalogue's connection is
// held at the first statement that would write (an authorizer waits there: prepared statements
// are authorized when prepared); damage refuses the catalogue and leaves the file as it is.
class Db::PageChecker {
 public:
  ~PageChecker() { stop(); }

  // Before the first statement: the database refused on damage, on whose (UI) thread the
  // result is announced.
  void bind(platform::Database* database) { database_ = database; }
  // On the worker, once the file is open.
  void start(Connection& main, const QString& file) {
    sqlite3_set_authorizer(main.handle(), &PageChecker::authorize, this);
    sqlite3* handle = main.handle();
    thread_ = std::thread([this, handle, file] { run(handle, file); });
  }
  // Nothing to check (a new file), or the file never opened.
  void settle(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::pending) state_ = error ? State::failed : State::passed;
    }
    wake_.notify_all();
    post(error);
  }
  // Ends a check under way (the program is ending): writes are refused from then on.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (own_) sqlite3_interrupt(own_);
    }
    if (thread_.joinable()) thread_.join();
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::pending) state_ = State::failed;
    }
    wake_.notify_all();
  }
  platform::SharedFuture<void> done() const { return done_.future(); }
  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  enum class State { pending, passed, failed };

  void run(sqlite3* main, const QString& file) {
    std::exception_ptr error;
    try {
      Connection own(file);
      db::leaveFileAsItIsOnClose(own);
      own.executeScript(QStringLiteral("PRAGMA query_only = ON;"));
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        own_ = own.handle();
      }
      try {
        db::checkPages(own);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(mutex_);
      own_ = nullptr;
      if (stopping_) return;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      sqlite3_db_config(main, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      {
        std::lock_guard lock(mutex_);
        failure_ = error;
      }
      database_->refuse(error);
    }
    settle(error);
  }

  static int authorize(void* self, int action, const char*, const char* value, const char*,
                       const char*) {
    switch (action) {
      case SQLITE_SELECT:
      case SQLITE_READ:
      case SQLITE_FUNCTION:
      case SQLITE_TRANSACTION:
      case SQLITE_SAVEPOINT:
      case SQLITE_RECURSIVE:
        return SQLITE_OK;
      case SQLITE_PRAGMA:
        if (!value) return SQLITE_OK;  // a pragma read
        break;
      default:
        break;
    }
    auto* checker = static_cast<PageChecker*>(self);
    std::unique_lock lock(checker->mutex_);
    checker->wake_.wait(lock, [checker] { return checker->state_ != State::pending; });
    return checker->state_ == State::passed ? SQLITE_OK : SQLITE_DENY;
  }

  void post(std::exception_ptr error) {
    const bool found = error && error == failure();
    QMetaObject::invokeMethod(
        database_,
        [done = done_, error, found]() mutable {
          if (found && !done.isCompleted())
            qCCritical(lcDb).noquote() << withError(
                QStringLiteral("Checking the catalogue database for damage failed"), error);
          if (error) {
            done.fail(error);
          } else {
            done.complete();
          }
        },
        Qt::QueuedConnection);
  }

  platform::Database* database_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  State state_ = State::pending;
  std::exception_ptr failure_;
  bool stopping_ = false;
  sqlite3* own_ = nullptr;
  std::thread thread_;
  platform::Completer<void> done_;  // completed on the UI thread only
};

Db::Db(std::function<QString()> path)
    : migration_(std::make_shared<const db::MigrationStrategy>(db::buildMigrationStrategy())) {
  auto migration = migration_;
  pageChecker_ = std::make_shared<PageChecker>();
  database_ = std::make_unique<platform::Database>(
      [path = std::move(path), migration, checker = pageChecker_] {
        const QString file = path();
        const QString folder = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(folder)) {
          throw std::runtime_error(("Cannot create the database folder " + folder).toStdString());
        }
        db::checkCatalogueAccess(file);
        return platform::OpenOptions{file, [migration, checker, file](Connection& c) {
                                       if (db::openCatalogue(c, *migration, db::PageCheck::later)) {
                                         checker->start(c, file);
                                       } else {
                                         checker->settle({});
                                       }
                                     }};
      });
  pageChecker_->bind(database_.get());
  database_->setUpdateRule(&Db::addCascadedUpdates);
  database_->setOpenFailureHandler([checker = pageChecker_](std::exception_ptr error) {
    // Damage the check found is logged where it is found.
    if (error != checker->failure())
      qCCritical(lcDb).noquote() << withError(
          QStringLiteral("Opening the catalogue database failed"), error);
    checker->settle(error);
  });
}

Db::~Db() {
  // Before the worker goes: it may be waiting for the check.
  pageChecker_->stop();
}

QCoro::Task<void> Db::pagesChecked() {
  // The check starts with the opening: a statement makes sure there has been one (and throws
  // its failure when it failed).
  auto opened = database_->run([](Connection&) {});
  co_await std::move(opened);
  const platform::SharedFuture<void> done = pageChecker_->done();
  co_await done;
}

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
      qCWarning(lcDb).noquote() << QStringLiteral(
                                       "Checkpoints beside a burst of writes stopped: ") +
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
