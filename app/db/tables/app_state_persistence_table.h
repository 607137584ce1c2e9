// The `app_state_persistence` table: the one row of settings and remembered interface state.
#pragma once

#include <QString>
#include <optional>

#include "db/tables/table.h"

namespace sorvella {

// Declared ahead because copyWith names the companion before its definition.
struct AppStatePersistenceCompanion;

// Flags are integers: 1 is on, anything else off.
struct AppStatePersistenceData {
  // Stays 0 in a row built in memory; SQLite numbers AUTOINCREMENT rows from 1.
  qint64 id = 0;
  // Here and below, an optional member belongs to a column that may be NULL, and an empty optional
  // stands for that NULL.
  std::optional<qint64> albumGridSize;
  qint64 collapseSidebar = 0;
  qint64 collapseWorks = 0;
  std::optional<QString> lastFmSessionKey;
  std::optional<QString> lastFmUser;
  // The initial 1 repeats the column's DEFAULT 1, so a row built in memory agrees with one
  // inserted by default. Change both together.
  qint64 groupByAlbumArtist = 1;
  std::optional<QString> homeScreenSections;
  std::optional<QString> lastActiveRootSection;
  std::optional<QString> lastAlbumSortField;
  std::optional<QString> lastAlbumSortOrder;
  std::optional<QString> rootSections;
  qint64 splitTags = 1;
  std::optional<QString> splitTagsCharacters;
  // Unlike the other flags this column accepts NULL although it has a default. A row built in
  // memory is empty here, while a row inserted without the column reads 0; both count as off.
  std::optional<qint64> startSyncServerAutomatically;
  std::optional<QString> syncHost;
  std::optional<QString> theme;
  std::optional<QString> themeColor;
  std::optional<QString> themeFont;
  std::optional<QString> tracksTableState;
  // The four window columns have no default, so they are empty in a newly inserted row and readers
  // must cope with that.
  std::optional<qint64> windowWidth;
  std::optional<qint64> windowHeight;
  std::optional<qint64> windowX;
  std::optional<qint64> windowY;

  // Compares all members, `id` included, so two rows with the same settings but different ids are
  // unequal.
  bool operator==(const AppStatePersistenceData&) const = default;
  AppStatePersistenceData copyWith(const AppStatePersistenceCompanion& changes) const;
  // With `nullsLeftOut` false, as by default here, empty members are kept as NULL columns; the
  // play-state row has the opposite default.
  platform::ColumnValues toColumns(bool nullsLeftOut = false) const;
  QString toString() const;
};

// A partial row for inserts and updates. Each field can be unset, null or hold a value, a
// difference std::optional alone could not express: to change the theme and clear the sync host,
// set `theme` to a value and `syncHost` to null, and leave the rest unset.
struct AppStatePersistenceCompanion {
  platform::ColumnValue<qint64> id;
  // The value type is plain qint64 even for a column that may be NULL, because ColumnValue carries
  // the null itself.
  platform::ColumnValue<qint64> albumGridSize;
  platform::ColumnValue<qint64> collapseSidebar;
  platform::ColumnValue<qint64> collapseWorks;
  platform::ColumnValue<QString> lastFmSessionKey;
  platform::ColumnValue<QString> lastFmUser;
  platform::ColumnValue<qint64> groupByAlbumArtist;
  platform::ColumnValue<QString> homeScreenSections;
  platform::ColumnValue<QString> lastActiveRootSection;
  platform::ColumnValue<QString> lastAlbumSortField;
  platform::ColumnValue<QString> lastAlbumSortOrder;
  platform::ColumnValue<QString> rootSections;
  platform::ColumnValue<qint64> splitTags;
  platform::ColumnValue<QString> splitTagsCharacters;
  platform::ColumnValue<qint64> startSyncServerAutomatically;
  platform::ColumnValue<QString> syncHost;
  platform::ColumnValue<QString> theme;
  platform::ColumnValue<QString> themeColor;
  platform::ColumnValue<QString> themeFont;
  platform::ColumnValue<QString> tracksTableState;
  platform::ColumnValue<qint64> windowWidth;
  platform::ColumnValue<qint64> windowHeight;
  platform::ColumnValue<qint64> windowX;
  platform::ColumnValue<qint64> windowY;

