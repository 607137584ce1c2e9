#include "providers/playback/play_state_persistence.h"

#include <stdexcept>

#include "core/logger.h"

namespace sorvella {

using platform::Connection;

namespace {

PlayStatePersistenceData readOrInsertRow(Connection& c) {
  if (auto row = db::PlayStatePersistence::readRow(c)) return *row;
  const qint64 id = db::PlayStatePersistence::insertDefaultRow(c);
  auto inserted = db::PlayStatePersistence::selectFirst(
      c, QStringLiteral("SELECT * FROM \"play_state_persistence\" WHERE \"id\" = ?"), {platform::SqlValue(id)});
  if (!inserted) throw std::runtime_error("The new play-state row cannot be read back");
  return *inserted;
}

}  // namespace

QCoro::Task<PlayStatePersistenceData> PlayStatePersistence::build(platform::Ref& ref) {
  std::shared_ptr<Db> db = ref.watch(dbProvider);
  db_ = db;
  co_return co_await db->run(&readOrInsertRow);
}

QCoro::Task<void> PlayStatePersistence::updateValue(PlayStatePersistenceCompanion changes) {
  const PlayStatePersistenceData row = co_await future();
  if (db_) {
    platform::detach(db_->run([id = row.id, changes](Connection& c) {
      db::PlayStatePersistence::updateRow(c, id, changes);
    }),
                     [](std::exception_ptr error) {
                       logger().e(QStringLiteral("Writing the play state failed"), error);
                     });
  }
  ref().invalidateSelf();
}

}  // namespace sorvella
