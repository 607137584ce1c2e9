// The catalogue's own reading of the table against the table's row mapping.
#include "tests/app/providers/catalogue_fixture.h"

#include <algorithm>
#include <functional>

#include <sqlite3.h>
#include "db/track_io.h"
#include "providers/catalogue_loader.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

class CatalogueReadTest : public CatalogueProvidersTest {
 protected:
  // `count` rows in one transaction, with repeated and unique texts, nulls and date-times that
  // repeat from row to row or not.
  void insertRows(int count) {
    if (count == 0) return;
    std::vector<TracksCompanion> rows;
    for (int i = 0; i < count; ++i) {
      TracksCompanion c;
      c.album = QStringLiteral("Album %1").arg(i / 12);
      c.albumArtist =
          i % 3 ? platform::ColumnValue<QString>::null() : platform::ColumnValue<QString>("Ärtist");
      c.artist = i % 7 ? QStringLiteral("Artist %1").arg(i / 40) : QString();
      c.title = QStringLiteral("Title %1 ♪").arg(i);
      c.format = i % 2 ? QStringLiteral("flac") : QStringLiteral("mp3");
      c.genre =
          i % 5 ? platform::ColumnValue<QString>("Rock") : platform::ColumnValue<QString>::null();
      c.lastModified = QDateTime::fromSecsSinceEpoch(1'600'000'000 + i * 977, Qt::LocalTime);
      if (i % 4 == 0)
        c.lastPlayed = QDateTime::fromSecsSinceEpoch(1'650'000'000 + (i / 8) * 3600, Qt::LocalTime);
      c.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + (i / 100), Qt::LocalTime);
      c.location = i % 2 ? MediaLocation::external : MediaLocation::internal;
      // Twelve files to a folder; some names beyond ASCII.
      c.path = i % 6 ? QStringLiteral("/music/Album %1/%2.flac").arg(i / 12).arg(i)
                     : QStringLiteral("/music/Album %1/%2 \u266A.flac").arg(i / 12).arg(i);
      c.trackNumber =
          i % 9 ? platform::ColumnValue<qint64>(i % 20) : platform::ColumnValue<qint64>::null();
      c.duration = 60.5 + i;
      rows.push_back(c);
    }
    await(db->run([rows](platform::Connection& c) { db::Tracks::insertAll(c, rows); }));
  }
};

}  // namespace

TEST_F(CatalogueReadTest, ReadsWhatTheRowMappingReads) {
  // Enough rows for the date-times to be made on the helper thread.
  insertRows(4100);
  const auto ours =
      await(db->run([](platform::Connection& c) { return catalogue::readTrackRows(c); }));
  const auto reference = await(db->run([](platform::Connection& c) { return db::Tracks::all(c); }));
  ASSERT_EQ(ours.size(), reference.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i], reference[i]) << ours[i].toString().toStdString() << "\n"
                                     << reference[i].toString().toStdString();
    ASSERT_EQ(ours[i].lastModified.timeSpec(), Qt::LocalTime);
  }
  // Repeated texts share one string.
  EXPECT_EQ(ours[0].format.constData(), ours[2].format.constData());
  EXPECT_EQ(ours[1].genre->constData(), ours[1001].genre->constData());
  // So do the folders of files in one folder.
  EXPECT_TRUE(ours[0].path.sharedFolder().ref().sameAs(ours[11].path.sharedFolder().ref()));
  EXPECT_NE(ours[11].path.folder(), ours[12].path.folder());
}

