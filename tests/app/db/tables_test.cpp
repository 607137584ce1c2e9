/*
 * Checks the row types and the table statements: copying, comparing and printing rows, turning
 * them into columns and back, validating input, and selecting, updating and deleting. Tests that
 * need SQL open their own in-memory database, so they share no state and can run in any order.
 * Track rows are usually inserted with a statement and bound values made from the same toColumns
 * call, which keeps names and values aligned, and are then read back through the mapping under
 * test. Expected positions and counts follow the column order of the schema, so adding a column
 * means updating them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/artist_images_table.h"
#include "db/tables/play_state_persistence_table.h"
#include "db/tables/playlists_table.h"
#include "db/tables/tracks_table.h"

using namespace sorvella;
using platform::ColumnValue;
using platform::Connection;
using platform::SqlValue;

namespace {

// Of the nullable fields only rating and genre are set, and several tests count on that. Changing
// a value here also changes the expected texts, column counts and ratings below.
Track sampleTrack() {
  Track t;
  t.id = 3;
  t.album = "Blue";
  t.artist = "Joni";
  t.format = "flac";
  t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000);
  t.location = MediaLocation::external;
  t.path = "/m/blue.flac";
  t.title = "River";
  t.rating = 102;
  t.genre = "Folk";
  t.createdAt = QDateTime::fromSecsSinceEpoch(1600000000);
  return t;
}

}  // namespace

// A field passed to copyWith has three states: left out keeps the old value, an explicit null
// clears it, and a value replaces it.
TEST(TrackRow, CopyWithKeepsClearsAndReplaces) {
  const Track t = sampleTrack();
  EXPECT_EQ(t.copyWith({}), t);
  EXPECT_EQ(t.copyWith({.rating = ColumnValue<qint64>::null()}).rating, std::nullopt);
  EXPECT_EQ(t.copyWith({.playCount = qint64(9)}).rating, 102);
  EXPECT_EQ(t.copyWith({.rating = qint64(51)}).rating, 51);
  // None for a field that may not be none keeps its value.
  EXPECT_EQ(t.copyWith({.title = ColumnValue<QString>::null()}).title, "River");
  const Track played =
      t.copyWith({.lastPlayed = QDateTime::fromSecsSinceEpoch(5), .playCount = qint64(1)});
  EXPECT_EQ(played.playCount, 1);
  EXPECT_EQ(played.lastPlayed, QDateTime::fromSecsSinceEpoch(5));
  EXPECT_EQ(played.genre, "Folk");
}

TEST(TrackRow, EqualityHashAndText) {
  const Track a = sampleTrack();
  Track b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_EQ(std::hash<Track>{}(a), std::hash<Track>{}(b));
  b.rating = std::nullopt;
  EXPECT_NE(a, b);
  // Unequal rows may share a hash in general; this check relies on these two particular values
  // hashing apart.
  EXPECT_NE(qHash(a), qHash(b));
  b = a;
  // One millisecond is enough to make rows unequal, although the database keeps whole seconds
  // only.
  b.lastModified = a.lastModified.addMSecs(1);
  EXPECT_NE(a, b);
  // Three elements go in and the repeated one is dropped, which needs the hash and the equality to
  // agree.
  std::unordered_set<Track> set{a, a, b};
  EXPECT_EQ(set.size(), 2u);

  const QString text = a.toString();
  EXPECT_TRUE(text.startsWith(
      "Track(id: 3, album: Blue, albumArtist: null, artist: Joni, bitrate: 0, comment: null"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(", location: MediaLocation.external, lyrics: null,"));
  EXPECT_TRUE(text.endsWith(
      ", year: null, createdAt: " + a.createdAt.toString("yyyy-MM-dd HH:mm:ss.zzz") + ")"));
  // The text of a companion tells a field that was left out from one set to null, since the two
  // act differently in a write.
  const QString companion =
      TracksCompanion{.album = QString("X"), .rating = ColumnValue<qint64>::null()}.toString();
  EXPECT_TRUE(companion.startsWith(
      "TracksCompanion(id: Value.absent(), album: Value(X), albumArtist: Value.absent()"));
  EXPECT_TRUE(companion.contains("rating: Value(null)"));
}

// The positions used below are those of the schema: 2 is album_artist, 15 is last_modified and 17
// is location.
TEST(TrackRow, ColumnValuesLeaveNullsOutOnlyWhenAsked) {
  const Track t = sampleTrack();
  const auto all = t.toColumns(false);
  ASSERT_EQ(all.size(), 34u);
  EXPECT_EQ(all[0].first, "id");
  EXPECT_EQ(all[17], (std::pair<QString, SqlValue>{"location", SqlValue(qint64(1))}));
  EXPECT_EQ(all[15], (std::pair<QString, SqlValue>{"last_modified", SqlValue(qint64(1700000000))}));
  EXPECT_EQ(all[2], (std::pair<QString, SqlValue>{"album_artist", SqlValue()}));
  const auto present = t.toColumns(true);
  EXPECT_EQ(present.size(), 15u);  // 13 NOT NULL columns plus rating and genre
  // A companion yields only the fields that were given. Its explicit null for genre stays as a
  // NULL to be written, while the fields left out do not appear.
  const auto partial =
      TracksCompanion{.album = QString("X"), .genre = ColumnValue<QString>::null()}.toColumns();
  EXPECT_EQ(partial,
            (platform::ColumnValues{{"album", SqlValue(QString("X"))}, {"genre", SqlValue()}}));
}

TEST(TrackRow, DatesAreStoredAsWholeSecondsAndReadAsLocal) {
  const QDateTime withMillis = QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC);
  Track t = sampleTrack();
  t.lastModified = withMillis;
  EXPECT_EQ(t.toColumns()[15].second, SqlValue(qint64(1700000000)));
  // Times before 1970 round down, not towards zero: -1500 ms is -1.5 s and is stored as -2.
  EXPECT_EQ(
      std::get<qint64>(db::StoredForm<QDateTime>::encode(QDateTime::fromMSecsSinceEpoch(-1500))),
      -2);
  Connection c(":memory:");
  c.executeScript(db::Tracks::createStatement());
  db::Tracks::replace(c, t);  // no row yet: nothing written
  c.execute(db::Tracks::info().insertSql(t.toColumns(true)),
            platform::boundValues(t.toColumns(true)));
  const Track back = db::Tracks::all(c).at(0);
  EXPECT_EQ(back.lastModified, QDateTime::fromSecsSinceEpoch(1700000000));
  EXPECT_EQ(back.lastModified.timeSpec(), Qt::LocalTime);
  EXPECT_NE(back, t);  // the milliseconds are gone
  // The dates compare as instants, so the change from UTC to local time makes no difference and
  // only the lost 999 ms had to be replaced.
  EXPECT_EQ(back, t.copyWith({.lastModified = QDateTime::fromSecsSinceEpoch(1700000000)}));
}

TEST(RowMapping, ReadsUnderAPrefixAndFailsOnMissingOrNullRequiredColumns) {
  Connection c(":memory:");
  c.executeScript(db::Tracks::createStatement());
  const Track t = sampleTrack();
  c.execute(db::Tracks::info().insertSql(t.toColumns(true)),
            platform::boundValues(t.toColumns(true)));

  std::vector<Track> prefixed;
  // One reader serves every row of the query. Its prefix has to equal the one given to
  // selectColumns, since the columns are found by their prefixed names.
  db::Tracks::Reader reader("p");
  c.query("SELECT " + db::Tracks::info().selectColumns("p") + " FROM tracks AS p", {},
          [&](const platform::Statement& s) { prefixed.push_back(reader.read(s)); });
  ASSERT_EQ(prefixed.size(), 1u);
  EXPECT_EQ(prefixed[0], t);

  // Without the prefixed names the row does not map.
  EXPECT_THROW(c.query("SELECT * FROM tracks", {},
                       [&](const platform::Statement& s) { db::Tracks::map(s, "p"); }),
               platform::MappingError);
  // A NOT NULL column reading NULL fails; a nullable one reads as null.
  c.executeScript(
      "CREATE TABLE loose (id INTEGER, album TEXT, artist TEXT, format TEXT, last_modified "
      "INTEGER, "
      "location INTEGER, path TEXT, title TEXT, play_count INTEGER, bitrate INTEGER, sample_rate "
      "INTEGER, size INTEGER, created_at INTEGER);"
      "INSERT INTO loose VALUES (1, NULL, 'a', 'f', 1, 0, 'p', 't', 0, 0, 0, 0, 1);"
      "INSERT INTO loose VALUES (2, 'b', 'a', 'f', 1, 5, 'p', 't', 0, 0, 0, 0, 1);"
      "INSERT INTO loose VALUES (3, 'b', 'a', 'f', 1, 0, 'p', 't', 0, 0, 0, 0, 1);");
  // Row 1 has no album. Row 2 differs from the good row 3 only in its id and in location 5, which
  // matches no MediaLocation value.
  for (qint64 id : {1, 2}) {
    EXPECT_THROW(db::Tracks::select(c, "SELECT * FROM loose WHERE id = ?", {SqlValue(id)}),
                 platform::MappingError)
        << id;
  }
  const Track ok = db::Tracks::select(c, "SELECT * FROM loose WHERE id = 3").at(0);
  EXPECT_EQ(ok.album, "b");
  // The loose table has no genre column at all, so a nullable field also reads as none when its
  // column is missing from the result.
  EXPECT_EQ(ok.genre, std::nullopt);
}

TEST(PlaylistRow, ModeIsStoredByIndexAndOtherNumbersFailTheMapping) {
  Connection c(":memory:");
  c.executeScript(db::Playlists::createStatement());
  c.executeScript(
      "INSERT INTO playlists (title, mode) VALUES ('a', 1), ('b', 0), ('c', 2), ('d', -1);");
  // The filter keeps out the rows with modes 2 and -1, as a single row that does not map makes the
  // whole select throw.
  const auto rows =
      db::Playlists::select(c, "SELECT * FROM playlists WHERE mode IN (0, 1) ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mode, PlaylistMode::albums);
  EXPECT_EQ(rows[1].mode, PlaylistMode::trackList);
  // The two bad rows are selected one at a time, so each has to fail by itself: one lies above the
  // valid range and the other below it.
  for (const char* title : {"c", "d"}) {
    EXPECT_THROW(db::Playlists::select(c, "SELECT * FROM playlists WHERE title = ?",
                                       {SqlValue(QString(title))}),
                 platform::MappingError);
  }
  const Playlist albums = rows[1].copyWith({.mode = PlaylistMode::albums});
  EXPECT_EQ(albums.toColumns()[2], (std::pair<QString, SqlValue>{"mode", SqlValue(qint64(1))}));
  EXPECT_TRUE(albums.toString().contains("mode: PlaylistMode.albums"));
  // Nulls left out: last_played and image.
  EXPECT_EQ(albums.toColumns(true).size(), 6u);
}

TEST(Rows, BytesCompareAndShowByContent) {
  // The two images are separate buffers with the same bytes, so equality and hash must come from
  // the content and not from the address.
  const ArtistImage a{1, "X", QByteArray("\x01\x02", 2)};
  const ArtistImage b{1, "X", QByteArray("\x01\x02", 2)};
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(a, (ArtistImage{1, "X", QByteArray("\x01\x03", 2)}));
  EXPECT_EQ(a.toString(), "ArtistImage(id: 1, artist: X, image: [1, 2])");
}

TEST(SettingsRow, CopyWithAndValidation) {
  AppStatePersistenceData row;
  row.theme = "dark";
  EXPECT_EQ(row.copyWith({.theme = ColumnValue<QString>::null()}).theme, std::nullopt);
  EXPECT_EQ(row.copyWith({.windowX = qint64(4)}).theme, "dark");
  EXPECT_NE(row, row.copyWith({.windowX = qint64(4)}));
  // The second argument asks for the checks of an insert, where missing required columns count. An
  // empty companion passes because no settings column has to be supplied.
  EXPECT_NO_THROW(db::AppStatePersistence::validate({}, true));
  try {
    // All three fields are explicit nulls, but theme and window_y are nullable, so only
    // collapse_sidebar is reported.
    db::AppStatePersistence::validate({.collapseSidebar = ColumnValue<qint64>::null(),
                                       .theme = ColumnValue<QString>::null(),
                                       .windowY = ColumnValue<qint64>::null()},
                                      false);
    FAIL();
  } catch (const platform::InvalidDataError& e) {
    EXPECT_EQ(e.fields(), QStringList{"collapse_sidebar"});
  }
  EXPECT_TRUE(row.toString().startsWith(
      "AppStatePersistenceData(id: 0, albumGridSize: null, collapseSidebar: 0,"));
}

// With the insert flag, artist, format, last_modified and title are reported because they were
// left out. The default of bitrate does not excuse an explicit null, so it is reported as well.
TEST(TrackValidation, NamesEveryMissingAndNullRequiredColumn) {
  try {
    db::Tracks::validate(
        {.album = QString("a"), .bitrate = ColumnValue<qint64>::null(), .path = QString("p")},
        true);
    FAIL();
  } catch (const platform::InvalidDataError& e) {
    EXPECT_EQ(e.fields(), (QStringList{"artist", "bitrate", "format", "last_modified", "title"}));
  }
  // Without the insert flag, columns that were left out are accepted, since an update may touch
  // only some of them.
  EXPECT_NO_THROW(db::Tracks::validate({.genre = ColumnValue<QString>::null()}, false));
}

// Lists longer than one statement may bind are cut into several statements, each binding at
// most the connection's limit (here 3, so a rating's own value leaves runs of 2).
TEST(TrackStatements, ListsBeyondTheVariableLimitReachEveryRowAndNoOther) {
  Connection c(":memory:");
  c.executeScript(db::Tracks::createStatement());
  QList<qint64> ids;
  QStringList paths;
  for (int i = 1; i <= 8; ++i) {
    Track t = sampleTrack();
    t.id = i;
    t.path = QStringLiteral("/m/%1.flac").arg(i);
    c.execute(db::Tracks::info().insertSql(t.toColumns(true)),
              platform::boundValues(t.toColumns(true)));
    ids << i;
    paths << t.path;
  }
  // Lowered once the rows are in: an insert binds every column.
  sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 3);
  // Sorts the ids, because rows gathered from several statements come in no promised order.
  const auto idsOf = [](const std::vector<Track>& rows) {
    QList<qint64> out;
    for (const Track& t : rows) out << t.id;
    std::sort(out.begin(), out.end());
    return out;
  };
  // Seven ids under a limit of 3 need at least three statements, the last of them not full. Row 8
  // is not asked for and must not appear.
  EXPECT_EQ(idsOf(db::Tracks::selectByIds(c, ids.mid(0, 7))), ids.mid(0, 7));

  db::Tracks::setRating(c, ids.mid(0, 7), 204);
  // Row 8 lies outside the list and keeps the 102 of the sample, which shows that no run reached
  // past its ids.
  for (const Track& t : db::Tracks::selectByIds(c, ids)) {
    EXPECT_EQ(t.rating, t.id <= 7 ? std::optional<qint64>(204) : std::optional<qint64>(102))
        << t.id;
  }
  db::Tracks::setRating(c, ids.mid(0, 5), std::nullopt);
  // Rows 5 and 6 sit on either side of the end of the list: 5 is cleared, while 6 keeps the 204
  // set before.
  EXPECT_EQ(db::Tracks::selectByIds(c, {5})[0].rating, std::nullopt);
  EXPECT_EQ(db::Tracks::selectByIds(c, {6})[0].rating, 204);

  // Four paths are one more than a statement may bind, while the three ids just fit into one.
  // Together they remove rows 1 to 7.
  db::Tracks::deleteByPaths(c, paths.mid(0, 4));
  db::Tracks::deleteByIds(c, {5, 6, 7});
  EXPECT_EQ(db::Tracks::count(c), 1);
  EXPECT_EQ(idsOf(db::Tracks::selectByIds(c, ids)), QList<qint64>{8});
}

// A folder's rows go with it, and only those: a sibling whose name merely begins with the
// folder's name stays, as does a path differing in letter case.
TEST(TrackStatements, DeletingAFolderTakesExactlyTheRowsBelowIt) {
  Connection c(":memory:");
  c.executeScript(db::Tracks::createStatement());
  // The first three paths must go. Of the others, /m/a0.flac guards the upper end of a range
  // comparison, as 0 is the character right after the slash, and /m/a%/w.flac holds a LIKE
  // wildcard.
  const QStringList all{"/m/a",       "/m/a/x.flac", "/m/a/b/y.flac", "/m/ab/z.flac",
                        "/m/a0.flac", "/m/A/x.flac", "/m/a%/w.flac"};
  qint64 id = 0;
  for (const QString& path : all) {
    Track t = sampleTrack();
    t.id = ++id;
    t.path = path;
    c.execute(db::Tracks::info().insertSql(t.toColumns(true)),
              platform::boundValues(t.toColumns(true)));
  }
  db::Tracks::deleteAtOrBelow(c, "/m/a");
  QStringList left;
  c.query("SELECT path FROM tracks ORDER BY path", {},
          [&](const platform::Statement& s) { left << s.textAt(0); });
  // SQLite compares text byte by byte by default, so the capital A sorts before the small one, and
  // after /m/a the order is percent sign, 0, b.
  EXPECT_EQ(left, (QStringList{"/m/A/x.flac", "/m/a%/w.flac", "/m/a0.flac", "/m/ab/z.flac"}));
}
