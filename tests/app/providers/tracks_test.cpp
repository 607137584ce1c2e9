// The fixture first: the table templates must be declared before other qHash overloads.
#include "tests/app/providers/catalogue_fixture.h"

#include <sqlite3.h>
#include <QDir>

#include "src/bridge/api/tag_bridge.h"
#include "src/bridge/api/tagging.h"
#include "tests/harness/small_tmpfs.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Two tools for the catalogue tests. One lowers SQLite's limit on bound values, so that splitting
// long id lists can be tried with a handful of rows. The other waits for a reload that goes on
// after the command itself has returned.
class CatalogueCommandsTest : public CatalogueProvidersTest {
 protected:
  // Lets SQLite take at most `n` bound values per statement on the catalogue's connection.
  void limitVariables(int n) {
    // The limit belongs to the connection and stays in force for the statements prepared on it
    // later. It is awaited so that it holds before the next command runs.
    await(db->run([n](platform::Connection& c) {
      sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, n);
    }));
  }
  // Waits for the reload that a command started without waiting for it.
  TracksState reloaded(const TracksState& before) {
    // Ends at the first loaded state whose track map is not the same as the one in `before`, so
    // `before` must be read ahead of the command. Errors and states without data are waited
    // through.
    waitUntil([&] {
      const auto& v = container->read(tracksProvider);
      return v.hasData() && !v.value()->tracksById.isSameAs(before.tracksById);
    });
    return catalogue();
  }
};

// The ids come in the map's own order, so comparing them with a list checks the order as well as
// the content.
QList<qint64> idsOf(const TrackMap& m) {
  return m.keys();
}

}  // namespace

TEST_F(CatalogueCommandsTest, AnEmptyTableGivesTwoEmptyMaps) {
  const TracksState s = catalogue();
  EXPECT_TRUE(s.albums.isEmpty());
  EXPECT_TRUE(s.tracksById.isEmpty());
}

// Keys are folded to lower case, so "Blue" and "BLUE" become one album. Inside it the track
// numbers decide the order: c (1) stands before a (2) although a was inserted first, and the title
// shown is c's "BLUE".
TEST_F(CatalogueCommandsTest, LoadsEveryRowAndGroupsThemIntoAlbums) {
  const qint64 a = insertTrack("Blue", "Joni Mitchell", "All I Want", {}, MediaLocation::external,
                               [](auto& c) { c.trackNumber = 2; });
  const qint64 b = insertTrack("Court", "Joni Mitchell", "Help Me");
  const qint64 c = insertTrack("BLUE", "joni mitchell", "My Old Man", {}, MediaLocation::external,
                               [](auto& c) { c.trackNumber = 1; });
  const TracksState s = catalogue();
  EXPECT_EQ(idsOf(s.tracksById), (QList<qint64>{a, b, c}));
  ASSERT_EQ(s.albums.size(), 2);
  const Album& blue = s.albums.at(0);
  EXPECT_EQ(blue.key, (AlbumKey{"blue", "joni mitchell"}));
  EXPECT_EQ(blue.trackIds(), (QList<qint64>{c, a}));
  EXPECT_EQ(blue.title, "BLUE");
}

// Grouping decides the album's key and splitting decides its list of artists. Here the key comes
// from the album artist "Various", while the artist text "A; B" gives the two names.
TEST_F(CatalogueCommandsTest, ReloadsOnlyWhenGroupingOrSplitCharactersChange) {
  insertTrack("Hits", "A; B", "One", {}, MediaLocation::external,
              [](auto& c) { c.albumArtist = QString("Various"); });
  TracksState first = catalogue();
  EXPECT_EQ(first.albums.at(0).key.artist, "various");
  EXPECT_EQ(first.albums.at(0).artists.values(), (QStringList{"A", "B"}));

  changeSettings([](auto& d) { d.theme = QString("dark"); });  // unrelated
  changeSettings(
      [](auto& d) { d.splitTagsCharacters = QString(""); });  // blank: still the default set
  // Gives a reload that was started after all the time to arrive; without this the comparison
  // below could pass too early.
  drainEvents();
  EXPECT_TRUE(catalogue().tracksById.isSameAs(first.tracksById));

  // Without grouping by album artist the key falls back to the artist text. That text is
  // lower-cased but not split, hence "a; b".
  changeSettings([](auto& d) { d.groupByAlbumArtist = 0; });
  TracksState regrouped = reloaded(first);
  EXPECT_EQ(regrouped.albums.at(0).key.artist, "a; b");

  changeSettings([](auto& d) { d.splitTags = 0; });
  // Waits against `regrouped`, not `first`: the catalogue already differs from `first`, so that
  // wait would end at once with the old split still in place.
  TracksState unsplit = reloaded(regrouped);
  EXPECT_EQ(unsplit.albums.at(0).artists.values(), QStringList{"A; B"});
}

