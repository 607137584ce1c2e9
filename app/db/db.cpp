#include "db/db.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "core/paths.h"
#include "db/catalogue_access.h"
#include "db/migrations/damaged_catalogue_error.h"
#include "platform/async/completer.h"
#include "platform/diagnostics/startup_timeline.h"

namespace sorvella {

using platform::Connection;
using platform::TableUpdate;
using platform::TableUpdates;
using platform::UpdateKind;

Db::Db()
    : Db(std::function<QString()>([] { return QDir(Paths::dbRootPath()).filePath("db.sqlite"); })) {
}

Db::Db(QString filePath) : Db(std::function<QString()>([filePath] { return filePath; })) {}

// Reads every page of the file on a connection and a thread of its own, while the catalogue's
// connection reads beside it; until the pages have passed, that connection is held at the
// first statement that would write (an authorizer waits there: statements are authorized when
// prepared). Damage refuses the catalogue and leaves the file as it is.
class Db::PageChecker {
 public:
  PageChecker() : poster_(std::make_unique<QObject>()) {}
  ~PageChecker() { stop(); }

  // On the worker, at the end of an opening that left the pages to check.
  void arm(Connection& main, const QString& file) {
    {
      std::lock_guard lock(mutex_);
      file_ = file;
      armed_ = true;
      closingChecked_ = true;
    }
    // Until the pages pass, closing must not fold the log into a file that may be damaged.
    sqlite3_db_config(main.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_set_authorizer(main.handle(), &PageChecker::authorize, this);
  }
  // Nothing left to check: the opening checked the pages, found a new file, or failed.
  void settle(std::exception_ptr error) { (void)finish(std::move(error), false); }
  // From any thread: starts the check once.
  void start() {
    std::lock_guard lock(mutex_);
    if (state_ != State::pending || !armed_ || thread_.joinable() || stopping_) return;
    thread_ = std::thread([this, file = file_] { run(file); });
  }
  // The end of the run, once the worker is gone (the writes it held are stored): a check still
  // under way is no longer needed.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (own_) sqlite3_interrupt(own_);
    }
    if (thread_.joinable()) thread_.join();
  }
  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  // On the worker, before each statement and before the connection closes: the refusal, if the
  // catalogue was refused; once the pages have passed, closing folds the log in again.
  std::exception_ptr gate(Connection& main) {
    std::lock_guard lock(mutex_);
    if (state_ == State::passed && closingChecked_) {
      sqlite3_db_config(main.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
      closingChecked_ = false;
    }
    return failure_;
  }
  // On the worker, for a statement that failed: a held write fails with the refusal, and
  // damage that a statement meets before the check finds it refuses the catalogue the same way.
  std::exception_ptr failureOf(Connection& c, std::exception_ptr error) {
    if (auto refused = failure()) return refused;
    try {
      std::rethrow_exception(error);
    } catch (const platform::SqlError& e) {
      if (!db::isDamage(e.code())) return error;
      auto damage = db::damageMet(c, QString::fromUtf8(e.what()));
      return finish(damage, true) ? damage : error;
    } catch (...) {
      return error;
    }
  }
  platform::SharedFuture<void> done() const { return done_.future(); }

 private:
  enum class State { pending, passed, failed };

  void run(const QString& file) {
    std::exception_ptr error;
    try {
      Connection own(file);
      // Read only, and never folds the log into the file when it closes.
      sqlite3_db_config(own.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
      if (stopping_) return;  // interrupted at the end of the run: nothing waits for it
    } catch (...) {
      error = std::current_exception();
    }
    finish(error, true);
  }

  // Whether this settled the check (it was pending).
  bool finish(std::exception_ptr error, bool found) {
    std::unique_lock lock(mutex_);
    if (state_ != State::pending) return false;
    if (found && error)
      qCCritical(lcDb).noquote() << withError(
          QStringLiteral("Checking the catalogue database for damage failed"), error);
    // Announced before the writes held are let go, so their callers learn of it first.
    QMetaObject::invokeMethod(
        poster_.get(),
        [done = done_, error]() mutable {
          if (done.isCompleted()) return;
          if (error) {
            done.fail(error);
            return;
          }
          platform::timeline::mark(QStringLiteral("catalogue checked"));
          done.complete();
        },
        Qt::QueuedConnection);
    state_ = error ? State::failed : State::passed;
    failure_ = error;
    passed_.store(!error, std::memory_order_release);
    lock.unlock();
    wake_.notify_all();
    return true;
  }

  static int authorize(void* self, int action, const char* name, const char* value, const char*,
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
        // A pragma that reads; these three write even without a value.
        if (!value && qstrcmp(name, "wal_checkpoint") != 0 && qstrcmp(name, "optimize") != 0 &&
            qstrcmp(name, "incremental_vacuum") != 0)
          return SQLITE_OK;
        break;
      default:
        break;
    }
    auto* checker = static_cast<PageChecker*>(self);
    if (checker->passed_.load(std::memory_order_acquire)) return SQLITE_OK;
    qCDebug(lcDb).noquote()
        << QStringLiteral(
               "A statement writing (%1 %2) waits for the check of the catalogue's pages")
               .arg(action)
               .arg(QString::fromUtf8(name ? name : ""));
    // A write before anyone asked for the check: it starts now.
    checker->start();
    std::unique_lock lock(checker->mutex_);
    checker->wake_.wait(lock, [checker] { return checker->state_ != State::pending; });
    return checker->state_ == State::passed ? SQLITE_OK : SQLITE_DENY;
  }

  std::unique_ptr<QObject> poster_;  // on the UI thread, where the result is announced
  std::mutex mutex_;
  std::condition_variable wake_;
  State state_ = State::pending;
  std::atomic<bool> passed_{false};
  std::exception_ptr failure_;
  QString file_;
  bool armed_ = false;
  bool closingChecked_ = false;  // the catalogue's connection does not fold the log in on closing
  bool stopping_ = false;
  sqlite3* own_ = nullptr;
  std::thread thread_;
  platform::Completer<void> done_;  // completed on the UI thread only
};

Db::Db(std::function<QString()> path)
    : migration_(std::make_shared<const db::MigrationStrategy>(db::buildMigrationStrategy())),
      pageChecker_(std::make_shared<PageChecker>()) {
  auto migration = migration_;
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
                                         checker->arm(c, file);
                                         // At once, beside the catalogue's first reads: a
                                         // start's first write (the settings row written back)
                                         // comes while the catalogue loads, and would otherwise
                                         // hold the worker, and every read behind it, until a
                                         // check it started then has read every page.
                                         checker->start();
                                       } else {
                                         checker->settle({});
                                       }
                                     }};
      });
  database_->setUpdateRule(&Db::addCascadedUpdates);
  database_->setGate([checker = pageChecker_](Connection& c) { return checker->gate(c); });
  database_->setFailureRule([checker = pageChecker_](Connection& c, std::exception_ptr error) {
    return checker->failureOf(c, std::move(error));
  });
  database_->setOpenFailureHandler([checker = pageChecker_](std::exception_ptr error) {
    qCCritical(lcDb).noquote() << withError(QStringLiteral("Opening the catalogue database failed"),
                                            error);
    checker->settle(error);
  });
}

