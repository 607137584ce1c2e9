// The fixture first: the table templates must be declared before other qHash overloads.
#include "tests/app/providers/catalogue_fixture.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "db/tables/playlists_tracks_table.h"
#include "providers/playlists.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Tests drive the commands through playlists() and check two sides: the loaded...() helpers read
// what the provider publishes, the stored...() helpers query the database. A command is done when
// its write is done, so the stored side is current at once and the loaded side may lag behind.
class PlaylistsTest : public CatalogueProvidersTest {
 protected:
  Playlists& playlists() { return container->notifier(playlistsProvider); }
  // Can return the collections from before a command. After a write, use loadedWhen() or
  // loadedWithCount().
  PlaylistsMap loaded() { return await(container->readFuture(playlistsProvider)); }

  // Waits until the collections are loaded again with `done` holding: commands do not wait for
  // the reload they start.
  PlaylistsMap loadedWhen(const std::function<bool(const PlaylistsMap&)>& done) {
    // There may be no value while a load is under way, hence hasData() first. The predicate is
    // tried on older maps as well, so it has to check find() before using a collection that may
    // not be in the map yet.
    waitUntil([&] {
      const auto& v = container->read(playlistsProvider);
      return v.hasData() && done(*v.value());
    });
    return *container->read(playlistsProvider).value();
  }
  // Only the number is compared. A rename or a change of tracks needs its own predicate with
  // loadedWhen().
  PlaylistsMap loadedWithCount(qsizetype n) {
    return loadedWhen([n](const PlaylistsMap& m) { return m.size() == n; });
  }

  // The track must still be stored, so copies needed after a deletion have to be taken before it.
  Track track(qint64 id) { return *storedTrack(id); }
  // Keeps order and repeats, since a collection may hold a track more than once.
  std::vector<Track> tracksOf(std::initializer_list<qint64> ids) {
    std::vector<Track> out;
    for (qint64 id : ids) out.push_back(track(id));
    return out;
  }
  static QList<qint64> idsIn(const PlaylistWithTracks& p) {
    QList<qint64> ids;
    for (const Track& t : p.tracks) ids << t.id;
    return ids;
  }
  // The stored memberships of a collection in order, read behind the provider's back.
  QList<qint64> storedIds(qint64 playlistId) {
    return await(db->run([playlistId](platform::Connection& c) {
      QList<qint64> ids;
      c.query("SELECT track_id FROM playlists_tracks WHERE playlist_id = ? ORDER BY sort_order",
              std::vector<platform::SqlValue>{playlistId},
              [&](const platform::Statement& s) { ids << s.intAt(0); });
      return ids;
    }));
  }
  // Gives nullopt once the collection is deleted.
  std::optional<Playlist> storedPlaylist(qint64 id) {
    return await(db->run([id](platform::Connection& c) {
      return db::Playlists::selectFirst(c, "SELECT * FROM playlists WHERE id = ?", {id});
    }));
  }
  // Returns the new id as soon as the rows are written, possibly before the collection is in the
  // loaded map.
  qint64 createNamed(const QString& name, std::initializer_list<qint64> ids = {}) {
    return await(playlists().create(tracksOf(ids), name));
  }

  // The eight-byte PNG signature with 32 bytes of filler. It cannot be decoded as a picture, but
  // setArt() accepts it. The length is given explicitly so that it does not depend on the
  // literal's terminator.
  static QByteArray png() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, 'p'); }
};

TEST_F(PlaylistsTest, UnnamedCollectionsCountTheLoadedOnes) {
  EXPECT_EQ(loaded().size(), 0);
  const qint64 first = await(playlists().create({}));
  EXPECT_EQ(loadedWithCount(1).find(first)->playlist.title, "Collection 1");
  createNamed("b");
  createNamed("c");
  // The number in the title comes from the loaded map, so the map must have caught up: three
  // loaded collections give "Collection 4". Without the wait an older count could be used.
  loadedWithCount(3);
  const qint64 fourth = await(playlists().create({}));
  const PlaylistsMap m = loadedWithCount(4);
  EXPECT_EQ(m.find(fourth)->playlist.title, "Collection 4");
  EXPECT_TRUE(m.find(fourth)->tracks.empty());

  // Titles repeat after a deletion: Collection 1 goes, three remain, the next is Collection 4.
  await(playlists().deletePlaylist(first));
  // Left are b, c and the existing "Collection 4". Three loaded again make the next number 4, so
  // two collections now share a title and only the id tells them apart.
  loadedWithCount(3);
  const qint64 again = await(playlists().create({}));
  EXPECT_EQ(loadedWithCount(4).find(again)->playlist.title, "Collection 4");
}