// Split characters with a stray backslash or bracket used to make the load fail at every
// start; they now split at exactly the characters typed.
TEST_F(CatalogueCommandsTest, AnySplitCharactersLoad) {
  // The C++ literal holds a single backslash, and the split set below is the two characters ] and
  // \. Cutting at both gives three names.
  insertTrack("X", "Alpha]Beta\\Gamma", "t");
  changeSettings([](auto& d) { d.splitTagsCharacters = QString("]\\"); });
  const TracksState s = catalogue();
  EXPECT_EQ(s.albums.at(0).artists.values(), (QStringList{"Alpha", "Beta", "Gamma"}));
  EXPECT_FALSE(container->read(tracksProvider).hasError());
}

// The row, the track in memory and the album's total all go up by one, while the track map keeps
// the block it was loaded with.
TEST_F(CatalogueCommandsTest, CountingAPlayPatchesTheTrackAndItsAlbumWithoutAReload) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const qint64 b = insertTrack("Album", "Artist", "Two");
  const TracksState before = catalogue();
  // One second of slack, so that a play time cut to whole seconds still does not come out earlier
  // than the start.
  const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
  await(tracks().incrementPlayCount(b));

  const TracksState after = catalogue();
  EXPECT_EQ(after.tracksById.block(), before.tracksById.block());  // no reload
  const Track& counted = *after.tracksById.find(b);
  EXPECT_EQ(counted.playCount, 1);
  ASSERT_TRUE(counted.lastPlayed);
  EXPECT_GE(*counted.lastPlayed, started);
  const Album& album = after.albums.at(0);
  EXPECT_EQ(album.playCount, 1);
  EXPECT_TRUE(album.lastPlayed);
  EXPECT_EQ(album.tracks[1].playCount, 0);  // the album's own list keeps the loaded rows
  EXPECT_EQ(after.tracksById.find(a)->playCount, 0);

  const Track stored = *storedTrack(b);
  EXPECT_EQ(stored.playCount, 1);
  // Compared in whole seconds, so a fraction lost on the way to the table does not count as a
  // difference.
  EXPECT_EQ(stored.lastPlayed->toSecsSinceEpoch(), counted.lastPlayed->toSecsSinceEpoch());

  // A second play counts on from the patched track in memory, 1 to 2, and not again from the 0
  // that was loaded.
  await(tracks().incrementPlayCount(b));
  EXPECT_EQ(catalogue().tracksById.find(b)->playCount, 2);
  EXPECT_EQ(catalogue().albums.at(0).playCount, 2);
  EXPECT_EQ(storedTrack(b)->playCount, 2);
}

// The table holds one row, so a + 100 matches none. Both maps must stay the very same ones, not
// equal copies, and no row may gain a play.
TEST_F(CatalogueCommandsTest, CountingAPlayOfAnUnknownTrackChangesNothing) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const TracksState before = catalogue();
  await(tracks().incrementPlayCount(a + 100));
  EXPECT_TRUE(catalogue().tracksById.isSameAs(before.tracksById));
  EXPECT_TRUE(catalogue().albums.isSameAs(before.albums));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tracks WHERE play_count > 0"), 0);
}

