// The album page's rules without a view: the rows with their disc and work headings, the
// checkbox selection, the row texts, the figures and the related albums.
#include "features/album_view/album_view_entries.h"

#include <gtest/gtest.h>

#include "tests/app/providers/albums_sample.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Holds just the two values that the heading cases vary. Either may be absent: {1, none} is disc 1
// without a work, and {} leaves both out, which is enough where only the ids matter.
struct T {
  std::optional<qint64> disc;
  std::optional<QString> work;
};

// Ids count up from 1 in the order of the specs, so the track at index i has id i + 1. The
// expected rows ("t1", "t2") and the zero-based anchors below depend on this numbering.
std::vector<Track> tracksOf(const std::vector<T>& specs) {
  std::vector<Track> out;
  qint64 id = 1;
  for (const T& s : specs) {
    Track t;
    t.id = id++;
    t.title = "Track " + QString::number(t.id);
    t.discNumber = s.disc;
    t.work = s.work;
    // The composer is derived from the work, so a test can tell which track a work row took its
    // composer from. A track without a work gets no composer either.
    t.composer = s.work ? std::optional<QString>("Composer of " + *s.work) : std::nullopt;
    out.push_back(t);
  }
  return out;
}

// "W:work" for a work row, "D:n" for a disc row, "t<id>" for a track row.
QStringList shapeOf(const QList<AlbumViewListEntry>& rows) {
  // Flattening the rows to strings lets one comparison check their kind, content and order
  // together. Whatever is neither a work nor a disc row is read as a track row, so a further kind
  // of heading needs its own branch before the last else.
  QStringList out;
  for (const AlbumViewListEntry& e : rows) {
    if (const auto* w = std::get_if<AlbumViewListWorkEntry>(&e.value))
      out << "W:" + w->work;
    else if (const auto* d = std::get_if<AlbumViewListDiskEntry>(&e.value))
      out << "D:" + QString::number(d->discNumber);
    else
      out << "t" + QString::number(e.trackEntry()->track.id);
  }
  return out;
}

}  // namespace