// A row changed after the load (as a tag edit or a path change puts rows in place) changes
// nothing of the rows that share its texts.
TEST_F(CatalogueReadTest, ChangingASharedTextOfOneRowLeavesTheOthers) {
  insertRows(24);
  auto rows = await(db->run([](platform::Connection& c) { return catalogue::readTrackRows(c); }));
  const std::vector<Track> before = rows;
  ASSERT_TRUE(rows[1].path.sharedFolder().ref().sameAs(rows[2].path.sharedFolder().ref()));
  ASSERT_EQ(rows[1].genre->constData(), rows[2].genre->constData());
  TracksCompanion change;
  change.genre = QStringLiteral("Jazz");
  change.album = QStringLiteral("Other");
  change.path = QStringLiteral("/elsewhere/1.flac");
  rows[1] = rows[1].copyWith(change);
  EXPECT_EQ(*rows[1].genre, QStringLiteral("Jazz"));
  EXPECT_EQ(rows[1].album, QStringLiteral("Other"));
  EXPECT_EQ(rows[1].path, QStringLiteral("/elsewhere/1.flac"));
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(rows[i], before[i]) << i;
  }
  EXPECT_EQ(rows[2].path.text(), QStringLiteral("/music/Album 0/2.flac"));
  EXPECT_EQ(*rows[2].genre, QStringLiteral("Rock"));
}

// A row that names no MediaLocation is logged once and left out of what is read; the other
// rows load (also while the helper thread makes the date-times), and the stored row stays.
TEST_F(CatalogueReadTest, ARowWithAnUnknownLocationIsLeftOut) {
  for (const int count : {3, 4100}) {
    SCOPED_TRACE(count);
    execute("DELETE FROM tracks");
    insertRows(count);
    const qint64 first = this->count("SELECT min(id) FROM tracks");
    const qint64 bad1 = first + 1;
    const qint64 bad2 = first + count - 1;
    execute("UPDATE tracks SET location = 999 WHERE id = ?", {bad1});
    execute("UPDATE tracks SET location = -1 WHERE id = ?", {bad2});
    log->clear();
    const auto rows =
        await(db->run([](platform::Connection& c) { return catalogue::readTrackRows(c); }));
    ASSERT_EQ(rows.size(), size_t(count - 2));
    for (const Track& t : rows) {
      EXPECT_NE(t.id, bad1);
      EXPECT_NE(t.id, bad2);
    }
    const auto reference = await(db->run([](platform::Connection& c) {
      return db::Tracks::select(c, "SELECT * FROM tracks WHERE location IN (0, 1)");
    }));
    EXPECT_EQ(rows, reference);
    ASSERT_EQ(log->errors().size(), 2) << log->errors().join("\n").toStdString();
    EXPECT_TRUE(log->errors()[0].contains(QString::number(bad1)) &&
                log->errors()[0].contains("999"))
        << log->errors()[0].toStdString();
    EXPECT_EQ(this->count(QStringLiteral("SELECT location FROM tracks WHERE id = %1").arg(bad1)),
              999);
  }
  container->invalidate(tracksProvider);
  EXPECT_EQ(catalogue().tracksById.size(), 4098);
}

// Every stored number reads back as it is, the lowest and the highest 64-bit integers too,
// whichever nullable number column holds it: no row is left out for its numbers, in one read
// or in parts.
TEST_F(CatalogueReadTest, RowsHoldingTheEndsOfSixtyFourBitsAreRead) {
  insertRows(9);
  const qint64 first = this->count("SELECT min(id) FROM tracks");
  const std::vector<const char*> columns = {"year", "disc_number", "rating", "track_number"};
  for (size_t i = 0; i < columns.size(); ++i) {
    execute(QStringLiteral("UPDATE tracks SET %1 = ? WHERE id = ?").arg(columns[i]),
            {std::numeric_limits<qint64>::lowest(), first + qint64(i)});
    execute(QStringLiteral("UPDATE tracks SET %1 = ? WHERE id = ?").arg(columns[i]),
            {std::numeric_limits<qint64>::max(), first + 4 + qint64(i)});
  }
  const auto reference = await(db->run([](platform::Connection& c) { return db::Tracks::all(c); }));
  ASSERT_EQ(reference.size(), 9u);
  EXPECT_EQ(*reference[0].year, std::numeric_limits<qint64>::lowest());
  EXPECT_EQ(*reference[7].trackNumber, std::numeric_limits<qint64>::max());
  for (const int parts : {1, 3}) {
    SCOPED_TRACE(parts);
    log->clear();
    const auto rows = await(
        db->run([parts](platform::Connection& c) { return catalogue::readTrackRows(c, parts); }));
    EXPECT_EQ(rows, reference);
    EXPECT_TRUE(log->errors().isEmpty()) << log->errors().join("\n").toStdString();
  }
}

