// `PlayStatePersistence`, the notifier of `playStatePersistenceProvider`: the single play-state
// row (queue, current track, position), read once and then written one column at a time.
#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "db/db_provider.h"
#include "db/tables/play_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class PlayStatePersistence : public platform::AsyncNotifier<PlayStatePersistenceData> {
 public:
  // The row; when there is none, a row of defaults is inserted and read back by its id. A
  // table that somehow holds more than one row gives its first.
  QCoro::Task<PlayStatePersistenceData> build(platform::Ref& ref) override;

  // Waits for the row, then writes the present columns of `changes` to it without waiting for
  // the write, and reads the row again (behind the write on the database worker).
  QCoro::Task<void> updateValue(PlayStatePersistenceCompanion changes);

 private:
  std::shared_ptr<Db> db_;
};

inline const auto playStatePersistenceProvider =
    platform::AsyncNotifierProvider<PlayStatePersistence>::keepAlive("playStatePersistenceProvider");

}  // namespace sorvella