TEST_F(PlaylistsTest, ANewCollectionTakesTheColumnDefaults) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 id = createNamed("Mix", {t1});
  const Playlist p = loadedWithCount(1).find(id)->playlist;
  EXPECT_EQ(p.mode, PlaylistMode::trackList);
  EXPECT_EQ(p.playCount, 0);
  EXPECT_FALSE(p.lastPlayed);
  EXPECT_FALSE(p.image);
  // Both times are equal on a new collection, which is how it can be told from one whose update
  // time moved later.
  EXPECT_EQ(p.createdAt, p.updatedAt);
}

TEST_F(PlaylistsTest, LoadsByTitleWithoutCaseAndTracksBySortOrder) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 t2 = insertTrack("A", "X", "Two");
  const qint64 t3 = insertTrack("B", "Y", "Three");
  const qint64 beta = createNamed("beta");
  const qint64 alpha = createNamed("Alpha", {t1});
  const qint64 gamma = createNamed("gamma");
  // Sort orders need not start at 0 nor be consecutive; a track may stand twice.
  execute("DELETE FROM playlists_tracks");
  // Sorted by their orders 2, 5, 7 and 9, these rows read t3, t1, t3, t2, which differs from both
  // the insertion order and the id order.
  for (auto [track, order] :
       std::initializer_list<std::pair<qint64, qint64>>{{t1, 5}, {t3, 2}, {t2, 9}, {t3, 7}}) {
    execute("INSERT INTO playlists_tracks (playlist_id, track_id, sort_order) VALUES (?, ?, ?)",
            {beta, track, order});
  }
  // The rows were changed by plain SQL, which the provider does not notice by itself.
  container->invalidate(playlistsProvider);
  // Waiting for three collections alone would not do, as the loads started by createNamed() can
  // already show three with the old tracks.
  const PlaylistsMap m = loadedWhen(
      [&](const PlaylistsMap& m) { return m.size() == 3 && m.find(beta)->tracks.size() == 4; });
  // The map keeps the order of the titles. By id, beta would come first because it was created
  // first.
  EXPECT_EQ(m.keys(), (QList<qint64>{alpha, beta, gamma}));
  const PlaylistWithTracks& b = *m.find(beta);
  EXPECT_EQ(idsIn(b), (QList<qint64>{t3, t1, t3, t2}));
  // The set holds t3 once although the list has it twice.
  EXPECT_EQ(b.trackIds, (QSet<qint64>{t1, t2, t3}));
  EXPECT_EQ(b.tracks[1].title, "One");
  EXPECT_TRUE(m.find(alpha)->tracks.empty());
  EXPECT_TRUE(m.find(gamma)->tracks.empty());
}

TEST_F(PlaylistsTest, EveryCatalogueChangeReloadsTheCollections) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 id = createNamed("Mix", {t1});
  loadedWithCount(1);
  execute("UPDATE tracks SET title = 'Renamed' WHERE id = ?", {t1});
  // Only the tracks are invalidated. The collections must follow because they are built from the
  // catalogue.
  container->invalidate(tracksProvider);
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks[0].title == "Renamed"; });
  // A deleted track leaves every collection with it.
  execute("DELETE FROM tracks WHERE id = ?", {t1});
  container->invalidate(tracksProvider);
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->tracks.empty(); });
  // The test deletes nothing from playlists_tracks itself, so an empty result shows that the
  // membership went with the track and was not just left out when loading.
  EXPECT_TRUE(storedIds(id).isEmpty());
}