// The comparison with the row before must not take an empty text in the first row for the
// nothing that came before it.
TEST_F(CatalogueReadTest, AnEmptyTextInTheFirstRowIsAText) {
  insertRows(3);
  execute("UPDATE tracks SET genre = '', composer = '', label = NULL");
  const auto rows =
      await(db->run([](platform::Connection& c) { return catalogue::readTrackRows(c); }));
  ASSERT_EQ(rows.size(), 3u);
  for (const Track& t : rows) {
    EXPECT_EQ(t.genre, QString());
    EXPECT_TRUE(t.genre.has_value());
    EXPECT_TRUE(t.composer.has_value());
    EXPECT_FALSE(t.label.has_value());
  }
  EXPECT_EQ(rows, await(db->run([](platform::Connection& c) { return db::Tracks::all(c); })));
}

// A read split into ranges of ids, each on a connection and a thread of its own, reads what the
// table's row mapping reads, in the same order, whatever the ids: none, one, fewer than the
// parts, ranges left empty by gaps, ids far apart or below zero, rows of nulls, rows left out;
// and its parts share their texts.
TEST_F(CatalogueReadTest, AReadInRangesReadsWhatOneReadReads) {
  using Run = std::function<void(const char* sql, std::vector<platform::SqlValue> values)>;
  struct Case {
    const char* name;
    int rows;
    std::vector<int> parts;
    // Changes the rows through `run` (a statement with its values), given the first id.
    std::function<void(const Run& run, qint64 first)> shape;
    int readable;  // rows left to read after the shaping
    int leftOut = 0;
  };
  const Case cases[] = {
      {"no rows", 0, {2, 4}, {}, 0},
      {"one row", 1, {2, 4}, {}, 1},
      {"two rows, more parts than ids", 2, {2, 3, 4, 7}, {}, 2},
      {"rows split unevenly", 7, {2, 3, 4}, {}, 7},
      {"a range left empty by a gap",
       40,
       {2, 4},
       [](const Run& t, qint64 first) {
         t("DELETE FROM tracks WHERE id BETWEEN ? AND ?", {first + 10, first + 29});
       },
       20},
      {"ids far apart and below zero",
       9,
       {2, 3, 4},
       [](const Run& t, qint64 first) {
         t("UPDATE tracks SET id = ? WHERE id = ?", {qint64(1) << 40, first + 3});
         t("UPDATE tracks SET id = ? WHERE id = ?", {qint64(-5), first + 4});
         t("UPDATE tracks SET id = ? WHERE id = ?",
           {std::numeric_limits<qint64>::max(), first + 5});
         t("UPDATE tracks SET id = ? WHERE id = ?",
           {std::numeric_limits<qint64>::lowest() + 1, first + 6});
       },
       9},
      {"rows of nulls at the edges of ranges",
       24,
       {2, 3, 4},
       [](const Run& t, qint64 first) {
         t("UPDATE tracks SET album_artist = NULL, comment = NULL, composer = NULL, "
           "disc_number = NULL, disc_number_total = NULL, duration = NULL, favorite_at = NULL, "
           "flag_compilation = NULL, genre = NULL, label = NULL, last_played = NULL, "
           "lyrics = NULL, movement = NULL, movement_number = NULL, movement_number_total = "
           "NULL, performer = NULL, rating = NULL, track_number = NULL, track_number_total = "
           "NULL, work = NULL, year = NULL WHERE id IN (?, ?, ?, ?)",
           {first, first + 11, first + 12, first + 23});
       },
       24},
      {"unreadable rows in later ranges",
       30,
       {2, 3, 4},
       [](const Run& t, qint64 first) {
         t("UPDATE tracks SET location = 999 WHERE id IN (?, ?)", {first + 20, first + 29});
       },
       28,
       2},
      {"ids without gaps in ranges of every size", 1000, {2, 5, 7, 8, 16}, {}, 1000},
      {"unreadable rows at the first and last places of ranges without gaps",
       40,
       {2, 4, 8},
       [](const Run& t, qint64 first) {
         t("UPDATE tracks SET location = 999 WHERE id IN (?, ?, ?, ?, ?)",
           {first, first + 9, first + 10, first + 20, first + 39});
       },
       35,
       5},
      {"a gap at the start of every range, and unreadable rows beside them",
       64,
       {2, 4, 8},
       [](const Run& t, qint64 first) {
         for (qint64 at = 0; at < 64; at += 8) {
           t("DELETE FROM tracks WHERE id = ?", {first + at});
           t("UPDATE tracks SET location = 999 WHERE id = ?", {first + at + 1});
         }
       },
       48,
       8},
      {"only the first and the last id",
       40,
       {2, 3, 8},
       [](const Run& t, qint64 first) {
         t("DELETE FROM tracks WHERE id > ? AND id < ?", {first, first + 39});
       },
       2},
      {"ids without gaps up to the highest of 64 bits",
       12,
       {2, 3, 4, 8},
       [](const Run& t, qint64 first) {
         // Moved from the top down, so that no id is taken twice on the way.
         for (qint64 i = 11; i >= 0; --i)
           t("UPDATE tracks SET id = ? WHERE id = ?",
             {std::numeric_limits<qint64>::max() - 11 + i, first + i});
       },
       12},
      {"ids without gaps from the lowest of 64 bits",
       12,
       {2, 3, 4, 8},
       [](const Run& t, qint64 first) {
         for (qint64 i = 0; i < 12; ++i)
           t("UPDATE tracks SET id = ? WHERE id = ?",
             {std::numeric_limits<qint64>::lowest() + i, first + i});
       },
       12},
      {"the lowest and the highest id of 64 bits",
       5,
       {2, 3, 4, 8},
       [](const Run& t, qint64 first) {
         t("UPDATE tracks SET id = ? WHERE id = ?", {std::numeric_limits<qint64>::lowest(), first});
         t("UPDATE tracks SET id = ? WHERE id = ?",
           {std::numeric_limits<qint64>::max(), first + 4});
       },
       5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    execute("DELETE FROM tracks");
    insertRows(k.rows);
    const Run run = [this](const char* sql, std::vector<platform::SqlValue> values) {
      execute(QString::fromUtf8(sql), std::move(values));
    };
    if (k.shape) k.shape(run, this->count("SELECT coalesce(min(id), 0) FROM tracks"));
    const auto reference = await(db->run([](platform::Connection& c) {
      return db::Tracks::select(c, "SELECT * FROM tracks WHERE location IN (0, 1) ORDER BY id");
    }));
    ASSERT_EQ(reference.size(), size_t(k.readable));
    for (const int parts : k.parts) {
      SCOPED_TRACE(parts);
      log->clear();
      const auto read = await(
          db->run([parts](platform::Connection& c) { return catalogue::readTrackRows(c, parts); }));
      ASSERT_EQ(read.size(), reference.size());
      for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], reference[i]) << i << ": " << read[i].toString().toStdString();
      EXPECT_EQ(log->errors().size(), k.leftOut) << log->errors().join("\n").toStdString();
      // Equal texts share one string across the parts, as in one read.
      QHash<QString, const QChar*> shared;
      for (const Track& t : read) {
        const QChar*& first = shared[t.format.text()];
        if (!first) first = t.format.constData();
        EXPECT_EQ(t.format.constData(), first) << t.id;
      }
    }
  }
}

