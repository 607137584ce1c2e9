// The tables that hold one row each (the settings and the play state): their row, made on
// first use. Both run on the database worker.
#pragma once

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/play_state_persistence_table.h"

namespace sorvella::db {

// The settings row; on a first start a row of defaults is inserted and read back by its id.
// Throws when the table holds more than one row, or the new row cannot be read back.
AppStatePersistenceData readOrInsertSettingsRow(platform::Connection& c);

// The play-state row; when there is none a row of defaults is inserted and read back by its
// id. A table that somehow holds more than one row gives its first.
PlayStatePersistenceData readOrInsertPlayStateRow(platform::Connection& c);

}  // namespace sorvella::db
