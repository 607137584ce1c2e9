/*
 * Loads the play-state row and writes changes to it. build keeps the database handle that
 * updateValue writes with. updateValue queues its write before invalidating the notifier, so that
 * the rebuild reads the row after the change.
 */
#include "providers/playback/play_state_persistence.h"

#include "core/log.h"
#include "db/single_rows.h"

namespace sorvella {

using platform::Connection;

QCoro::Task<PlayStatePersistenceData> PlayStatePersistence::build(platform::Ref& ref) {
  std::shared_ptr<Db> db = ref.watch(dbProvider);
  db_ = db;
  co_return co_await db->run(&db::readOrInsertPlayStateRow);
}

QCoro::Task<void> PlayStatePersistence::updateValue(PlayStatePersistenceCompanion changes) {
  // Supplies the row's id, and ensures build has run and set db_.
  const PlayStatePersistenceData row = co_await future();
  if (db_) {
    platform::detach(db_->run([id = row.id, changes](Connection& c) {
      db::PlayStatePersistence::updateRow(c, id, changes);
    }),
                     [](std::exception_ptr error) {
                       qCCritical(lcAudio).noquote()
                           << withError(QStringLiteral("Writing the play state failed"), error);
                     });
  }
  ref().invalidateSelf();
}

}  // namespace sorvella