// Counting a play and rating used to write the whole in-memory row back, undoing changes that
// reached the row after the load (a tag edit, a scan). Only the changed columns are written.
TEST_F(CatalogueCommandsTest, PlaysAndRatingsKeepChangesMadeToTheRowAfterTheLoad) {
  const qint64 a = insertTrack("Album", "Artist", "Old Title");
  // Loads the catalogue before the row is changed, so that memory holds the old title and no plays
  // while the table moves on.
  catalogue();
  execute("UPDATE tracks SET title = 'Edited', genre = 'Jazz', play_count = 10 WHERE id = ?", {a});

  await(tracks().incrementPlayCount(a));
  Track stored = *storedTrack(a);
  EXPECT_EQ(stored.title, "Edited");
  EXPECT_EQ(stored.genre, QString("Jazz"));
  // 10 in the table plus 1 gives 11: the count is raised from the stored value. Writing back the
  // loaded 0 plus 1 would have left 1 here.
  EXPECT_EQ(stored.playCount, 11);
  // The catalogue in memory is patched from the loaded track, as counting a play always is.
  EXPECT_EQ(catalogue().tracksById.find(a)->playCount, 1);

  execute("UPDATE tracks SET title = 'Edited again' WHERE id = ?", {a});
  const TracksState before = catalogue();
  await(tracks().setRating({a}, 4));
  stored = *storedTrack(a);
  EXPECT_EQ(stored.title, "Edited again");
  EXPECT_EQ(stored.playCount, 11);
  EXPECT_EQ(stored.rating, 204);
  // Rating brings the stored row into memory, so the title changed directly in the table shows up
  // along with the rating. After a counted play, memory still went by the loaded track.
  const TracksState after = reloaded(before);
  EXPECT_EQ(after.tracksById.find(a)->title, "Edited again");
  EXPECT_EQ(after.tracksById.find(a)->rating, 204);
}

// Stars are first held to 0 to 5 and then multiplied by 51: 3 gives 153, 7 becomes 5 and gives
// 255, -2 becomes 0. No stars is stored as null, which is not the same as a rating of 0.
TEST_F(CatalogueCommandsTest, RatingStoresFiftyOneTimesClampedStars) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  catalogue();
  const std::vector<std::pair<std::optional<int>, std::optional<qint64>>> cases = {
      {std::nullopt, std::nullopt}, {0, 0}, {3, 153}, {5, 255}, {7, 255}, {-2, 0}};
  for (const auto& [stars, stored] : cases) {
    await(tracks().setRating({a}, stars));
    // The -99 only labels the case without stars in a failure message.
    EXPECT_EQ(storedTrack(a)->rating, stored) << (stars ? *stars : -99);
  }
}

// The only id given has no row. The track that does exist must stay unrated, and both maps must
// stay the same ones.
TEST_F(CatalogueCommandsTest, RatingIdsThatAreGoneChangesNothing) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const TracksState before = catalogue();
  await(tracks().setRating({a + 50}, 5));
  EXPECT_FALSE(storedTrack(a)->rating);
  EXPECT_TRUE(catalogue().tracksById.isSameAs(before.tracksById));
  EXPECT_TRUE(catalogue().albums.isSameAs(before.albums));
}

// Two tracks of one album are rated together. Their album must be made again, and the album left
// out must come through equal in value and in its old place among the keys.
TEST_F(CatalogueCommandsTest, RatingPatchesTheRowsAndTheirAlbumsWithoutAReload) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const qint64 b = insertTrack("Album", "Artist", "Two");
  const qint64 c = insertTrack("Other", "Artist", "Three");
  const TracksState before = catalogue();
  // Held as a copy of the album from before the rating, to compare it by value afterwards.
  const Album other = *before.albums.find(AlbumKey{"other", "artist"});
  await(tracks().setRating({a, b}, 4));

  const TracksState after = catalogue();
  EXPECT_EQ(after.tracksById.block(), before.tracksById.block());  // no reload
  EXPECT_EQ(after.albums.block(), before.albums.block());
  EXPECT_EQ(after.tracksById.find(a)->rating, 204);
  EXPECT_EQ(after.tracksById.find(b)->rating, 204);
  EXPECT_FALSE(after.tracksById.find(c)->rating);
  const Album& rated = *after.albums.find(AlbumKey{"album", "artist"});
  // The earlier state shares its block with the new one and still shows the album unrated: a patch
  // must not reach into states that were read before it.
  EXPECT_FALSE(before.albums.find(AlbumKey{"album", "artist"})->rating);
  // Both tracks hold 4 * 51 = 204, so the album's rating is 204.0.
  EXPECT_EQ(rated.rating, 204.0);
  EXPECT_EQ(rated.tracks[0].rating, 204);  // made again from the rows as stored
  EXPECT_EQ(*after.albums.find(AlbumKey{"other", "artist"}), other);
  EXPECT_EQ(after.albums.keys(), before.albums.keys());
}