// Another program committing to the file while the rows are read in parts (it should not run
// on this catalogue) may have changed rows that some ranges had read already: the read gives the
// rows as they are after the commit, in one statement, and says so. The commit comes while the
// first range is read, before or after the other ranges began.
TEST_F(CatalogueReadTest, ARowChangedByAnotherProgramWhileTheRangesAreReadIsReadAgain) {
  struct Case {
    const char* name;
    bool gaps;  // ids with gaps, so that the ranges are counted before they are read
    // The other program's change, given the first id.
    std::function<QString(qint64 first)> change;
  };
  const Case cases[] = {
      {"a row deleted in a later range", false,
       [](qint64 first) {
         return QStringLiteral("DELETE FROM tracks WHERE id = %1").arg(first + 35);
       }},
      {"a row added after the highest id", false,
       [](qint64) {
         return QStringLiteral(
             "INSERT INTO tracks (album, artist, title, format, last_modified, location, path) "
             "VALUES ('a', 'b', 'new', 'mp3', 0, 1, '/new.mp3')");
       }},
      {"a row changed in the first range", false,
       [](qint64 first) {
         return QStringLiteral("UPDATE tracks SET title = 'changed' WHERE id = %1").arg(first + 1);
       }},
      {"a row deleted where the ids have gaps", true,
       [](qint64 first) {
         return QStringLiteral("DELETE FROM tracks WHERE id = %1").arg(first + 33);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    execute("DELETE FROM tracks");
    insertRows(40);
    const qint64 first = this->count("SELECT min(id) FROM tracks");
    if (k.gaps) execute("DELETE FROM tracks WHERE id = ?", {first + 2});
    const QString file = dir.filePath("catalogue.sqlite");
    const QString change = k.change(first);
    log->clear();
    const auto read = await(db->run([file, change](platform::Connection& c) {
      // The other program, on a connection of its own, commits once the first range's read is
      // under way on the worker's connection.
      struct Other {
        sqlite3* reading;
        platform::Connection connection;
        QString change;
        bool done = false;
      } other{c.handle(), platform::Connection(file), change};
      auto commitDuringTheRead = [](void* self) {
        auto* o = static_cast<Other*>(self);
        for (sqlite3_stmt* s = sqlite3_next_stmt(o->reading, nullptr); s && !o->done;
             s = sqlite3_next_stmt(o->reading, s)) {
          const QByteArray sql = sqlite3_sql(s);
          if (sqlite3_stmt_busy(s) && sql.contains("BETWEEN") && !sql.contains("COUNT")) {
            o->connection.execute(o->change);
            o->done = true;
          }
        }
        return 0;
      };
      sqlite3_progress_handler(c.handle(), 1, commitDuringTheRead, &other);
      auto rows = catalogue::readTrackRows(c, 4);
      sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
      EXPECT_TRUE(other.done);
      return rows;
    }));
    const auto reference =
        await(db->run([](platform::Connection& c) { return db::Tracks::all(c); }));
    ASSERT_EQ(read.size(), reference.size());
    for (size_t i = 0; i < read.size(); ++i)
      ASSERT_EQ(read[i], reference[i]) << i << ": " << read[i].toString().toStdString();
    EXPECT_EQ(log->lines().filter("read again").size(), 1) << log->lines().join("\n").toStdString();
  }
}

// Rows the worker's connection wrote and has not committed yet are in a read made inside that
// transaction, however many parts it asks for: other connections could not see them.
TEST_F(CatalogueReadTest, AReadInsideATransactionSeesItsOwnWrites) {
  insertRows(10);
  const auto read = await(db->transaction([](platform::Connection& c) {
    c.execute("DELETE FROM tracks WHERE id = (SELECT min(id) FROM tracks)");
    c.execute(
        "INSERT INTO tracks (album, artist, title, format, last_modified, location, path) "
        "VALUES ('a', 'b', 'new', 'mp3', 0, 1, '/new.mp3')");
    return catalogue::readTrackRows(c, 4);
  }));
  ASSERT_EQ(read.size(), 10u);
  EXPECT_EQ(read.back().title, QStringLiteral("new"));
  EXPECT_EQ(read, await(db->run([](platform::Connection& c) { return db::Tracks::all(c); })));
}

// A title beyond ASCII takes the room of its characters, not of its UTF-8 bytes, and reads back
// the same.
TEST_F(CatalogueReadTest, ATitleBeyondAsciiTakesTheRoomOfItsCharacters) {
  insertRows(2);
  const QString wide = QStringLiteral("夜に駆ける — 群青 ♪ Ünïcødé");
  execute("UPDATE tracks SET title = ?", {wide});
  for (const int parts : {1, 2}) {
    SCOPED_TRACE(parts);
    const auto rows = await(
        db->run([parts](platform::Connection& c) { return catalogue::readTrackRows(c, parts); }));
    ASSERT_EQ(rows.size(), 2u);
    for (const Track& t : rows) {
      EXPECT_EQ(t.title, wide);
      EXPECT_EQ(t.title.text(), wide);
      EXPECT_EQ(t.title.size(), wide.size());
    }
  }
}

// A catalogue big enough to be grouped in runs of rows at once holds the albums of one pass
// over its rows: keys in order of first occurrence, each album with every one of its rows,
// also where an album's rows lie in several runs.
TEST(CatalogueGrouping, RowsGroupedInRunsMakeTheAlbumsOfOnePass) {
  constexpr int kRows = 120000;
  struct Case {
    const char* name;
    std::function<void(int i, Track& t)> shape;
  };
  const std::vector<Case> cases = {
      {"albums one after another",
       [](int i, Track& t) { t.album = QStringLiteral("Album %1").arg(i / 10); }},
      {"every album in every run",
       [](int i, Track& t) { t.album = QStringLiteral("Album %1").arg(i % 997); }},
      {"titles differing in case only",
       [](int i, Track& t) {
         t.album = (i % 2 ? QStringLiteral("ALBUM %1") : QStringLiteral("album %1")).arg(i % 53);
       }},
      {"a compilation scattered among the rows, each row another artist",
       [](int i, Track& t) {
         t.album = i % 50 == 0 ? QStringLiteral("Hits") : QStringLiteral("Album %1").arg(i / 20);
         if (i % 50 == 0) {
           t.flagCompilation = 1;
           t.artist = QStringLiteral("Artist %1").arg(i);
         }
       }},
      {"album artists and artists mixed",
       [](int i, Track& t) {
         t.album = QStringLiteral("Album %1").arg(i % 301);
         if (i % 3 == 0) t.albumArtist = QStringLiteral("Band %1").arg(i % 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Track> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
      Track& t = rows[size_t(i)];
      t.id = i + 1;
      t.title = QStringLiteral("Song %1").arg(i);
      t.artist = QStringLiteral("Artist %1").arg(i % 13);
      t.trackNumber = i % 17;
      c.shape(i, t);
    }
    // One pass: keys as they first occur, the ids of each key.
    std::vector<AlbumKey> keys;
    QHash<AlbumKey, QList<qint64>> idsOf;
    for (const Track& t : rows) {
      const AlbumKey key = TrackIO::toAlbumKey(t, true);
      if (!idsOf.contains(key)) keys.push_back(key);
      idsOf[key].append(t.id);
    }
    const TracksState state = catalogue::buildCatalogue(rows, true, QString());
    ASSERT_EQ(state.albums.size(), qsizetype(keys.size()));
    EXPECT_EQ(state.tracksById.size(), kRows);
    for (qsizetype a = 0; a < state.albums.size(); ++a) {
      const Album& album = state.albums.at(a);
      ASSERT_EQ(album.key, keys[size_t(a)]) << "album " << a;
      QList<qint64> ids;
      for (const Track& t : album.tracks) ids.append(t.id);
      std::sort(ids.begin(), ids.end());
      ASSERT_EQ(ids, idsOf.value(album.key)) << "album " << a;
    }
  }
}
