// The version-19 schema: its 23 entities in creation order.
#pragma once

#include <QString>
#include <vector>

#include "platform/persistence/table_info.h"

namespace sorvella::platform {
class Connection;
}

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

// The indexes of `tracks` that may be built anew at any time: none of them is unique, so the
// rows are the same with or without them (the uniqueness of `path` belongs to the table).
std::vector<const SchemaEntity*> tracksIndexes();
// Those of them the file lacks, in creation order (none when it lacks the table).
std::vector<const SchemaEntity*> missingTracksIndexes(platform::Connection& c);
// Drops them (the file keeps every row), and creates those given, in the given order.
void dropTracksIndexes(platform::Connection& c);
void createIndexes(platform::Connection& c, const std::vector<const SchemaEntity*>& indexes);

// Index statements that the migration steps create again.
extern const char* const kIdxTracksRating;
extern const char* const kIdxArtistImagesArtist;

}  // namespace sorvella::db
