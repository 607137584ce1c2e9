/*
 * Holds the ordered list of tables and indexes that make up the schema, and the tools for dropping
 * and rebuilding the indexes of `tracks`. The other functions filter that one list or take entries
 * from it, so a table or index added there is picked up by them. For a rebuild,
 * missingTracksIndexes compares the list with what the file holds, and createIndexes runs the
 * statements of the entries it is given.
 */
#include "db/schema.h"

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/artist_images_table.h"
#include "db/tables/library_locations_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "db/tables/playlists_table.h"
#include "db/tables/playlists_tracks_table.h"
#include "db/tables/tracks_table.h"
#include "platform/persistence/connection.h"

namespace sorvella::db {

// The entity list uses this same constant, so an edit here changes the index wherever the constant
// is run.
const char* const kIdxTracksRating = "CREATE INDEX idx_tracks_rating ON tracks (rating)";
const char* const kIdxArtistImagesArtist =
    "CREATE UNIQUE INDEX idx_artist_images_artist ON artist_images (artist)";

namespace {

// The entity keeps the address of `info`, so the table description must live as long as the static
// entity list.
SchemaEntity table(const platform::TableInfo& info) {
  return {SchemaEntity::Kind::Table, info.name, &info, {}};
}

// The name is compared with the file's indexes and used for dropping, while the statement does the
// creating. Nothing checks that the two agree, so the name must be spelt alike in both.
SchemaEntity index(const char* name, const char* statement) {
  return {SchemaEntity::Kind::Index, QLatin1String(name), nullptr, QLatin1String(statement)};
}

}  // namespace

// Built on the first call and unchanged afterwards, which keeps the entry pointers handed out by
// tracksIndexes valid.
const std::vector<SchemaEntity>& allSchemaEntities() {
  // Two index names are misspelt; stored files carry them, so they stay.
  static const std::vector<SchemaEntity> entities = {
      table(Tracks::info()),
      index("idx_tracks_album", "CREATE INDEX idx_tracks_album ON tracks (album)"),
      index("idx_tracks_album_artist",
            "CREATE INDEX idx_tracks_album_artist ON tracks (album_artist)"),
      index("idx_tracks_artist", "CREATE INDEX idx_tracks_artist ON tracks (artist)"),
      index("idx_tracks_composter", "CREATE INDEX idx_tracks_composter ON tracks (composer)"),
      index("idx_tracks_disc_number",
            "CREATE INDEX idx_tracks_disc_number ON tracks (disc_number)"),
      index("idx_tracks_favorite_at",
            "CREATE INDEX idx_tracks_favorite_at ON tracks (favorite_at)"),
      index("idx_tracks_genre", "CREATE INDEX idx_tracks_genre ON tracks (genre)"),
      index("idx_tracks_label", "CREATE INDEX idx_tracks_label ON tracks (label)"),
      index("idx_tracks_last_played",
            "CREATE INDEX idx_tracks_last_played ON tracks (last_played)"),
      index("idx_tracks_path", "CREATE INDEX idx_tracks_path ON tracks (path)"),
      index("idx_tracks_perfomer", "CREATE INDEX idx_tracks_perfomer ON tracks (performer)"),
      index("idx_tracks_play_count", "CREATE INDEX idx_tracks_play_count ON tracks (play_count)"),
      index("idx_tracks_rating", kIdxTracksRating),
      index("idx_tracks_track_number",
            "CREATE INDEX idx_tracks_track_number ON tracks (track_number)"),
      index("idx_tracks_year", "CREATE INDEX idx_tracks_year ON tracks (year)"),
      table(ArtistImages::info()),
      index("idx_artist_images_artist", kIdxArtistImagesArtist),
      table(LibraryLocations::info()),
      table(Playlists::info()),
      table(PlaylistsTracks::info()),
      table(AppStatePersistence::info()),
      table(PlayStatePersistence::info()),
  };
  return entities;
}

std::vector<const SchemaEntity*> tracksIndexes() {
  std::vector<const SchemaEntity*> out;
  for (const auto& entity : allSchemaEntities()) {
    // Membership is decided by the name's prefix: `idx_artist_images_artist` stays out, and a new
    // index on `tracks` is covered only if its name starts this way. A unique index must not take
    // the prefix, since it would then be dropped with the rest.
    if (entity.kind == SchemaEntity::Kind::Index && entity.name.startsWith(u"idx_tracks_"))
      out.push_back(&entity);
  }
  return out;
}

std::vector<const SchemaEntity*> missingTracksIndexes(platform::Connection& c) {
  QStringList stored;
  bool table = false;
  // In sqlite_master, `tbl_name` is a table's own name or, for an index, the table it belongs to,
  // so one query finds both `tracks` and its indexes. Indexes that SQLite makes itself for a
  // UNIQUE column are listed too, but match no schema name.
  c.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE tbl_name = ?"),
          std::vector<platform::SqlValue>{QString::fromLatin1(Tracks::tableName)},
          [&](const platform::Statement& s) {
            if (s.textAt(0) == u"table") table = true;
            stored << s.textAt(1);
          });
  std::vector<const SchemaEntity*> missing;
  if (!table) return missing;  // nothing to index
  // Walking the schema list rather than the file keeps creation order: a file without the genre
  // and year indexes gives genre first, then year.
  for (const SchemaEntity* index : tracksIndexes()) {
    if (!stored.contains(index->name)) missing.push_back(index);
  }
  return missing;
}

// Works on a file that has only some of the indexes, because IF EXISTS passes over the absent
// ones.
void dropTracksIndexes(platform::Connection& c) {
  // Names from the fixed schema, never from outside.
  for (const SchemaEntity* index : tracksIndexes())
    c.executeScript(QStringLiteral("DROP INDEX IF EXISTS \"%1\";").arg(index->name));
}

// The index statements have no IF NOT EXISTS, so an index already in the file makes its statement
// fail. Pass the result of missingTracksIndexes, or drop the indexes first.
void createIndexes(platform::Connection& c, const std::vector<const SchemaEntity*>& indexes) {
  for (const SchemaEntity* index : indexes) c.executeScript(index->createStatement());
}

std::vector<const platform::TableInfo*> allTables() {
  std::vector<const platform::TableInfo*> tables;
  for (const auto& entity : allSchemaEntities()) {
    if (entity.kind == SchemaEntity::Kind::Table) tables.push_back(entity.table);
  }
  return tables;
}

}  // namespace sorvella::db