  bool operator==(const AppStatePersistenceCompanion&) const = default;
  platform::ColumnValues toColumns() const;
  QString toString() const;
};

// Found through the row's namespace by Qt's hashed containers, which pass their own seed.
size_t qHash(const AppStatePersistenceData& row, size_t seed = 0);

namespace db {

// The table class; the settings notifier of the same name is another class.
class AppStatePersistence
    : public Table<AppStatePersistence, AppStatePersistenceData, AppStatePersistenceCompanion> {
 public:
  // The read-back statement in readOrInsertSettingsRow spells this name out again, so a rename has
  // to reach both places.
  static constexpr const char* tableName = "app_state_persistence";
  static constexpr const char* rowName = "AppStatePersistenceData";
  static constexpr const char* companionName = "AppStatePersistenceCompanion";

  using R = AppStatePersistenceData;
  using C = AppStatePersistenceCompanion;
  // Ties each SQL column to its member in the row and in the companion, followed by the
  // constraints and, where there is one, the default. That default is written twice: `split_tags`
  // has "NOT NULL DEFAULT 1" and then "1" by itself, and its row member starts at 1 too, so all
  // three must change together. A new setting needs a member in both structs and an entry here.
  // Columns without constraint text may be NULL and pair with optional row members.
  static constexpr auto fields = std::make_tuple(
      column("id", "id", &R::id, &C::id, "NOT NULL PRIMARY KEY AUTOINCREMENT", "", kAutoIncrement),
      column("album_grid_size", "albumGridSize", &R::albumGridSize, &C::albumGridSize),
      column("collapse_sidebar", "collapseSidebar", &R::collapseSidebar, &C::collapseSidebar,
             "NOT NULL DEFAULT 0", "0"),
      column("collapse_works", "collapseWorks", &R::collapseWorks, &C::collapseWorks,
             "NOT NULL DEFAULT 0", "0"),
      column("last_fm_session_key", "lastFmSessionKey", &R::lastFmSessionKey, &C::lastFmSessionKey),
      column("last_fm_user", "lastFmUser", &R::lastFmUser, &C::lastFmUser),
      column("group_by_album_artist", "groupByAlbumArtist", &R::groupByAlbumArtist,
             &C::groupByAlbumArtist, "NOT NULL DEFAULT 1", "1"),
      column("home_screen_sections", "homeScreenSections", &R::homeScreenSections,
             &C::homeScreenSections),
      column("last_active_root_section", "lastActiveRootSection", &R::lastActiveRootSection,
             &C::lastActiveRootSection),
      column("last_album_sort_field", "lastAlbumSortField", &R::lastAlbumSortField,
             &C::lastAlbumSortField),
      column("last_album_sort_order", "lastAlbumSortOrder", &R::lastAlbumSortOrder,
             &C::lastAlbumSortOrder),
      column("root_sections", "rootSections", &R::rootSections, &C::rootSections),
      column("split_tags", "splitTags", &R::splitTags, &C::splitTags, "NOT NULL DEFAULT 1", "1"),
      column("split_tags_characters", "splitTagsCharacters", &R::splitTagsCharacters,
             &C::splitTagsCharacters),
      column("start_sync_server_automatically", "startSyncServerAutomatically",
             &R::startSyncServerAutomatically, &C::startSyncServerAutomatically, "DEFAULT 0", "0"),
      column("sync_host", "syncHost", &R::syncHost, &C::syncHost),
      column("theme", "theme", &R::theme, &C::theme),
      column("theme_color", "themeColor", &R::themeColor, &C::themeColor),
      column("theme_font", "themeFont", &R::themeFont, &C::themeFont),
      column("tracks_table_state", "tracksTableState", &R::tracksTableState, &C::tracksTableState),
      column("window_width", "windowWidth", &R::windowWidth, &C::windowWidth),
      column("window_height", "windowHeight", &R::windowHeight, &C::windowHeight),
      column("window_x", "windowX", &R::windowX, &C::windowX),
      column("window_y", "windowY", &R::windowY, &C::windowY));
};

}  // namespace db
}  // namespace sorvella

// Lets the row be a key in the standard unordered containers. It must stand outside the sorvella
// namespace, as a specialization of a std template.
template <>
struct std::hash<sorvella::AppStatePersistenceData> {
  size_t operator()(const sorvella::AppStatePersistenceData& r) const noexcept {
    // Uses the default seed 0, so the result rests on the same row hash as in Qt containers. Being
    // noexcept, an exception from it would end the program.
    return sorvella::qHash(r);
  }
};