TEST_F(PlaylistsTest, AddingPutsTracksAtTheEndOfListsAndInFrontOfAlbums) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 t2 = insertTrack("A", "X", "Two");
  const qint64 t3 = insertTrack("B", "Y", "Three");
  struct Case {
    PlaylistMode mode;
    QList<qint64> expected;
  };
  for (const Case& c :
       {Case{PlaylistMode::trackList, {t1, t2, t3}}, Case{PlaylistMode::albums, {t3, t1, t2}}}) {
    SCOPED_TRACE(toString(c.mode).toStdString());
    const qint64 id = createNamed("Mix", {t1, t2});
    // Written by SQL with no invalidation after it, so the loaded map may still say trackList.
    // addTracks() has to place t3 by the stored mode.
    execute("UPDATE playlists SET mode = ? WHERE id = ?", {qint64(c.mode), id});
    await(playlists().addTracks(id, tracksOf({t3})));
    EXPECT_EQ(storedIds(id), c.expected);
    // Both rounds create a collection named "Mix", so the result is looked up by id and not by
    // title or count.
    const PlaylistsMap m = loadedWhen(
        [&](const PlaylistsMap& m) { return m.find(id) && m.find(id)->tracks.size() == 3; });
    EXPECT_EQ(idsIn(*m.find(id)), c.expected);
  }
}

TEST_F(PlaylistsTest, RemovingTakesEveryPositionOfTheTrack) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 t2 = insertTrack("A", "X", "Two");
  const qint64 id = createNamed("Mix", {t1, t2, t1});
  // One t1 in the argument takes out both of its positions: t1, t2, t1 leaves t2.
  await(playlists().removeTracks(id, tracksOf({t1})));
  EXPECT_EQ(storedIds(id), (QList<qint64>{t2}));
  EXPECT_EQ(idsIn(*loadedWhen([&](const PlaylistsMap& m) {
                     return m.find(id) && m.find(id)->tracks.size() == 1;
                   }).find(id)),
            (QList<qint64>{t2}));
}

TEST_F(PlaylistsTest, CommandsOnAMissingCollectionWriteNothing) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 id = createNamed("Gone");
  await(playlists().deletePlaylist(id));
  // Each command must finish without throwing although its collection is gone, and the two that
  // insert tracks must not leave memberships without a collection.
  await(playlists().setTracks(id, tracksOf({t1})));
  await(playlists().addTracks(id, tracksOf({t1})));
  await(playlists().removeTracks(id, tracksOf({t1})));
  await(playlists().updateTitle(id, "x"));
  await(playlists().setArt(id, png()));
  // The toggle comes after this wait so that it runs when the loaded map no longer has the
  // collection either.
  loadedWithCount(0);
  await(playlists().toggleMode(id));
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists_tracks"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists"), 0);
}

TEST_F(PlaylistsTest, SettingTracksReplacesTheOrderAndAFailedInsertKeepsTheOld) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 t2 = insertTrack("A", "X", "Two");
  const qint64 id = createNamed("Mix", {t1, t2});
  // Replaces the list as a whole, and t2 may stand in it twice.
  await(playlists().setTracks(id, tracksOf({t2, t1, t2})));
  EXPECT_EQ(storedIds(id), (QList<qint64>{t2, t1, t2}));

  // A track deleted meanwhile fails the foreign key: the transaction rolls back whole.
  Track gone = track(t1);
  execute("DELETE FROM tracks WHERE id = ?", {t1});
  // t2 is inserted before the deleted track fails, so by then the old list is already replaced in
  // part and all of it has to be undone.
  EXPECT_ANY_THROW(await(playlists().setTracks(id, {track(t2), gone})));
  // The old list was t2, t1, t2, and deleting the track itself took t1 out. Two t2 are therefore
  // the untouched old list. A single t2 would mean that the first insert had stayed.
  EXPECT_EQ(storedIds(id), (QList<qint64>{t2, t2}));
}