Db::~Db() = default;

QCoro::Task<void> Db::pagesChecked() {
  // A statement makes sure the opening has run (and throws its failure when it failed).
  auto opened = database_->run([checker = pageChecker_](Connection&) { checker->start(); });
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

void Db::beginWriteBurst(Connection& c, qint64 storedRows) {
  burst_ = Burst{storedRows, 0, false};
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(kBurstCheckpointPages));
  const char* file = sqlite3_db_filename(c.handle(), "main");
  if (!burstCheckpointer_ && file && *file)
    burstCheckpointer_ = std::make_unique<BurstCheckpointer>(QString::fromUtf8(file));
}

void Db::burstBatch(Connection& c, qint64 rows) {
  if (!burst_.indexesDropped && rows > 0 && burst_.written >= burst_.stored) {
    // Building an index sorts the whole table: a page cache that holds it (SQLite's own holds
    // 2 MB) saves reading pages again from the log.
    c.executeScript(QStringLiteral("PRAGMA cache_size = -%1;").arg(kBurstIndexCacheKiB));
    db::dropTracksIndexes(c);
    burst_.indexesDropped = true;
  }
  burst_.written += rows;
}

void Db::endWriteBurst(Connection& c) {
  std::exception_ptr failure;
  if (burst_.indexesDropped) {
    // Also after a failed or cancelled burst: the rows it wrote stand. Each index commits on
    // its own; one left unbuilt (a failure, a kill) is built by the next opening.
    try {
      db::createIndexes(c, db::missingTracksIndexes(c));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (burst_.indexesDropped)
    c.executeScript(QStringLiteral("PRAGMA cache_size = -2000;"));  // SQLite's own default
  burst_ = Burst{};
  burstCheckpointer_.reset();
  // SQLite's own default; the file is never opened with another.
  c.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 1000;"));
  c.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
  if (failure) std::rethrow_exception(failure);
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
