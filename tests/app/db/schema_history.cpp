/*
 * Builds SQLite files in the shape of a chosen schema version and predicts what each column holds
 * once such a file is upgraded. Both jobs read one list of columns, in which a column carries its
 * first version, its SQL text and a sample value. The writer picks the tables, indexes and columns
 * whose first version is not above the requested one, creates them, then stores the samples as one
 * row per table. The prediction uses the same sample, or the default in the same SQL text, so a
 * change to one list entry moves both sides together. Entries carry a first version but no last
 * one, so the list can express additions only.
 */
#include "tests/app/db/schema_history.h"

#include <QRegularExpression>

#include "platform/persistence/connection.h"

namespace sorvella::test {

using platform::SqlValue;

namespace {

// Taking qint64 turns plain int literals into the 64-bit integer form before they reach SqlValue,
// so the samples all have one integer type.
SqlValue i(qint64 v) {
  return SqlValue(v);
}
SqlValue t(const char* v) {
  return SqlValue(QString::fromUtf8(v));
}
// The bytes are read up to the first zero byte, so a blob sample given here must not contain one.
SqlValue b(const char* v) {
  return SqlValue(QByteArray(v));
}
// Marks a column that the fixture row leaves out of its INSERT, so that SQLite fills in the
// column's default, or NULL where it has none.
const SqlValue none;

const char* const kId = "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT";
// The default is an expression in parentheses, not a plain number, so the pattern in
// expectedAfterUpgrade does not match it. That does no harm while the columns using it have
// existed since version 1 and have a sample.
const char* const kCreated = "INTEGER NOT NULL DEFAULT (strftime('%s', 'now'))";

// An index may not have a lower first version than the column it covers, or creating it fails. The
// rating index starts at 2 for that reason, as the rating column does.
struct HistoricIndex {
  const char* name;
  const char* statement;
  int since;
};

const HistoricIndex kIndexes[] = {
    {"idx_tracks_album", "CREATE INDEX idx_tracks_album ON tracks (album)", 1},
    {"idx_tracks_album_artist", "CREATE INDEX idx_tracks_album_artist ON tracks (album_artist)", 1},
    {"idx_tracks_artist", "CREATE INDEX idx_tracks_artist ON tracks (artist)", 1},
    {"idx_tracks_composter", "CREATE INDEX idx_tracks_composter ON tracks (composer)", 1},
    {"idx_tracks_disc_number", "CREATE INDEX idx_tracks_disc_number ON tracks (disc_number)", 1},
    {"idx_tracks_favorite_at", "CREATE INDEX idx_tracks_favorite_at ON tracks (favorite_at)", 1},
    {"idx_tracks_genre", "CREATE INDEX idx_tracks_genre ON tracks (genre)", 1},
    {"idx_tracks_label", "CREATE INDEX idx_tracks_label ON tracks (label)", 1},
    {"idx_tracks_last_played", "CREATE INDEX idx_tracks_last_played ON tracks (last_played)", 1},
    {"idx_tracks_path", "CREATE INDEX idx_tracks_path ON tracks (path)", 1},
    {"idx_tracks_perfomer", "CREATE INDEX idx_tracks_perfomer ON tracks (performer)", 1},
    {"idx_tracks_play_count", "CREATE INDEX idx_tracks_play_count ON tracks (play_count)", 1},
    {"idx_tracks_rating", "CREATE INDEX idx_tracks_rating ON tracks (rating)", 2},
    {"idx_tracks_track_number", "CREATE INDEX idx_tracks_track_number ON tracks (track_number)", 1},
    {"idx_tracks_year", "CREATE INDEX idx_tracks_year ON tracks (year)", 1},
};

struct HistoricTable {
  const char* name;
  int since;
  // Pasted directly after the last column definition, so a text that is not empty has to begin
  // with a comma.
  const char* constraints;
};

// Creation order of the schema descriptions.
const HistoricTable kTables[] = {
    {"tracks", 1, ""},
    {"artist_images", 18, ""},
    {"library_locations", 1, ""},
    {"playlists", 1, ""},
    {"playlists_tracks", 1,
     ", FOREIGN KEY(playlist_id)REFERENCES playlists(id)ON DELETE CASCADE, FOREIGN "
     "KEY(track_id)REFERENCES tracks(id)ON DELETE CASCADE"},
    {"app_state_persistence", 1, ""},
    {"play_state_persistence", 1, ""},
};

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The order of entries within a table becomes the column order of the written file.
const std::vector<HistoricColumn>& schemaHistory() {
  // Where a column has a numeric default and a sample, the two differ: split_tags stores 0 against
  // a default of 1, so a value lost in an upgrade cannot pass for one that was kept. A NOT NULL
  // column without a default needs a sample, or the row cannot be inserted.
  static const std::vector<HistoricColumn> history = {
      {"tracks", "id", kId, 1, i(1)},
      {"tracks", "album", "TEXT NOT NULL", 1, t("Kind of Blue")},
      {"tracks", "album_artist", "TEXT", 1, t("Miles Davis")},
      {"tracks", "artist", "TEXT NOT NULL", 1, t("Miles Davis Sextet")},
      {"tracks", "bitrate", "INTEGER NOT NULL DEFAULT 0", 1, i(320)},
      {"tracks", "comment", "TEXT", 11, t("remaster")},
      {"tracks", "composer", "TEXT", 1, t("Davis")},
      {"tracks", "disc_number", "INTEGER", 1, i(1)},
      {"tracks", "disc_number_total", "INTEGER", 1, i(2)},
      {"tracks", "duration", "REAL", 1, SqlValue(545.5)},
      {"tracks", "favorite_at", "INTEGER", 1, i(1690000000)},
      {"tracks", "format", "TEXT NOT NULL", 1, t("flac")},
      {"tracks", "flag_compilation", "INTEGER", 14, i(1)},
      {"tracks", "genre", "TEXT", 1, t("Jazz")},
      {"tracks", "label", "TEXT", 1, t("Columbia")},
      {"tracks", "last_modified", "INTEGER NOT NULL", 1, i(1700000000)},
      {"tracks", "last_played", "INTEGER", 1, i(1700000100)},
      {"tracks", "location", "INTEGER NOT NULL", 1, i(1)},
      {"tracks", "lyrics", "TEXT", 8, t("none at all")},
      {"tracks", "movement", "TEXT", 17, t("I. Allegro")},
      {"tracks", "movement_number", "INTEGER", 17, i(1)},
      {"tracks", "movement_number_total", "INTEGER", 17, i(3)},
      {"tracks", "path", "TEXT NOT NULL UNIQUE", 1, t("/music/So What.flac")},
      {"tracks", "performer", "TEXT", 1, t("Coltrane")},
      {"tracks", "play_count", "INTEGER NOT NULL DEFAULT 0", 1, i(4)},
      {"tracks", "rating", "INTEGER", 2, i(153)},
      {"tracks", "sample_rate", "INTEGER NOT NULL DEFAULT 0", 1, i(44100)},
      {"tracks", "size", "INTEGER NOT NULL DEFAULT 0", 1, i(123456)},
      {"tracks", "title", "TEXT NOT NULL", 1, t("So What")},
      {"tracks", "track_number", "INTEGER", 1, i(1)},
      {"tracks", "track_number_total", "INTEGER", 1, i(5)},
      {"tracks", "work", "TEXT", 17, t("Suite")},
      {"tracks", "year", "INTEGER", 1, i(1959)},
      {"tracks", "created_at", kCreated, 1, i(1600000000)},

      {"artist_images", "id", kId, 18, i(1)},
      {"artist_images", "artist", "TEXT NOT NULL", 18, t("Miles Davis")},
      {"artist_images", "image", "BLOB NOT NULL", 18, b("\x01\xff")},

      {"library_locations", "id", kId, 1, i(1)},
      {"library_locations", "path", "TEXT NOT NULL UNIQUE", 1, t("/music")},
      {"library_locations", "created_at", kCreated, 1, i(1600000003)},

      {"playlists", "id", kId, 1, i(1)},
      {"playlists", "last_played", "TEXT", 1, none},
      {"playlists", "mode", "INTEGER NOT NULL DEFAULT 0", 4, i(1)},
      {"playlists", "play_count", "INTEGER NOT NULL DEFAULT 0", 1, none},
      {"playlists", "title", "TEXT NOT NULL", 1, t("Road trip")},
      {"playlists", "image", "BLOB", 15, b("\x89PNG")},
      {"playlists", "created_at", kCreated, 1, i(1600000001)},
      {"playlists", "updated_at", kCreated, 1, i(1600000002)},

      {"playlists_tracks", "playlist_id", "INTEGER NOT NULL", 1, i(1)},
      {"playlists_tracks", "track_id", "INTEGER NOT NULL", 1, i(1)},
      {"playlists_tracks", "sort_order", "INTEGER NOT NULL", 1, i(7)},

      {"app_state_persistence", "id", kId, 1, i(1)},
      {"app_state_persistence", "album_grid_size", "INTEGER", 13, i(5)},
      {"app_state_persistence", "collapse_sidebar", "INTEGER NOT NULL DEFAULT 0", 5, i(1)},
      {"app_state_persistence", "collapse_works", "INTEGER NOT NULL DEFAULT 0", 19, none},
      {"app_state_persistence", "last_fm_session_key", "TEXT", 9, t("session")},
      // The version-9 description lacks it; step 8 -> 9 adds it anyway.
      {"app_state_persistence", "last_fm_user", "TEXT", 10, t("listener")},
      {"app_state_persistence", "group_by_album_artist", "INTEGER NOT NULL DEFAULT 1", 6, i(0)},
      {"app_state_persistence", "home_screen_sections", "TEXT", 1, t("recent:true")},
      {"app_state_persistence", "last_active_root_section", "TEXT", 12, t("albums")},
      {"app_state_persistence", "last_album_sort_field", "TEXT", 12, t("year")},
      {"app_state_persistence", "last_album_sort_order", "TEXT", 12, t("desc")},
      {"app_state_persistence", "root_sections", "TEXT", 16, t("albums,artists")},
      {"app_state_persistence", "split_tags", "INTEGER NOT NULL DEFAULT 1", 3, i(0)},
      {"app_state_persistence", "split_tags_characters", "TEXT", 3, t(";")},
      {"app_state_persistence", "start_sync_server_automatically", "INTEGER DEFAULT 0", 1, i(1)},
      {"app_state_persistence", "sync_host", "TEXT", 7, t("phone.local")},
      {"app_state_persistence", "theme", "TEXT", 1, t("dark")},
      {"app_state_persistence", "theme_color", "TEXT", 1, t("#ff112233")},
      {"app_state_persistence", "theme_font", "TEXT", 1, none},
      {"app_state_persistence", "tracks_table_state", "TEXT", 10, t("{}")},
      {"app_state_persistence", "window_width", "INTEGER", 1, i(800)},
      {"app_state_persistence", "window_height", "INTEGER", 1, i(600)},
      {"app_state_persistence", "window_x", "INTEGER", 1, i(10)},
      {"app_state_persistence", "window_y", "INTEGER", 1, i(20)},

      {"play_state_persistence", "id", kId, 1, i(1)},
      {"play_state_persistence", "current_track_id", "INTEGER", 1, i(1)},
      {"play_state_persistence", "current_track_position", "INTEGER", 1, i(30)},
      {"play_state_persistence", "queue_track_ids", "TEXT", 1, t("1,1")},
  };
  return history;
}

// Names come in creation order: version 17 gives six, and version 18 gives seven with
// artist_images in second place.
QStringList historicTables(int version) {
  QStringList names;
  for (const auto& table : kTables) {
    if (table.since <= version) names << QString::fromUtf8(table.name);
  }
  return names;
}

// Needs a path that holds no catalogue yet, since the index statements fail on an index that
// already exists.
void writeCatalogueAtVersion(const QString& path, int version) {
  platform::Connection c(path);
  const auto& history = schemaHistory();
  for (const auto& table : kTables) {
    if (table.since > version) continue;
    const QString name = QString::fromUtf8(table.name);
    QStringList definitions;
    for (const auto& column : history) {
      if (column.table == name && column.since <= version) {
        definitions << '"' + column.name + "\" " + column.definition;
      }
    }
    c.executeScript("CREATE TABLE IF NOT EXISTS \"" + name + "\" (" + definitions.join(", ") +
                    QString::fromUtf8(table.constraints) + ");");
    if (name == "tracks") {
      for (const auto& index : kIndexes) {
        if (index.since <= version) c.executeScript(QString::fromUtf8(index.statement) + ';');
      }
    }
    // Needs no version test of its own, because the table is skipped above for versions before 18.
    if (name == "artist_images") {
      c.executeScript("CREATE UNIQUE INDEX idx_arist_images_artist ON artist_images (artist);");
    }
  }
  // Rows go in only after all the tables exist, and in the same order, so tracks and playlists
  // have their row 1 before playlists_tracks refers to it. That keeps the foreign keys satisfied
  // if the connection enforces them.
  for (const auto& table : kTables) {
    if (table.since > version) continue;
    QStringList names;
    QStringList marks;
    std::vector<SqlValue> values;
    for (const auto& column : history) {
      // A NULL sample is left out, not bound: an explicit NULL for playlists.play_count would
      // break its NOT NULL, while omitting it stores the default 0.
      if (column.table != table.name || column.since > version || platform::isNull(column.sample))
        continue;
      names << '"' + column.name + '"';
      marks << "?";
      values.push_back(column.sample);
    }
    // The three lists grow together, so each mark lines up with its name and value. They are not
    // empty, as each table has a sampled column from its own first version on.
    c.execute(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                  .arg(QString::fromUtf8(table.name), names.join(", "), marks.join(", ")),
              values);
  }
  // A new SQLite file reports user_version 0, so the number has to be written explicitly.
  c.setUserVersion(version);
}

// For split_tags, which begins at version 3, a file at version 5 gives the sample 0 and a file at
// version 2 gives the default 1. For rating, which begins at version 2 and has no default, a file
// at version 1 gives NULL.
SqlValue expectedAfterUpgrade(const HistoricColumn& column, int version) {
  // A column that existed but has no sample falls through to its default, because the writer
  // stored nothing for it.
  if (column.since <= version && !platform::isNull(column.sample)) return column.sample;
  // Captures only a run of digits right after the word, so a negative, quoted or computed default
  // would be taken as no default.
  static const QRegularExpression defaultValue(QStringLiteral("DEFAULT (\\d+)"));
  const auto match = defaultValue.match(column.definition);
  if (match.hasMatch()) return SqlValue(match.captured(1).toLongLong());
  return SqlValue();
}

}  // namespace sorvella::test
