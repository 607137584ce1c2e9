// The compact optionals against the std::optional they stand for, and tracks holding them
// through a real catalogue file and back.
#include "core/compact_optional.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "db/tables/tracks_table.h"
#include "platform/persistence/connection.h"
#include "providers/catalogue_loader.h"
#include "tests/harness/temp_dir.h"

using namespace sorvella;

namespace {

constexpr qint64 kLowest = std::numeric_limits<qint64>::lowest();
constexpr qint64 kHighest = std::numeric_limits<qint64>::max();

// Every check a compact optional must pass against the std::optional `expected` it was made
// from (or would be made from).
template <typename Compact, typename T>
void expectLike(const Compact& c, const std::optional<T>& expected) {
  ASSERT_EQ(c.has_value(), expected.has_value());
  EXPECT_EQ(bool(c), expected.has_value());
  EXPECT_EQ(std::optional<T>(c), expected);
  EXPECT_EQ(Compact(expected), c);
  EXPECT_EQ(c == std::nullopt, !expected);
  EXPECT_TRUE(c == expected);
  EXPECT_TRUE(expected == c);
  EXPECT_FALSE(c != expected);
  if (expected) {
    EXPECT_EQ(T(*c), *expected);
    EXPECT_EQ(T(c.value()), *expected);
    EXPECT_EQ(c.value_or(T()), *expected);
    EXPECT_TRUE(c == *expected);
  } else {
    EXPECT_THROW((void)c.value(), std::bad_optional_access);
    EXPECT_EQ(c.value_or(T()), T());
  }
  Compact copy = c;
  EXPECT_EQ(copy, c);
  copy.reset();
  EXPECT_FALSE(copy.has_value());
  EXPECT_EQ(copy == c, !expected);
}

}  // namespace

TEST(CompactOptional, TakesNoMoreRoomThanItsValue) {
  EXPECT_EQ(sizeof(OptionalInt), sizeof(qint32));
  EXPECT_EQ(sizeof(OptionalReal), sizeof(double));
  EXPECT_EQ(sizeof(OptionalDateTime), sizeof(QDateTime));
  EXPECT_EQ(sizeof(OptionalText), sizeof(void*));
  EXPECT_EQ(sizeof(OptionalUtf8Text), sizeof(void*));
  EXPECT_EQ(sizeof(SharedText), sizeof(void*));
}

TEST(CompactOptional, IntegersBehaveAsStdOptional) {
  const qint64 lowIn = OptionalInt::kLowestInPlace;
  const qint64 highIn = OptionalInt::kHighestInPlace;
  constexpr qint64 kInt32Lowest = std::numeric_limits<qint32>::lowest();
  // Each side of where a number stops lying in place, and the ends of 64 bits.
  const std::vector<std::optional<qint64>> cases = {std::nullopt,
                                                    0,
                                                    1,
                                                    -1,
                                                    1950,
                                                    255,
                                                    lowIn,
                                                    lowIn - 1,
                                                    highIn,
                                                    highIn + 1,
                                                    kInt32Lowest,
                                                    kInt32Lowest + 1,
                                                    -(qint64(1) << 40),
                                                    qint64(1) << 40,
                                                    kHighest,
                                                    kHighest - 1,
                                                    kLowest,
                                                    kLowest + 1};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected ? QString::number(*expected).toStdString() : "absent");
    expectLike(OptionalInt(expected), expected);
    // Ordered as std::optional orders: absent first.
    for (const auto& other : cases) {
      EXPECT_EQ(OptionalInt(expected) < OptionalInt(other), expected < other);
      EXPECT_EQ(OptionalInt(expected) == OptionalInt(other), expected == other);
      EXPECT_EQ(OptionalInt(expected) <=> OptionalInt(other), expected <=> other);
    }
  }
  OptionalInt year = 1999;
  year = std::nullopt;
  EXPECT_FALSE(year);
  year = 2001;
  EXPECT_EQ(year, 2001);
  EXPECT_NE(year, 2002);
  EXPECT_NE(OptionalInt(), 0);
  EXPECT_NE(OptionalInt(), kLowest);
}

