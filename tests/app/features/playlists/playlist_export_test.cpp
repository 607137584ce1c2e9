// Exporting collections as M3U files, and importing them back, on real files in a temporary
// folder.
#include "tests/app/providers/catalogue_fixture.h"

#include <QDir>
#include <QFile>

#include "features/playlists/playlist_export.h"
#include "features/playlists/playlist_views.h"
#include "providers/playlists.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Tracks and playlists built by hand feed the plain functions for list text, file names, row order
// and preview cells, while the PlaylistExportFiles tests write real files and compare their bytes.
// With includeFiles set, writePlaylist() copies the tracks next to the list and the list names
// those copies; otherwise only the list is written. The round trip instead stores its tracks in
// the database, since an import has to find them there.
Track trackAt(qint64 id, const QString& title, const QString& path) {
  Track t;
  t.id = id;
  t.title = title;
  t.path = path;
  t.location = MediaLocation::external;
  return t;
}

PlaylistWithTracks playlistOf(std::vector<Track> tracks, const QString& title = "Mix") {
  Playlist p;
  p.id = 1;
  p.title = title;
  return PlaylistWithTracks::of(p, std::move(tracks));
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads like an empty one, so absence is checked with
  // QFile::exists() instead.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing folders on the way. A failed ASSERT leaves only this function, and the calling
// test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// In an #EXTINF line a comma parts the length from the title, and a line break would end the entry
// early, so titles lose both. "\r\n" counts as one break and gives one blank. A title of nothing
// but commas still gets its line, with nothing after the separator, and a track listed twice is
// written twice.
TEST(PlaylistExportText, TitlesAndPathsOnePairOfLinesPerEntry) {
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    QByteArray expected;
  };
  const Track a = trackAt(1, "Hello, World", "/m/a.flac");
  for (const Case& c : {
           Case{"empty", {}, "#EXTM3U\n"},
           Case{"commas go",
                {a, a},
                "#EXTM3U\n#EXTINF:-1,Hello World\n/m/a.flac\n"
                "#EXTINF:-1,Hello World\n/m/a.flac\n"},
           Case{"only commas", {trackAt(2, ",,,", "/m/b.mp3")}, "#EXTM3U\n#EXTINF:-1,\n/m/b.mp3\n"},
           Case{"line breaks become blanks",
                {trackAt(3, "Two\nLines\r\nand\rmore", "/m/c.mp3")},
                "#EXTM3U\n#EXTINF:-1,Two Lines and more\n/m/c.mp3\n"},
       }) {
    const PlaylistWithTracks p = playlistOf(c.tracks);
    // The paths are handed over beside the playlist, one per track in the same order, so an export
    // with copies can list other names than the stored paths.
    QStringList paths;
    for (const Track& t : p.tracks) paths << t.path;
    EXPECT_EQ(playlist_export::playlistText(p, paths), c.expected) << c.name;
  }
}

TEST(PlaylistExportText, ProposedNamesHoldNoSlash) {
  // A slash would make "AC" a folder, so it becomes an underscore; other signs, such as the colon
  // and question mark below, are kept.
  EXPECT_EQ(playlist_export::proposedFileName("AC/DC"), "AC_DC.m3u");
  EXPECT_EQ(playlist_export::proposedFileName("Road: trip?"), "Road: trip?.m3u");
}

// Names belong to files, not to entries: a keeps "01 Intro.flac" when it comes up again, while b
// and c, other files of the same name, get (2) and (3) before the extension.
TEST(PlaylistExportText, EqualBaseNamesGetTheirOwnExportNames) {
  const Track a = trackAt(1, "A", "/m/A/01 Intro.flac");
  const Track b = trackAt(2, "B", "/m/B/01 Intro.flac");
  const Track c = trackAt(3, "C", "/m/C/01 Intro.flac");
  EXPECT_EQ(
      playlist_export::exportNames(playlistOf({a, b, a, c})),
      (QStringList{"01 Intro.flac", "01 Intro (2).flac", "01 Intro.flac", "01 Intro (3).flac"}));
}

class PlaylistExportFiles : public CatalogueProvidersTest {
 protected:
  // Stores the bytes below the temporary music folder and returns the path to put into a Track.
  QString music(const QString& relative, const QByteArray& bytes) {
    const QString path = dir.filePath("music/" + relative);
    writeBytes(path, bytes);
    return path;
  }
  void write(bool includeFiles, const QString& path, const PlaylistWithTracks& p) {
    // An error raised in the export task comes out of await(), which is what the EXPECT_THROW
    // checks around write() rest on.
    await(playlist_export::writePlaylist(includeFiles, path, p));
  }
};