// Changing a path through a tag edit leaves the stored path alone, which here is the one the
// fixture made from album and title. The reload is still expected, and the test waits for it at
// the end.
TEST_F(CatalogueCommandsTest, PathEditsWriteNothingAndStillReload) {
  const qint64 a = insertTrack("Album", "Artist", "One");
  const TracksState before = catalogue();
  await(tracks().applyUpdate(TagField::path, {a}, QString("/elsewhere.mp3")));
  EXPECT_EQ(storedTrack(a)->path, "/music/Album/One.mp3");
  reloaded(before);
}

// For tests that read and write tags in real audio files, which need the tag bridge running.
class CatalogueTagWriteTest : public CatalogueCommandsTest {
 protected:
  // Runs once ahead of the suite's first test. The bridge is one instance for the whole process,
  // so another suite may have started it already, and the check keeps it from being started twice.
  static void SetUpTestSuite() {
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }
};

// Covers both kinds of location: the internal track is stored with a path relative to the
// documents folder, the external one with its full path. Both files are read back to prove that
// the edit reached them.
TEST_F(CatalogueTagWriteTest, EditsGoToTheFilesThenToTheRows) {
  const QString flac = dir.copyFixture("audio/tagged.flac", "docs/Music/a.flac");
  const QString mp3 = dir.copyFixture("audio/tagged_v24.mp3", "ext/b.mp3");
  const qint64 a = insertTrack("Album", "Artist", "One", "Music/a.flac", MediaLocation::internal,
                               [](auto& c) { c.year = 1990; });
  const qint64 b = insertTrack("Album", "Artist", "Two", mp3);
  const TracksState before = catalogue();

  await(tracks().applyUpdate(TagField::title, {a, b}, QString("Renamed")));
  EXPECT_EQ(storedTrack(a)->title, "Renamed");
  EXPECT_EQ(storedTrack(b)->title, "Renamed");
  EXPECT_EQ(await(readTag(flac))->tag.title, QString("Renamed"));
  EXPECT_EQ(await(readTag(mp3))->tag.title, QString("Renamed"));
  const TracksState after = reloaded(before);
  EXPECT_EQ(after.tracksById.find(a)->title, "Renamed");

  // No value: the text column stays, the files get the empty text.
  await(tracks().applyUpdate(TagField::title, {a}, std::nullopt));
  EXPECT_EQ(storedTrack(a)->title, "Renamed");
  // A title that is absent and one that is empty both pass.
  EXPECT_EQ(await(readTag(flac))->tag.title.value_or(QString()), QString());

  // A number that does not parse is refused: the stored number and the file stay.
  EXPECT_THROW(await(tracks().applyUpdate(TagField::year, {a}, QString("IV"))),
               std::invalid_argument);
  EXPECT_EQ(storedTrack(a)->year, 1990);
}