// A number beyond the four bytes is the same number wherever and whenever it is made: made on
// several threads at once, every copy compares equal and reads back.
TEST(CompactOptional, LargeIntegersAreTheSameOnEveryThread) {
  std::vector<qint64> numbers;
  for (qint64 i = 0; i < 200; ++i) numbers.push_back((qint64(1) << 33) + i * 7919);
  numbers.push_back(kLowest);
  numbers.push_back(kHighest);
  std::vector<std::vector<OptionalInt>> made(4);
  std::vector<std::thread> threads;
  for (auto& out : made) {
    threads.emplace_back([&numbers, &out] {
      for (qint64 n : numbers) out.emplace_back(n);
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(numbers[i]);
    for (const auto& out : made) {
      EXPECT_EQ(out[i], made[0][i]);
      EXPECT_EQ(*out[i], numbers[i]);
      EXPECT_EQ(out[i].value(), numbers[i]);
    }
  }
}

TEST(CompactOptional, RealsBehaveAsStdOptionalAndNaNIsAbsent) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& expected :
       std::vector<std::optional<double>>{std::nullopt, 0.0, -0.0, 61.25, -1e300, inf, -inf}) {
    SCOPED_TRACE(expected ? std::to_string(*expected) : "absent");
    expectLike(OptionalReal(expected), expected);
  }
  EXPECT_FALSE(OptionalReal(std::numeric_limits<double>::quiet_NaN()).has_value());
  EXPECT_EQ(OptionalReal(std::numeric_limits<double>::quiet_NaN()), OptionalReal());
  EXPECT_TRUE(OptionalReal() < OptionalReal(-inf));
}

