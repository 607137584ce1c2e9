// Every field of a track, at null, zero and the ends of its type, written to a real catalogue
// file and read back by each reader of the program: the table's row mapping, the catalogue load
// in one part and in several parts at once, and a row written back whole.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "db/tables/tracks_table.h"
#include "platform/persistence/connection.h"
#include "providers/catalogue_loader.h"
#include "tests/harness/temp_dir.h"

namespace sorvella {
namespace {

constexpr qint64 kLowest = std::numeric_limits<qint64>::lowest();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
constexpr qint64 kInt32Lowest = std::numeric_limits<qint32>::lowest();
constexpr qint64 kInt32Highest = std::numeric_limits<qint32>::max();

// One row of the table: a change to a plain track, and what the changed column then stores, as
// SQLite quotes it (NULL, a number, a text in quotes) or, for a real, its storage class.
struct Case {
  QString name;
  const char* column;
  std::function<void(Track&)> change;
  QString stored;
  const char* probe = "quote";
};

QString quoted(qint64 v) {
  return QString::number(v);
}
QString quoted(const std::optional<qint64>& v) {
  return v ? quoted(*v) : QStringLiteral("NULL");
}

std::vector<Case> cases() {
  std::vector<Case> out;
  // The nullable numbers: absent and zero apart, the ends of 64 bits and of 32, and each side of
  // where a number stops fitting four bytes.
  const std::vector<std::optional<qint64>> nullableNumbers = {std::nullopt,
                                                              0,
                                                              1,
                                                              -1,
                                                              kLowest,
                                                              kHighest,
                                                              kInt32Lowest,
                                                              kInt32Highest,
                                                              kInt32Highest + 1,
                                                              OptionalInt::kLowestInPlace,
                                                              OptionalInt::kLowestInPlace - 1,
                                                              OptionalInt::kHighestInPlace + 1};
  const std::vector<std::pair<const char*, OptionalInt Track::*>> nullableFields = {
      {"disc_number", &Track::discNumber},
      {"disc_number_total", &Track::discNumberTotal},
      {"flag_compilation", &Track::flagCompilation},
      {"movement_number", &Track::movementNumber},
      {"movement_number_total", &Track::movementNumberTotal},
      {"rating", &Track::rating},
      {"track_number", &Track::trackNumber},
      {"track_number_total", &Track::trackNumberTotal},
      {"year", &Track::year}};
  for (const auto& [column, field] : nullableFields) {
    for (const auto& v : nullableNumbers) {
      out.push_back({QStringLiteral("%1 = %2").arg(QLatin1String(column), quoted(v)), column,
                     [field = field, v](Track& t) { t.*field = v; }, quoted(v)});
    }
  }
  const std::vector<std::pair<const char*, qint64 Track::*>> plainFields = {
      {"bitrate", &Track::bitrate},
      {"play_count", &Track::playCount},
      {"sample_rate", &Track::sampleRate},
      {"size", &Track::size}};
  for (const auto& [column, field] : plainFields) {
    for (const qint64 v : {qint64(0), kLowest, kHighest, kInt32Highest + 1}) {
      out.push_back({QStringLiteral("%1 = %2").arg(QLatin1String(column), quoted(v)), column,
                     [field = field, v](Track& t) { t.*field = v; }, quoted(v)});
    }
  }
  // The reals (quoted, SQLite rounds them to 15 digits: only their storage class is probed).
  const double inf = std::numeric_limits<double>::infinity();
  for (const std::optional<double>& v :
       {std::optional<double>(), std::optional<double>(0.0),
        std::optional<double>(std::numeric_limits<double>::max()),
        std::optional<double>(std::numeric_limits<double>::lowest()),
        std::optional<double>(std::numeric_limits<double>::denorm_min()),
        std::optional<double>(inf), std::optional<double>(-inf), std::optional<double>(245.5)}) {
    out.push_back({"duration = " + (v ? QString::number(*v) : QStringLiteral("NULL")), "duration",
                   [v](Track& t) { t.duration = v; }, v ? "real" : "null", "typeof"});
  }
  // The dates: whole seconds either side of the epoch.
  const auto at = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime); };
  for (const qint64 s : {qint64(0), qint64(-1), qint64(1'700'000'000), qint64(253'402'300'799)}) {
    out.push_back({QStringLiteral("favorite_at = %1").arg(s), "favorite_at",
                   [at, s](Track& t) { t.favoriteAt = at(s); }, quoted(s)});
    out.push_back({QStringLiteral("last_played = %1").arg(s), "last_played",
                   [at, s](Track& t) { t.lastPlayed = at(s); }, quoted(s)});
    out.push_back({QStringLiteral("last_modified = %1").arg(s), "last_modified",
                   [at, s](Track& t) { t.lastModified = at(s); }, quoted(s)});
    out.push_back({QStringLiteral("created_at = %1").arg(s), "created_at",
                   [at, s](Track& t) { t.createdAt = at(s); }, quoted(s)});
  }
  out.push_back(
      {"favorite_at = NULL", "favorite_at", [](Track& t) { t.favoriteAt = std::nullopt; }, "NULL"});
  // The texts: absent and empty apart, beyond ASCII, long.
  const QString wide = QStringLiteral("Ärtist ♪ 日本 — Ünïcødé");
  const QString longText(5000, u'x');
  const std::vector<std::pair<const char*, OptionalText Track::*>> optionalTexts = {
      {"album_artist", &Track::albumArtist},
      {"comment", &Track::comment},
      {"composer", &Track::composer},
      {"genre", &Track::genre},
      {"label", &Track::label},
      {"movement", &Track::movement},
      {"performer", &Track::performer},
      {"work", &Track::work}};
  for (const auto& [column, field] : optionalTexts) {
    out.push_back({QStringLiteral("%1 = NULL").arg(QLatin1String(column)), column,
                   [field = field](Track& t) { t.*field = std::nullopt; }, "NULL"});
    out.push_back({QStringLiteral("%1 = ''").arg(QLatin1String(column)), column,
                   [field = field](Track& t) { t.*field = QString(); }, "''"});
    out.push_back({QStringLiteral("%1 wide").arg(QLatin1String(column)), column,
                   [field = field, wide](Track& t) { t.*field = wide; }, "'" + wide + "'"});
  }
  for (const auto& [v, stored] :
       std::vector<std::pair<std::optional<QString>, QString>>{{std::nullopt, "NULL"},
                                                               {QString(), "''"},
                                                               {wide, "'" + wide + "'"},
                                                               {longText, "'" + longText + "'"}}) {
    out.push_back(
        {"lyrics = " + stored.left(20), "lyrics", [v = v](Track& t) { t.lyrics = v; }, stored});
  }
  for (const QString& v : {QString(), QStringLiteral("Blue"), wide, longText}) {
    const QString stored = "'" + v + "'";
    out.push_back({"title = " + stored.left(20), "title", [v](Track& t) { t.title = v; }, stored});
    out.push_back({"album = " + stored.left(20), "album", [v](Track& t) { t.album = v; }, stored});
    out.push_back(
        {"artist = " + stored.left(20), "artist", [v](Track& t) { t.artist = v; }, stored});
    out.push_back(
        {"format = " + stored.left(20), "format", [v](Track& t) { t.format = v; }, stored});
  }
  for (const auto& [v, stored] : std::vector<std::pair<MediaLocation, QString>>{
           {MediaLocation::internal, "0"}, {MediaLocation::external, "1"}}) {
    out.push_back(
        {"location = " + stored, "location", [v = v](Track& t) { t.location = v; }, stored});
  }
  return out;
}