// A file that cannot be written keeps its old tag and its old row, in the table and in the
// catalogue in memory; the others take the edit, and the outcome names the failed files.
TEST_F(CatalogueTagWriteTest, AFileLeftAsItWasKeepsItsRow) {
  // Two files that take the edit, one that is no audio and one that was never created. A partial
  // failure comes back in the outcome and is not thrown, unlike a value that is refused.
  const QString flac = dir.copyFixture("audio/tagged.flac", "m/a.flac");
  const QString mp3 = dir.copyFixture("audio/tagged_v24.mp3", "m/b.mp3");
  const QString text = dir.writeFile("m/c.mp3", "not audio");
  const QString missing = dir.filePath("m/gone.m4a");
  const qint64 a = insertTrack("Album", "Artist", "A", flac);
  const qint64 b = insertTrack("Album", "Artist", "B", mp3);
  const qint64 c = insertTrack("Album", "Artist", "C", text);
  const qint64 d = insertTrack("Album", "Artist", "D", missing);
  catalogue();

  const WriteOutcome outcome =
      await(tracks().applyUpdate(TagField::title, {a, b, c, d}, QString("New")));

  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_TRUE(outcome.failed(text));
  EXPECT_TRUE(outcome.failed(missing));
  for (const auto& failure : outcome.failures) EXPECT_FALSE(failure.reason.isEmpty());
  const TracksState after = catalogue();
  // The first two tracks show the new title. The other two keep the title they were inserted with,
  // in the table and in memory.
  for (const auto& [id, title] : {std::pair{a, "New"}, {b, "New"}, {c, "C"}, {d, "D"}}) {
    EXPECT_EQ(storedTrack(id)->title, title) << id;
    EXPECT_EQ(after.tracksById.find(id)->title, title) << id;
  }
  EXPECT_EQ(await(readTag(flac))->tag.title, QString("New"));
  QFile left(text);
  ASSERT_TRUE(left.open(QIODevice::ReadOnly));
  EXPECT_EQ(left.readAll(), "not audio");
}

// A full disk in the middle of an edit: each file holds the old or the new value, and each
// row holds what its file holds.
TEST_F(CatalogueTagWriteTest, OnAFullDiskEachRowEqualsItsFile) {
  // Needs a file system of its own, 256 KiB in size, so that it can really be filled. Where none
  // can be mounted the test is skipped, not failed.
  const SmallTmpfs small(dir.mkdir("small"), 256 * 1024);
  if (!small.mounted()) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << small.why().toStdString()
                 << "): the full disk is not tried";
  }
  QSet<qint64> ids;
  QHash<qint64, QString> paths;
  QHash<qint64, std::optional<QString>> fileBefore;
  for (int i = 0; i < 12; ++i) {
    // Even numbers take the FLAC file and odd ones the MP3, six of each, so both formats meet the
    // full disk.
    const char* fixture = i % 2 ? "tagged_v24.mp3" : "tagged.flac";
    const QString path = QString("%1/%2-%3").arg(small.path()).arg(i).arg(fixture);
    QFile::copy(fixturePath(QString("audio/") + fixture), path);
    const qint64 id =
        insertTrack("Album", "Artist", QString("T%1").arg(i), path, MediaLocation::external,
                    [](auto& row) { row.comment = QString("old"); });
    ids.insert(id);
    paths.insert(id, path);
    // The file's own comment is remembered apart from the row's "old". The two may differ, so
    // after a failed write each is checked against its own earlier value.
    fileBefore.insert(id, await(readTag(path))->tag.comment);
  }
  catalogue();
  // Twelve files are to take 12,000 characters each, 144,000 in all, with only 49,152 bytes left
  // free, so some of the writes should fail.
  small.fillLeaving(48 * 1024);
  const QString comment(12000, QChar('n'));

  const WriteOutcome outcome = await(tracks().applyUpdate(TagField::comment, ids, comment));

  // The outcome converts to false when a file failed. Without this check the loop below could pass
  // on successes alone and show nothing about a full disk.
  EXPECT_FALSE(outcome) << "the disk never filled up";
  const TracksState after = catalogue();
  for (qint64 id : ids) {
    SCOPED_TRACE(paths.value(id).toStdString());
    const std::optional<QString> inFile = await(readTag(paths.value(id)))->tag.comment;
    const bool failed = outcome.failed(paths.value(id));
    const QString expected = failed ? QString("old") : comment;
    EXPECT_EQ(inFile, failed ? fileBefore.value(id) : std::optional<QString>(comment));
    EXPECT_EQ(storedTrack(id)->comment, expected);
    EXPECT_EQ(after.tracksById.find(id)->comment, expected);
  }
}