TEST(CompactOptional, DateTimesBehaveAsStdOptionalAndANullOneIsAbsent) {
  for (const auto& expected : std::vector<std::optional<QDateTime>>{
           std::nullopt, QDateTime::fromSecsSinceEpoch(0, Qt::LocalTime),
           QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::LocalTime),
           QDateTime::fromSecsSinceEpoch(-86'400, Qt::UTC)}) {
    SCOPED_TRACE(expected ? expected->toString().toStdString() : "absent");
    expectLike(OptionalDateTime(expected), expected);
  }
  EXPECT_FALSE(OptionalDateTime(QDateTime()).has_value());
  // What a stored number beyond the date range reads as.
  EXPECT_FALSE(OptionalDateTime(QDateTime::fromSecsSinceEpoch(kHighest, Qt::LocalTime)));
}

TEST(CompactOptional, TextsBehaveAsStdOptional) {
  for (const auto& expected : std::vector<std::optional<QString>>{
           std::nullopt, QString(), QStringLiteral(""), QStringLiteral("Rock"),
           QStringLiteral("Ärtist ♪ 日本"), QString(5000, u'l')}) {
    SCOPED_TRACE(expected ? expected->left(20).toStdString() : "absent");
    expectLike(OptionalText(expected), expected);
    expectLike(OptionalUtf8Text(expected), expected);
    if (expected) {
      EXPECT_EQ(SharedText(*expected), *expected);
      EXPECT_EQ(SharedText(*expected).text(), *expected);
      EXPECT_EQ(qHash(SharedText(*expected)), qHash(*expected));
      EXPECT_EQ(OptionalUtf8Text(*expected).utf8(), expected->toUtf8());
      EXPECT_EQ(OptionalUtf8Text(*expected)->size(), expected->size());
    }
  }
  // A text that is there, even an empty one, is not absent.
  EXPECT_TRUE(OptionalText(QString()).has_value());
  EXPECT_TRUE(OptionalUtf8Text::fromUtf8("", 0).has_value());
  EXPECT_EQ(*OptionalUtf8Text::fromUtf8("\xc3\x84", 2), QStringLiteral("Ä"));
  EXPECT_TRUE(SharedText().isEmpty());
  EXPECT_EQ(SharedText(), QString());
  // A required text converts to a present optional one, even when empty.
  EXPECT_TRUE(OptionalText(SharedText()).has_value());
  EXPECT_EQ(OptionalText(SharedText("Pop")), QStringLiteral("Pop"));
  // Ordered as std::optional orders.
  EXPECT_TRUE(OptionalText() < OptionalText(QString()));
  EXPECT_TRUE(OptionalText("a") < OptionalText("b"));
  EXPECT_TRUE(SharedText("a") < SharedText("b"));
}

// Copies share one text, which lives as long as its last holder, on any thread.
TEST(CompactOptional, CopiesShareOneTextThatOutlivesTheFirstHolder) {
  OptionalText kept;
  SharedText required;
  OptionalUtf8Text lyrics;
  {
    const OptionalText genre = QStringLiteral("Electronic");
    kept = genre;
    EXPECT_EQ(kept->constData(), genre->constData());
    const SharedText album = QStringLiteral("Blue");
    required = album;
    EXPECT_EQ(required.constData(), album.constData());
    lyrics = OptionalUtf8Text(QStringLiteral("la la"));
  }
  EXPECT_EQ(kept, QStringLiteral("Electronic"));
  EXPECT_EQ(required, QStringLiteral("Blue"));
  EXPECT_EQ(lyrics, QStringLiteral("la la"));

  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([kept] {
      for (int n = 0; n < 10000; ++n) {
        OptionalText copy = kept;
        OptionalText moved = std::move(copy);
        (void)moved;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(kept, QStringLiteral("Electronic"));
  // Texts of different boxes compare by content.
  EXPECT_EQ(OptionalText(QStringLiteral("x")), OptionalText(QStringLiteral("x")));
  EXPECT_NE(OptionalText(QStringLiteral("x")), OptionalText(QStringLiteral("y")));
}

// Tracks whose every compact field is absent, or present at an edge, come back equal from a
// catalogue file through both the table's row mapping and the catalogue load.
TEST(CompactOptional, TracksRoundTripThroughACatalogueFile) {
  test::TempDir dir;
  platform::Connection c(dir.filePath("catalogue.sqlite"));
  c.executeScript(db::Tracks::createStatement());
  auto base = [](qint64 id) {
    Track t;
    t.id = id;
    t.album = QStringLiteral("Album");
    t.artist = QStringLiteral("Artist");
    t.format = QStringLiteral("flac");
    t.lastModified = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::LocalTime);
    t.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'001, Qt::LocalTime);
    t.path = QStringLiteral("/music/%1.flac").arg(id);
    t.title = QStringLiteral("Title");
    return t;
  };
  std::vector<Track> rows;
  rows.push_back(base(1));  // every nullable field absent
  {
    Track t = base(2);  // present at the edges
    t.album = QString();
    t.albumArtist = QStringLiteral("");
    t.comment = QStringLiteral("ünïcode ♪");
    t.composer = QStringLiteral("C");
    t.discNumber = 0;
    t.discNumberTotal = kHighest;
    t.duration = -0.0;
    t.favoriteAt = QDateTime::fromSecsSinceEpoch(0, Qt::LocalTime);
    t.flagCompilation = 1;
    t.genre = QStringLiteral("");
    t.label = QStringLiteral("L");
    t.lastPlayed = QDateTime::fromSecsSinceEpoch(-1, Qt::LocalTime);
    t.lyrics = QString(3000, u'ä');
    t.movement = QStringLiteral("M");
    t.movementNumber = -1;
    t.movementNumberTotal = kLowest + 1;
    t.performer = QStringLiteral("P");
    t.rating = 255;
    t.trackNumber = 1;
    t.trackNumberTotal = 12;
    t.work = QStringLiteral("W");
    t.year = 2024;
    rows.push_back(t);
  }
  {
    Track t = base(3);  // the same texts again, some present, some not
    t.genre = QStringLiteral("");
    t.lyrics = QString();
    t.duration = 1e-300;
    rows.push_back(t);
  }
  for (const Track& t : rows) {
    c.execute(db::Tracks::info().insertSql(t.toColumns(true)),
              platform::boundValues(t.toColumns(true)));
  }
  EXPECT_EQ(db::Tracks::all(c), rows);
  const std::vector<Track> loaded = catalogue::readTrackRows(c);
  EXPECT_EQ(loaded, rows);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_TRUE(loaded[1].genre.has_value());
  EXPECT_TRUE(loaded[1].albumArtist.has_value());
  EXPECT_FALSE(loaded[0].genre.has_value());
  // Written back whole, nothing changes.
  for (const Track& t : loaded) db::Tracks::replace(c, t);
  EXPECT_EQ(db::Tracks::all(c), rows);
}

// A stored date beyond the range of dates reads as absent, and a row written back stores NULL
// there instead of a wrong number.
TEST(CompactOptional, AnOutOfRangeStoredDateReadsAsAbsentAndIsWrittenBackAsNull) {
  test::TempDir dir;
  platform::Connection c(dir.filePath("catalogue.sqlite"));
  c.executeScript(db::Tracks::createStatement());
  c.execute(
      "INSERT INTO tracks (id, album, artist, format, last_modified, location, path, title, "
      "last_played, favorite_at, created_at) VALUES (1, 'a', 'b', 'flac', 1, 0, '/p', 't', ?, "
      "?, 1)",
      {platform::SqlValue(kHighest), platform::SqlValue(qint64(1) << 60)});
  for (const Track& t : {db::Tracks::all(c).at(0), catalogue::readTrackRows(c).at(0)}) {
    EXPECT_FALSE(t.lastPlayed.has_value());
    EXPECT_FALSE(t.favoriteAt.has_value());
  }
  db::Tracks::replace(c, db::Tracks::all(c).at(0));
  qint64 nulls = -1;
  c.query("SELECT (last_played IS NULL) + (favorite_at IS NULL) FROM tracks", {},
          [&](const platform::Statement& s) { nulls = s.intAt(0); });
  EXPECT_EQ(nulls, 2);
}
