// The catalogue's own reading of the table against the table's row mapping.
#include "tests/app/providers/catalogue_fixture.h"

#include "providers/catalogue_loader.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

class CatalogueReadTest : public CatalogueProvidersTest {
 protected:
  // `count` rows in one transaction, with repeated and unique texts, nulls and date-times that
  // repeat from row to row or not.
  void insertRows(int count) {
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

// A stored number that the catalogue in memory cannot hold (the lowest 64-bit integer, which
// no tag produces) leaves its row out with the reason logged, whichever nullable number
// column holds it; the stored row stays.
TEST_F(CatalogueReadTest, ARowHoldingTheLowestIntegerIsLeftOut) {
  insertRows(5);
  const qint64 first = this->count("SELECT min(id) FROM tracks");
  const std::vector<const char*> columns = {"year", "disc_number", "rating", "track_number"};
  for (size_t i = 0; i < columns.size(); ++i) {
    execute(QStringLiteral("UPDATE tracks SET %1 = ? WHERE id = ?").arg(columns[i]),
            {std::numeric_limits<qint64>::lowest(), first + qint64(i)});
  }
  log->clear();
  const auto rows =
      await(db->run([](platform::Connection& c) { return catalogue::readTrackRows(c); }));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, first + 4);
  ASSERT_EQ(log->errors().size(), 4) << log->errors().join("\n").toStdString();
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_TRUE(log->errors()[qsizetype(i)].contains(QString::number(first + qint64(i))) &&
                log->errors()[qsizetype(i)].contains(QLatin1String(columns[i])))
        << log->errors()[qsizetype(i)].toStdString();
  }
  EXPECT_EQ(this->count(QStringLiteral("SELECT year FROM tracks WHERE id = %1").arg(first)),
            std::numeric_limits<qint64>::lowest());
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