// A value the files cannot take (a negative movement number, a track number beyond 32 bits)
// is refused before anything is written: the row, the file and the catalogue in memory agree.
TEST_F(CatalogueTagWriteTest, ARefusedValueChangesNeitherTheRowNorTheFile) {
  const QString mp3 = dir.copyFixture("audio/tagged_v24.mp3", "ext/b.mp3");
  const qint64 b = insertTrack("Album", "Artist", "Two", mp3, MediaLocation::external, [](auto& c) {
    c.movementNumber = 2;
    c.trackNumber = 7;
  });
  // Keeps the whole file as bytes, so that any change to it is noticed, not only one to the edited
  // tag.
  const QByteArray fileBefore = [&] {
    QFile f(mp3);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const TracksState before = catalogue();
  const std::optional<Track> rowBefore = storedTrack(b);

  // "-1" does parse as a number but is negative. 4294967296 is 2 to the power of 32, one more than
  // the largest unsigned 32-bit value.
  for (const auto& [field, text] : {std::pair{TagField::movementNumber, "-1"},
                                    std::pair{TagField::trackNumber, "4294967296"}}) {
    SCOPED_TRACE(text);
    // Caught by hand because the message is checked too: it must contain the refused text.
    // ADD_FAILURE lets the checks after it run, where FAIL would leave the test.
    try {
      await(tracks().applyUpdate(field, {b}, QString(text)));
      ADD_FAILURE() << "the value was taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(QString(error.what()).contains(text)) << error.what();
    }
    EXPECT_EQ(storedTrack(b), rowBefore);
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print the bytes of both files.
    EXPECT_TRUE(f.readAll() == fileBefore);
    EXPECT_EQ(catalogue().tracksById.find(b)->movementNumber, 2);
  }
  EXPECT_EQ(catalogue().tracksById.block(), before.tracksById.block());
}

// Sets the limit to 4 after the rows are in, so only the commands under test run with it. Nine ids
// need at least three statements, and so do eleven.
TEST_F(CatalogueTagWriteTest, IdListsLongerThanSQLitesVariableLimitAreSplit) {
  QList<qint64> ids;
  for (int i = 0; i < 11; ++i) {
    const QString file = dir.copyFixture("audio/bare.mp3", QString("music/T%1.mp3").arg(i));
    ids << insertTrack("Album", "Artist", QString("T%1").arg(i), file);
  }
  limitVariables(4);
  const QList<qint64> rated = ids.mid(0, 9);
  await(tracks().setRating(rated, 2));
  // Two stars are stored as 2 * 51 = 102. All nine rows must have it, including those in the last,
  // shorter part.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tracks WHERE rating = 102"), 9);

  await(
      tracks().applyUpdate(TagField::genre, QSet<qint64>(ids.begin(), ids.end()), QString("Folk")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM tracks WHERE genre = 'Folk'"), 11);

  // Ten of the eleven ids go, again more than one statement can bind, so exactly one row is left.
  await(tracks().deleteTracks(ids.mid(0, 10)));  // the files are gone already: deleted
  EXPECT_EQ(count("SELECT COUNT(*) FROM tracks"), 1);
}

TEST_F(CatalogueCommandsTest, DeletingTracksDeletesTheirFilesThenTheirRows) {
  const QString internalFile = dir.writeFile("docs/Music/in.mp3", "x");
  const QString externalFile = dir.writeFile("ext/out.mp3", "x");
  const qint64 a = insertTrack("Album", "Artist", "In", "Music/in.mp3", MediaLocation::internal);
  const qint64 b = insertTrack("Album", "Artist", "Out", externalFile);
  const qint64 c = insertTrack("Album", "Artist", "Kept");
  execute("INSERT INTO playlists (title) VALUES ('P')");
  // Playlist 1 is the one just inserted, the first in its table. Its entry for track a must
  // disappear with the track, which the count of 0 checks after the deletion.
  execute("INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) VALUES (1, ?, 0)", {a});
  const TracksState before = catalogue();

  await(tracks().deleteTracks({a, b}));
  EXPECT_FALSE(QFile::exists(internalFile));
  EXPECT_FALSE(QFile::exists(externalFile));
  EXPECT_FALSE(storedTrack(a));
  EXPECT_FALSE(storedTrack(b));
  EXPECT_TRUE(storedTrack(c));
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 0);
  EXPECT_EQ(idsOf(reloaded(before).tracksById), QList<qint64>{c});
}

// Deleting used to stop at a file that was already gone, and a file that could not be deleted
// left the rows of the files already deleted. A missing file now counts as deleted; at a file
// that cannot be deleted the rows of the deleted files still go, then the failure is reported.
TEST_F(CatalogueCommandsTest, AFileThatCannotBeDeletedStopsButTheDeletedFilesLoseTheirRows) {
  const QString first = dir.writeFile("ext/first.mp3", "x");
  const qint64 a = insertTrack("Album", "Artist", "First", first);
  const qint64 gone = insertTrack("Album", "Artist", "Gone", dir.filePath("ext/never-there.mp3"));
  // A folder with something in it cannot be removed the way a file is, whatever rights the user
  // running the test has. That makes the failure dependable.
  const QString folder = dir.mkdir("ext/folder.mp3");
  dir.writeFile("ext/folder.mp3/inside", "x");
  const qint64 blocked = insertTrack("Album", "Artist", "Blocked", folder);
  const QString last = dir.writeFile("ext/last.mp3", "x");
  const qint64 after = insertTrack("Album", "Artist", "After", last);
  const TracksState before = catalogue();

  try {
    // The order of the ids is what is tested: the first file is deleted, the second counts as
    // deleted, the third stops the command and the fourth is never reached.
    await(tracks().deleteTracks({a, gone, blocked, after}));
    FAIL() << "the directory was deleted";
  } catch (const TrackFileDeleteError& e) {
    EXPECT_EQ(e.path(), folder);
  }
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_TRUE(QFile::exists(last));  // nothing after the failure is deleted
  EXPECT_FALSE(storedTrack(a));
  EXPECT_FALSE(storedTrack(gone));
  EXPECT_TRUE(storedTrack(blocked));
  EXPECT_TRUE(storedTrack(after));
  // The command threw, yet the catalogue reloads and drops the two rows that went.
  EXPECT_EQ(idsOf(reloaded(before).tracksById), (QList<qint64>{blocked, after}));
}

// With the failure at the very first file no row has to go, so neither the table nor the catalogue
// in memory may change.
TEST_F(CatalogueCommandsTest, AFailureAtTheFirstFileChangesNothing) {
  const QString folder = dir.mkdir("ext/folder.mp3");
  dir.writeFile("ext/folder.mp3/inside", "x");
  const qint64 blocked = insertTrack("Album", "Artist", "Blocked", folder);
  const TracksState before = catalogue();
  EXPECT_THROW(await(tracks().deleteTracks({blocked})), TrackFileDeleteError);
  EXPECT_TRUE(storedTrack(blocked));
  // Lets a reload that was started by mistake arrive before the maps are compared.
  drainEvents();
  EXPECT_TRUE(catalogue().tracksById.isSameAs(before.tracksById));
}

// Renaming the table away makes the load's query fail. Putting it back is followed by an explicit
// invalidation, which makes the provider load again and leave its error behind.
TEST_F(CatalogueCommandsTest, AFailedLoadIsAnErrorUntilTheNextInvalidation) {
  insertTrack("Album", "Artist", "One");
  execute("ALTER TABLE tracks RENAME TO tracks_away");
  EXPECT_ANY_THROW(catalogue());
  EXPECT_TRUE(container->read(tracksProvider).hasError());
  execute("ALTER TABLE tracks_away RENAME TO tracks");
  container->invalidate(tracksProvider);
  EXPECT_EQ(catalogue().tracksById.size(), 1);
}