TEST_F(PlaylistsTest, TogglingTheModeWritesOnlyTheMode) {
  const qint64 t1 = insertTrack("A", "X", "One");
  const qint64 id = createNamed("Mix", {t1});
  await(playlists().setArt(id, png()));
  // Waits for the picture to be loaded, so that the comparison below covers the image as well.
  const PlaylistWithTracks before = *loadedWhen([&](const PlaylistsMap& m) {
                                       return m.find(id) && m.find(id)->playlist.image;
                                     }).find(id);
  await(playlists().toggleMode(id));
  Playlist stored = *storedPlaylist(id);
  EXPECT_EQ(stored.mode, PlaylistMode::albums);
  // With the mode set back, the whole record must equal the one from before, so a change to
  // another field would fail here.
  EXPECT_EQ(stored.copyWith({.mode = PlaylistMode::trackList}), before.playlist);

  // A rename stored after the last load survives the switch back.
  execute("UPDATE playlists SET title = 'Renamed' WHERE id = ?", {id});
  // The loaded title may still be "Mix". Writing the whole loaded record back, not just the mode,
  // would undo the rename.
  await(playlists().toggleMode(id));
  stored = *storedPlaylist(id);
  EXPECT_EQ(stored.mode, PlaylistMode::trackList);
  EXPECT_EQ(stored.title, "Renamed");
  EXPECT_EQ(stored.image, before.playlist.image);
  EXPECT_EQ(stored.createdAt, before.playlist.createdAt);
  EXPECT_EQ(stored.updatedAt, before.playlist.updatedAt);
  EXPECT_EQ(storedIds(id), (QList<qint64>{t1}));
}

TEST_F(PlaylistsTest, RenamingKeepsTheUpdateTimeAndAcceptsAnEmptyTitle) {
  const qint64 id = createNamed("Mix");
  // A fixed time long past, so that a command which touched the column would give a clearly
  // different value. The column counts seconds.
  execute("UPDATE playlists SET updated_at = 1000 WHERE id = ?", {id});
  // QString() is a null string. It has to be stored as an empty title, and Qt compares the two as
  // equal.
  for (const QString& title : {QString("New name"), QString()}) {
    await(playlists().updateTitle(id, title));
    const Playlist p = *storedPlaylist(id);
    EXPECT_EQ(p.title, title);
    EXPECT_EQ(p.updatedAt.toSecsSinceEpoch(), 1000);
  }
}

TEST_F(PlaylistsTest, TitlesTypedKeyByKeyAreAllWrittenButReloadedFewTimes) {
  const qint64 id = createNamed("");
  loadedWithCount(1);
  int loads = 0;
  // Counts results only, so the loading states in between do not add to the number.
  auto sub = container->listen(playlistsProvider, [&](const auto&, const auto& next) {
    if (next.hasData()) ++loads;
  });
  QString typed;
  for (QChar key : QStringLiteral("Road trip!")) {
    typed += key;
    // Each of the ten keys is awaited and checked in the database, so a title may not be skipped
    // or delayed to save reloads.
    await(playlists().updateTitle(id, typed));
    EXPECT_EQ(storedPlaylist(id)->title, typed);
  }
  // The last title has to be loaded before counting, or the limit below could hold merely because
  // the reloads were still to come.
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->playlist.title == typed; });
  EXPECT_LT(loads, 10);
}

TEST_F(PlaylistsTest, PicturesMustBeJpegOrPngImagesOfAtMost20MB) {
  const qint64 id = createNamed("Mix");
  const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(16, 'j');
  for (const QByteArray& image : {png(), jpeg}) {
    await(playlists().setArt(id, image));
    EXPECT_EQ(storedPlaylist(id)->image, image);
  }
  // No value removes the picture. An empty byte array is something else and is refused below.
  await(playlists().setArt(id, std::nullopt));
  EXPECT_FALSE(storedPlaylist(id)->image);

  await(playlists().setArt(id, png()));
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The last case begins with a valid PNG signature and exceeds the limit by the 40 bytes of
  // png(), so its size is the only reason to refuse it.
  for (const Case& c : {Case{"text", QByteArray("not a picture")}, Case{"empty", QByteArray()},
                        Case{"gif", QByteArray("GIF89a....")},
                        Case{"too large", png() + QByteArray(Playlists::kMaxImageBytes, 0)}}) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(await(playlists().setArt(id, c.bytes)), PlaylistImageError);
    // A refused picture leaves the stored one in place.
    EXPECT_EQ(storedPlaylist(id)->image, png());
  }
}

TEST_F(PlaylistsTest, TheFileChangeInvalidationReloadsTheCollections) {
  const qint64 id = createNamed("Mix");
  loadedWithCount(1);
  execute("UPDATE playlists SET title = 'Behind' WHERE id = ?", {id});
  container->invalidate(playlistsProvider);
  loadedWhen([&](const PlaylistsMap& m) { return m.find(id)->playlist.title == "Behind"; });
}