TEST_F(PlaylistExportFiles, WithFilesCopiesEveryFileOnceUnderItsOwnName) {
  const Track a = trackAt(1, "A", music("A/01 Intro.flac", "aaa"));
  const Track b = trackAt(2, "B", music("B/01 Intro.flac", "bbb"));
  const QString out = dir.filePath("export/Mix.m3u");
  // The export does not create the folder of the list; a missing one makes it fail, as a later
  // test shows.
  QDir().mkpath(dir.filePath("export"));
  write(true, out, playlistOf({a, b, a}));
  // The list names the copies relative to its own folder. The repeated entry points at the one
  // copy of a.
  EXPECT_EQ(readAll(out),
            "#EXTM3U\n#EXTINF:-1,A\n01 Intro.flac\n#EXTINF:-1,B\n01 Intro (2).flac\n"
            "#EXTINF:-1,A\n01 Intro.flac\n");
  EXPECT_EQ(readAll(dir.filePath("export/01 Intro.flac")), "aaa");
  EXPECT_EQ(readAll(dir.filePath("export/01 Intro (2).flac")), "bbb");
  // Exporting again over the earlier copies works and changes nothing.
  write(true, out, playlistOf({a, b, a}));
  EXPECT_EQ(readAll(dir.filePath("export/01 Intro (2).flac")), "bbb");
}

TEST_F(PlaylistExportFiles, AFileIsNeverCopiedOntoItself) {
  // The list goes into the song's own folder, so the copy's target is the source itself. Opening
  // that for writing would empty the song before it was read.
  const Track a = trackAt(1, "A", music("A/song.mp3", "song"));
  const QString out = dir.filePath("music/A/list.m3u");
  write(true, out, playlistOf({a}));
  EXPECT_EQ(readAll(a.path), "song");
  EXPECT_EQ(readAll(out), "#EXTM3U\n#EXTINF:-1,A\nsong.mp3\n");
}

TEST_F(PlaylistExportFiles, AFailedExportLeavesTheOldListAndOtherFilesAlone) {
  const Track a = trackAt(1, "A", music("A/song.mp3", "new"));
  const Track gone = trackAt(2, "Gone", dir.filePath("music/missing.mp3"));
  const QString out = dir.filePath("export/list.m3u");
  writeBytes(out, "old list");
  // The name the copy needs is taken by a file with other content. Unlike the repeated export of
  // the same songs above, this must fail and leave both that file and the old list as they were.
  writeBytes(dir.filePath("export/song.mp3"), "someone else's song");
  EXPECT_THROW(write(true, out, playlistOf({a})), PlaylistExportError);
  EXPECT_EQ(readAll(dir.filePath("export/song.mp3")), "someone else's song");
  EXPECT_EQ(readAll(out), "old list");

  EXPECT_THROW(write(true, dir.filePath("other/list.m3u"), playlistOf({gone})),
               PlaylistExportError);
  EXPECT_FALSE(QFile::exists(dir.filePath("other/list.m3u")));
  // Without copies no song is touched, so what fails here is writing the list into a folder that
  // does not exist.
  EXPECT_THROW(write(false, dir.filePath("no/such/folder/list.m3u"), playlistOf({a})),
               PlaylistExportError);
  // Hidden files are listed too, so a temporary file left behind by a failed export would show up.
  // The entries come sorted by name.
  EXPECT_EQ(QDir(dir.filePath("export")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"list.m3u", "song.mp3"}));
}

// The title with a comma is changed by the export and two tracks share a base name, so neither can
// identify a track exactly; the full paths can. One track is listed twice to show that repeats and
// order survive.
TEST_F(PlaylistExportFiles, AnExportedListImportsBackToTheSameTracks) {
  const qint64 a = insertTrack("A", "X", "Intro", music("A/01 Intro.flac", "a"));
  const qint64 b = insertTrack("B", "Y", "Intro, again", music("B/01 Intro.flac", "b"));
  const qint64 c = insertTrack("C", "Z", "Outro", music("C/02 Outro.mp3", "c"));
  Playlists& notifier = container->notifier(playlistsProvider);
  // The playlists are loaded before the first one is created.
  await(container->readFuture(playlistsProvider));
  const qint64 id = await(notifier.create(
      {*storedTrack(b), *storedTrack(a), *storedTrack(c), *storedTrack(b)}, QString("Intros")));
  // The new id can be known before the provider's value holds the playlist, hence the wait.
  waitUntil([&] { return container->read(playlistsProvider).value()->find(id); });
  // Taken as a copy, because importing below gives the provider a new value.
  const PlaylistWithTracks original = *container->read(playlistsProvider).value()->find(id);
  const QString out = dir.filePath("lists/Intros.m3u8");
  QDir().mkpath(dir.filePath("lists"));
  write(false, out, original);

  const qint64 imported = await(notifier.importPlaylist(out));
  waitUntil([&] { return container->read(playlistsProvider).value()->find(imported); });
  const PlaylistWithTracks back = *container->read(playlistsProvider).value()->find(imported);
  // The list's text holds no title of its own, so this one comes from the file name, Intros.m3u8.
  EXPECT_EQ(back.playlist.title, "Intros");
  QList<qint64> ids;
  for (const Track& t : back.tracks) ids << t.id;
  EXPECT_EQ(ids, (QList<qint64>{b, a, c, b}));
}