// A plain track: every nullable field absent, a path of its own.
Track plainTrack(qint64 id) {
  Track t;
  t.id = id;
  t.album = QStringLiteral("Album");
  t.artist = QStringLiteral("Artist");
  t.format = QStringLiteral("flac");
  t.lastModified = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::LocalTime);
  t.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'001, Qt::LocalTime);
  t.location = MediaLocation::external;
  t.path = QStringLiteral("/music/Album/%1.flac").arg(id);
  t.title = QStringLiteral("Title");
  return t;
}

TEST(TrackRoundTrip, EveryFieldComesBackAsWrittenThroughEveryReader) {
  test::TempDir dir;
  platform::Connection c(dir.filePath("catalogue.sqlite"));
  c.executeScript(db::Tracks::createStatement());
  const std::vector<Case> table = cases();
  std::vector<Track> rows;
  for (size_t i = 0; i < table.size(); ++i) {
    Track t = plainTrack(qint64(i) + 1);
    table[i].change(t);
    rows.push_back(t);
  }
  // The ends of the ids too, and paths with no folder and beyond ASCII.
  Track first = plainTrack(kLowest);
  first.path = QStringLiteral("no folder.flac");
  Track last = plainTrack(kHighest);
  last.path = QStringLiteral("/müsic/日本/♪.flac");
  rows.insert(rows.begin(), first);
  rows.push_back(last);
  for (const Track& t : rows) {
    const platform::ColumnValues columns = t.toColumns(true);
    c.execute(db::Tracks::info().insertSql(columns), platform::boundValues(columns));
  }

  // What the database holds is what was written (a null stays a null, a zero a zero).
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name.toStdString());
    QString stored;
    const platform::SqlValue id[] = {qint64(i) + 1};
    c.query(QStringLiteral("SELECT %1(\"%2\") FROM tracks WHERE id = ?")
                .arg(QLatin1String(table[i].probe), QLatin1String(table[i].column)),
            id, [&](const platform::Statement& s) { stored = s.textAt(0); });
    EXPECT_EQ(stored, table[i].stored);
  }

  // Each reader gives back the rows as written, in id order.
  auto expectRows = [&](const std::vector<Track>& read, const std::string& reader) {
    SCOPED_TRACE(reader);
    ASSERT_EQ(read.size(), rows.size());
    EXPECT_EQ(read.front(), rows.front());
    EXPECT_EQ(read.back(), rows.back());
    for (size_t i = 0; i < table.size(); ++i) {
      SCOPED_TRACE(table[i].name.toStdString());
      EXPECT_EQ(read[i + 1], rows[i + 1]);
      EXPECT_EQ(qHash(read[i + 1]), qHash(rows[i + 1]));
    }
  };
  expectRows(db::Tracks::all(c), "row mapping");
  expectRows(catalogue::readTrackRows(c, 1), "catalogue load");
  for (const int parts : {2, 3, 4, 8})
    expectRows(catalogue::readTrackRows(c, parts), "catalogue load in " + std::to_string(parts));
  // Written back whole, nothing changes.
  for (const Track& t : catalogue::readTrackRows(c, 4)) db::Tracks::replace(c, t);
  expectRows(db::Tracks::all(c), "written back");
}

// A change of one field by a partial row keeps null and zero apart, as the row read back does.
TEST(TrackRoundTrip, PartialRowsSetAndClearTheNumbers) {
  const std::vector<std::pair<platform::ColumnValue<qint64>, std::optional<qint64>>> changes = {
      {platform::ColumnValue<qint64>::null(), std::nullopt},
      {platform::ColumnValue<qint64>(0), 0},
      {platform::ColumnValue<qint64>(kLowest), kLowest},
      {platform::ColumnValue<qint64>(kHighest), kHighest}};
  Track t = plainTrack(1);
  t.year = 7;
  for (const auto& [change, expected] : changes) {
    TracksCompanion c;
    c.year = change;
    c.rating = change;
    const Track changed = t.copyWith(c);
    EXPECT_EQ(std::optional<qint64>(changed.year), expected);
    EXPECT_EQ(std::optional<qint64>(changed.rating), expected);
    EXPECT_EQ(changed.trackNumber, std::nullopt);
  }
}

}  // namespace
}  // namespace sorvella