// Each case lists tracks as {disc, work} and the rows expected from them. In {1, s5}, {1, none},
// {2, none} the second track leaves the work but stays on disc 1, so it gets no heading; the third
// changes the disc and gets "D:2".
TEST(AlbumViewListEntry, DiscAndWorkHeadings) {
  const std::optional<QString> none;
  const QString s5 = "Symphony No. 5";
  const QString s7 = "Symphony No. 7";
  struct Case {
    const char* name;
    std::vector<T> tracks;
    QStringList rows;
  };
  const std::vector<Case> cases = {
      {"one disc: no disc rows", {{1, none}, {1, none}}, {"t1", "t2"}},
      {"no disc numbers at all", {{{}, none}, {{}, none}}, {"t1", "t2"}},
      {"discs 1 and 2",
       {{1, none}, {1, none}, {2, none}, {2, none}},
       {"D:1", "t1", "t2", "D:2", "t3", "t4"}},
      {"discs absent then 2: no heading before the first",
       {{{}, none}, {{}, none}, {2, none}},
       {"t1", "t2", "D:2", "t3"}},
      {"a work over two discs: one work row, no disc row",
       {{1, s5}, {1, s5}, {2, s5}, {2, s5}},
       {"W:" + s5, "t1", "t2", "t3", "t4"}},
      {"two works on one disc",
       {{1, s5}, {1, s5}, {1, s7}},
       {"W:" + s5, "t1", "t2", "W:" + s7, "t3"}},
      {"a work again after another opens a new run",
       {{1, s5}, {1, s7}, {1, s5}},
       {"W:" + s5, "t1", "W:" + s7, "t2", "W:" + s5, "t3"}},
      {"a track without a work after a work on the same disc: no heading",
       {{1, s5}, {1, none}, {2, none}},
       {"W:" + s5, "t1", "t2", "D:2", "t3"}},
      {"an empty work is no work", {{1, QString("")}, {2, none}}, {"D:1", "t1", "D:2", "t2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shapeOf(AlbumViewListEntry::build(tracksOf(c.tracks))), c.rows) << c.name;
  }
  // A work row carries the composer of the track that opens it.
  const auto rows = AlbumViewListEntry::build(tracksOf({{1, s5}}));
  // std::get throws if the first row is of another kind, so this also checks that the work row
  // comes before its track.
  EXPECT_EQ(std::get<AlbumViewListWorkEntry>(rows.front().value),
            (AlbumViewListWorkEntry{QString("Composer of " + s5), s5}));
}

// Replays clicks on six tracks with ids 1 to 6 and compares the selected ids and the anchor left
// at the end.
TEST(AlbumViewSelection, ClicksAndShiftRanges) {
  const std::vector<Track> tracks = tracksOf({{}, {}, {}, {}, {}, {}});
  struct Click {
    qint64 id;
    bool shift;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    QSet<qint64> selected;
    // A zero-based index into the tracks, not an id: a click on id 2 leaves anchor 1.
    std::optional<qsizetype> anchor;
  };
  // Traced for the third case: the click on 2 sets anchor 1; Shift on 5 selects indexes 1 to 4,
  // ids 2 to 5, and moves the anchor to 4; Shift on 1 covers indexes 0 to 4, which adds id 1 and
  // leaves anchor 0.
  const std::vector<Case> cases = {
      {"plain click selects and anchors", {{2, false}}, {2}, 1},
      {"second to fifth by a Shift range", {{2, false}, {5, true}}, {2, 3, 4, 5}, 4},
      {"a range back to the first adds and keeps",
       {{2, false}, {5, true}, {1, true}},
       {1, 2, 3, 4, 5},
       0},
      {"deselecting forgets the anchor, so Shift selects one",
       {{2, false}, {2, false}, {4, true}},
       {4},
       3},
      {"Shift without an anchor is a plain click", {{3, true}}, {3}, 2},
      {"a range never deselects", {{2, false}, {4, false}, {2, true}}, {2, 3, 4}, 1},
      {"an id the album lacks changes nothing", {{2, false}, {99, false}}, {2}, 1},
  };
  for (const Case& c : cases) {
    AlbumViewSelection s;
    // Every click works on the result of the one before, so the order within a case matters; each
    // case starts with an empty selection and no anchor.
    for (const Click& k : c.clicks) s = toggledTrackSelection(s, tracks, k.id, k.shift);
    EXPECT_EQ(s.ids, c.selected) << c.name;
    EXPECT_EQ(s.anchorIndex, c.anchor) << c.name;
  }
  // The actions take the selection in album order, or every track.
  const auto ids = [](const std::vector<Track>& ts) {
    QList<qint64> out;
    for (const Track& t : ts) out << t.id;
    return out;
  };
  // The set {5, 2} has no order of its own; the result follows the order of the tracks. An empty
  // set stands for the whole album, hence six ids.
  EXPECT_EQ(ids(tracksForAction(tracks, {5, 2})), (QList<qint64>{2, 5}));
  EXPECT_EQ(ids(tracksForAction(tracks, {})).size(), 6);
}

TEST(AlbumViewTrackTile, TitleAndSubtitle) {
  struct Case {
    const char* name;
    QString title;
    std::optional<QString> work;
    QString shown;
  };
  // The work is cut from the front of the title, then the run of colons, dashes and blanks after
  // it: "Symphony No. 5 - - II. Andante" leaves "II. Andante". A title equal to its work would
  // leave nothing, so it stays whole.
  const std::vector<Case> cases = {
      {"work prefix and separators dropped", "Symphony No. 5: I. Allegro", "Symphony No. 5",
       "I. Allegro"},
      {"dashes and blanks too", "Symphony No. 5 - - II. Andante", "Symphony No. 5", "II. Andante"},
      {"prefix in other letter case kept", "symphony no. 5: I", "Symphony No. 5",
       "symphony no. 5: I"},
      {"title equal to its work shown whole", "Symphony No. 5", "Symphony No. 5", "Symphony No. 5"},
      {"no work", "Plain", std::nullopt, "Plain"},
      {"blank title: the stored path", "  ", std::nullopt, "/music/a.flac"},
  };
  for (const Case& c : cases) {
    Track t;
    t.title = c.title;
    t.work = c.work;
    // Every case has the same path, so it can show up only where the title is blank.
    t.path = "/music/a.flac";
    EXPECT_EQ(trimmedTrackTitle(t), c.shown) << c.name;
  }

  Track t;
  t.artist = "Artist";
  t.composer = QString("Composer");
  EXPECT_EQ(trackSubtitle(t, false, false), std::nullopt);
  EXPECT_EQ(trackSubtitle(t, true, false), QString("Artist"));
  EXPECT_EQ(trackSubtitle(t, true, true), QString("Composer"));
  // The artist is still set here, so the empty result also shows that a blank composer does not
  // fall back to the artist.
  t.composer = QString(" ");
  EXPECT_EQ(trackSubtitle(t, true, true), std::nullopt) << "a blank composer shows nothing";
}

TEST(AlbumViewMetadata, FiguresShownWhereTheyHaveSomethingToSay) {
  const auto track = [](double duration, qint64 bitrate, qint64 plays, const char* format,
                        qint64 size) {
    Track t;
    t.duration = duration;
    t.bitrate = bitrate;
    t.playCount = plays;
    t.format = format;
    t.size = size;
    return t;
  };
  const auto captions = [](const QList<AlbumFigure>& figures) {
    QStringList out;
    for (const AlbumFigure& f : figures) out << f.caption + "=" + f.value;
    return out;
  };
  // The durations add up to 3800.7 seconds, shown as 1:03:20 with the fraction dropped. The sizes
  // add up to 1.5 times 1024 * 1024 bytes, and the plays to 2 + 0.
  EXPECT_EQ(captions(albumFigures(std::vector<Track>{track(200.7, 1411, 2, "flac", 1024 * 1024),
                                                     track(3600, 1411, 0, "mp3", 512 * 1024)})),
            (QStringList{"duration=1:03:20", "bitrate=1,411 kb/s", "plays=2", "format=flac, mp3",
                         "size=1.50MB"}));
  // No bitrate and under a second: neither shown; plays and size always.
  EXPECT_EQ(captions(albumFigures(std::vector<Track>{track(0.4, 0, 0, "m4a", 10)})),
            (QStringList{"plays=0", "format=m4a", "size=10 B"}));
}

TEST(AlbumViewFooter, BlocksOfTheKindsTheAlbumHasSortedByCodeUnit) {
  // Both tracks share album, artist and year, so they form one album whose blocks gather the
  // values of both. The composer "b" comes first in the input, so {"A", "b"} shows the sorting.
  const TracksState s = catalogueOf({{"Kind", "Miles", 1959,
                                      [](Track& t) {
                                        t.genre = "jazz";
                                        t.composer = "b";
                                      }},
                                     {"Kind", "Miles", 1959, [](Track& t) { t.composer = "A"; }}});
  const Album& album = s.albums.at(0);
  const QList<AlbumTagBlock> blocks = albumFooterBlocks(album);
  // Stops the test here on a wrong size, since the blocks are indexed next. The artist gets no
  // block, and the year both tracks share is listed once.
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[0], (AlbumTagBlock{AggregateExtractor::composers, "composer", {"A", "b"}}));
  EXPECT_EQ(blocks[1].caption, "genre");
  EXPECT_EQ(blocks[2], (AlbumTagBlock{AggregateExtractor::years, "year", {"1959"}}));
}

// "Ballads" matches although its artist is in other letter case, and "Duo" through its album
// artist alone. "Kind of Blue" shares no artist and is left out. The order is 1963, 1961, then the
// album without a year.
TEST(RelatedAlbums, SharedArtistsLatestYearFirstWithoutTheAlbumItself) {
  const TracksState s = catalogueOf({
      {"Blue Train", "Coltrane", 1958},
      {"Ballads", "coltrane", 1963},
      {"Untitled", "Coltrane", std::nullopt},
      {"Kind of Blue", "Miles", 1959},
      {"Duo", "Miles", 1961, [](Track& t) { t.albumArtist = "Coltrane"; }},
  });
  // Points into s.albums, so it is good only while s lives unchanged. The album is looked up by
  // title to keep the test free of the order of the albums.
  const Album* blueTrain = nullptr;
  for (const Album& a : s.albums)
    if (a.title == "Blue Train") blueTrain = &a;
  ASSERT_TRUE(blueTrain);
  QStringList titles;
  for (const Album& a : relatedAlbums(s.albums, *blueTrain)) titles << a.title;
  EXPECT_EQ(titles, (QStringList{"Ballads", "Duo", "Untitled"}));
}
