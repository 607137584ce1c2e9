// The version-19 schema: its 23 entities in creation order.
#pragma once

#include <QString>
#include <vector>

#include "platform/persistence/table_info.h"

namespace sorvella::db {

inline constexpr int kSchemaVersion = 19;

struct SchemaEntity {
  enum class Kind { Table, Index };
  Kind kind;
  QString name;
  const platform::TableInfo* table = nullptr;  // tables only
  QString indexStatement;                      // indexes only: run exactly as it stands

  QString createStatement() const {
    return kind == Kind::Table ? table->createStatement() : indexStatement;
  }
};

// `tracks`, its fifteen indexes, `artist_images`, its unique index, `library_locations`,
// `playlists`, `playlists_tracks`, `app_state_persistence`, `play_state_persistence`: a
// referenced table always comes before the table that references it.
const std::vector<SchemaEntity>& allSchemaEntities();
// The seven tables, in creation order.
std::vector<const platform::TableInfo*> allTables();

// Index statements that the migration steps create again.
extern const char* const kIdxTracksRating;
extern const char* const kIdxArtistImagesArtist;

}  // namespace sorvella::db