// ------------------------------------------------------------------- page helpers

TEST(PlaylistPageOrder, DraggingARowPutsItIntoTheGap) {
  // Gaps are counted before the row is taken out, gap n lying in front of row n and gap 4 after
  // the last. Moving row 0 into gap 3 therefore puts A between C and D: BCAD. A row dropped into
  // the gap before itself stays put, and a row that does not exist, like 9, changes nothing.
  const std::vector<Track> abcd{trackAt(1, "A", "a"), trackAt(2, "B", "b"), trackAt(3, "C", "c"),
                                trackAt(4, "D", "d")};
  struct Case {
    int from, gap;
    QString expected;
  };
  for (const Case& c :
       {Case{0, 3, "BCAD"}, Case{0, 2, "BACD"}, Case{0, 4, "BCDA"}, Case{3, 0, "DABC"},
        Case{2, 2, "ABCD"}, Case{1, 1, "ABCD"}, Case{9, 0, "ABCD"}}) {
    QString order;
    for (const Track& t : playlist_views::reorderedTracks(abcd, c.from, c.gap)) order += t.title;
    EXPECT_EQ(order, c.expected) << c.from << " into " << c.gap;
  }
}

TEST(PlaylistPageOrder, AlbumsReorderTheirTracksAndUnlistedOnesComeFirst) {
  Track a1 = trackAt(1, "a1", "a1"), a2 = trackAt(2, "a2", "a2"), b1 = trackAt(3, "b1", "b1"),
        x = trackAt(4, "x", "x");
  a1.album = a2.album = "A";
  b1.album = "B";
  x.album = "X";
  Album albumA = Album::fromTracks(std::vector<Track>{a1, a2}, true, {});
  Album albumB = Album::fromTracks(std::vector<Track>{b1}, true, {});
  QString order;
  // The albums are given as B, then A. Track x is on neither and comes first; a1 and a2 stand
  // apart in the input but end up together, in their earlier order.
  for (const Track& t : playlist_views::orderedByAlbums({a1, b1, x, a2}, {albumB, albumA}))
    order += t.title + ' ';
  EXPECT_EQ(order, "x b1 a1 a2 ");
}

// Cells take one track per album, in order of first appearance, and start over until there are
// four. Tracks on A, B and A give 1212, as the third adds no album; three albums give 1231, and a
// fifth album is left out.
TEST(PlaylistPreview, FourCellsCycleThroughTheFirstAlbums) {
  auto onAlbum = [](qint64 id, const char* album) {
    Track t = trackAt(id, "t", QString("/m/%1.mp3").arg(id));
    t.album = album;
    t.artist = "Artist";
    return t;
  };
  auto pathsOf = [](const QVariantList& cells) {
    QStringList out;
    // Picks the digit after "/m/", so "/m/4.mp3" gives "4"; this needs ids of a single digit.
    for (const QVariant& c : cells) out << c.toMap().value("path").toString().mid(3, 1);
    return out.join("");
  };
  struct Case {
    std::vector<Track> tracks;
    QString expected;
  };
  for (const Case& c : {
           Case{{}, ""},
           Case{{onAlbum(1, "A"), onAlbum(2, "A")}, "1111"},
           Case{{onAlbum(1, "A"), onAlbum(2, "B"), onAlbum(3, "A")}, "1212"},
           Case{{onAlbum(1, "A"), onAlbum(2, "B"), onAlbum(3, "C")}, "1231"},
           Case{{onAlbum(1, "A"), onAlbum(2, "B"), onAlbum(3, "C"), onAlbum(4, "D"),
                 onAlbum(5, "E")},
                "1234"},
       }) {
    EXPECT_EQ(pathsOf(playlist_views::previewCells(c.tracks, true)), c.expected);
  }
}

}  // namespace