// ------------------------------------------------------------------------------- M3U

TEST(M3uParsing, BaseNamesWithoutExtension) {
  struct Case {
    QString path, expected;
  };
  // Only the last extension goes, so "x.tar.gz" gives "x.tar". A leading dot starts no extension,
  // and a slash at the end is ignored. A backslash does not separate folders, so a Windows path is
  // kept whole apart from its extension.
  for (const Case& c :
       {Case{"My Mix.m3u8", "My Mix"}, Case{"/a/b/01 Song.flac", "01 Song"}, Case{"a/b/", "b"},
        Case{".hidden", ".hidden"}, Case{"x.tar.gz", "x.tar"},
        Case{"C:\\m\\song.mp3", "C:\\m\\song"}, Case{"noext", "noext"}, Case{"", ""}}) {
    EXPECT_EQ(playlists::baseNameWithoutExtension(c.path), c.expected) << c.path.toStdString();
  }
}

TEST(M3uParsing, EntriesAtEveryLineEnd) {
  struct Case {
    const char* name;
    QString text;
    QStringList entries;
  };
  // Blank lines are dropped and a CR LF leaves no CR in the entry. A line is a comment only if #
  // is its very first character, so " #not a comment" stays an entry, and spaces around a name are
  // kept because they may belong to it.
  for (const Case& c : {
           Case{"LF", "#EXTM3U\n#EXTINF:-1,One\n/a/1.mp3\n\n/a/2.mp3\n", {"/a/1.mp3", "/a/2.mp3"}},
           Case{"CR LF", "#EXTM3U\r\n/a/1.mp3\r\n\r\n/a/2.mp3", {"/a/1.mp3", "/a/2.mp3"}},
           Case{"CR", "/a/1.mp3\r/a/2.mp3\r\r", {"/a/1.mp3", "/a/2.mp3"}},
           Case{"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
           Case{
               "untrimmed", " #not a comment\n  song.mp3  \n", {" #not a comment", "  song.mp3  "}},
           Case{"only comments", "#EXTM3U\n#EXTINF:-1,x\n", {}},
       }) {
    EXPECT_EQ(playlists::parseM3U(c.text), c.entries) << c.name;
  }
}

TEST(M3uParsing, InvalidUtf8IsRefused) {
  // The byte 0xff occurs nowhere in valid UTF-8. The text is refused as a whole, not read with
  // replacement characters.
  EXPECT_THROW(playlists::decodeUtf8(QByteArray("ok \xff\xfe bad")), PlaylistImportError);
  // The three bytes of the byte order mark are dropped. Kept, they would stand before the # and
  // turn the header line into an entry.
  EXPECT_EQ(playlists::decodeUtf8(QByteArray("\xef\xbb\xbf#EXTM3U")), "#EXTM3U");
  EXPECT_EQ(playlists::decodeUtf8(QByteArray("Bj\xc3\xb6rk")), QString::fromUtf8("Björk"));
}

class PlaylistImportTest : public PlaylistsTest {
 protected:
  // Creates the folders on the way as well. The file is flushed and closed when f goes out of
  // scope, before a test can import it.
  QString writeFile(const QString& relative, const QByteArray& bytes) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The count is taken before the import, which then has to add exactly one. A collection still on
  // its way into the map would upset it, so tests import with nothing else pending.
  PlaylistWithTracks imported(const QString& path) {
    loaded();
    const qsizetype before = loaded().size();
    const qint64 id = await(playlists().importPlaylist(path));
    return *loadedWithCount(before + 1).find(id);
  }
};

TEST_F(PlaylistImportTest, AnExtendedFileGivesTheMatchedTracksNamedAfterTheFile) {
  const qint64 song = insertTrack("A", "X", "Song", "/Volumes/Disk/other/01 Song.mp3");
  // The first entry is no known path but has the base name "01 Song", and .flac against .mp3 does
  // not matter. The missing file is skipped. The entry " #01 Song" keeps its space and # and
  // matches nothing. The last one matches by name again, so the song comes twice.
  const QString path = writeFile("lists/My Mix.m3u8",
                                 "#EXTM3U\n#EXTINF:-1,Song\nMusic/Artist/01 Song.flac\n\n"
                                 "/nowhere/Missing.mp3\n #01 Song\n01 Song.mp3\n");
  const PlaylistWithTracks p = imported(path);
  EXPECT_EQ(p.playlist.title, "My Mix");
  EXPECT_EQ(idsIn(p), (QList<qint64>{song, song}));
}

TEST_F(PlaylistImportTest, OwnPathsWinOverBaseNamesAndRelativeOnesStartAtTheFilesFolder) {
  const QString root = dir.filePath("music");
  const qint64 a = insertTrack("A", "X", "Intro", root + "/A/01 Intro.flac");
  const qint64 b = insertTrack("B", "Y", "Intro", root + "/B/01 Intro.flac");
  const qint64 c = insertTrack("C", "Z", "Intro", "/elsewhere/C/01 Intro.flac");
  // All three tracks share one base name, so a and b can only be found by path. The first entry is
  // resolved against music/, the second is absolute, and the third reaches a once its ".." and "."
  // are worked out.
  const QString path = writeFile("music/Intros.m3u", "A/01 Intro.flac\r\n" +
                                                         (root + "/B/01 Intro.flac\r\n").toUtf8() +
                                                         "../music/A/./01 Intro.flac\r\n"
                                                         "/other/machine/01 Intro.flac\r\n");
  // The unmatched path falls back to the base name, the last track of that name winning.
  EXPECT_EQ(idsIn(imported(path)), (QList<qint64>{a, b, a, c}));
}

// What cannot be read as a list fails with a message and creates nothing; a FIFO that no one
// writes to fails at once instead of waiting for a writer.
TEST_F(PlaylistImportTest, FilesThatAreNoReadableListCreateNothing) {
  insertTrack("A", "X", "Song", "/m/Song.mp3");
  const QString fifo = dir.filePath("pipe.m3u");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = writeFile("huge.m3u", "/m/Song.mp3\n");
  // One byte above the limit, with the resize back to the exact limit at the end as its
  // counterpart.
  ASSERT_TRUE(QFile::resize(huge, Playlists::kMaxImportBytes + 1));  // sparse: costs no disk
  const QString folder = dir.mkdir("folder.m3u");
  const struct {
    const char* name;
    QString path;
    const char* message;
  } cases[] = {
      {"not UTF-8", writeFile("bad.m3u", "/m/Song.mp3\n\xc3\x28\n"), "not UTF-8"},
      {"missing", dir.filePath("missing.m3u"), "No such file"},
      {"a FIFO", fifo, "is not a regular file"},
      {"a folder", folder, "is not a regular file"},
      {"over 50 MB", huge, "is larger than 50 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The time limit turns an import that waits on the pipe into a failure after five seconds,
      // where it would otherwise hang the run.
      await(playlists().importPlaylist(c.path), std::chrono::seconds(5));
      ADD_FAILURE() << "imported";
    } catch (const PlaylistImportError& e) {
      // Only part of the message is compared, enough to show that each file was refused for its
      // own reason.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Counted before the last import, which does create a collection.
  EXPECT_EQ(count("SELECT COUNT(*) FROM playlists"), 0);
  // A list of exactly the limit is read.
  ASSERT_TRUE(QFile::resize(huge, Playlists::kMaxImportBytes));
  // Growing the file filled it with zero bytes, which are valid UTF-8, so size alone decides. The
  // longer limit leaves time to read the whole file.
  EXPECT_NO_THROW(await(playlists().importPlaylist(huge), std::chrono::seconds(20)));
}

TEST_F(PlaylistImportTest, NoMatchStillCreatesAnEmptyCollection) {
  insertTrack("A", "X", "Song", "/m/Song.mp3");
  const PlaylistWithTracks p = imported(writeFile("Nothing.m3u", "#EXTM3U\n/x/Other.mp3\n"));
  EXPECT_EQ(p.playlist.title, "Nothing");
  // A collection without tracks is a valid result, unlike a file that cannot be read, which
  // creates nothing.
  EXPECT_TRUE(p.tracks.empty());
}

}  // namespace
