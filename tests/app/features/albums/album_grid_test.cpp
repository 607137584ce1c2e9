/*
 * Checks the logic behind the album grid and the list of works without any view. Small catalogues
 * from catalogueOf are sorted and cut into rows of tiles, window sizes are turned into column
 * counts and tile widths, and works are filtered and resolved to the tracks of one performance.
 * Rows are compared as short strings, so that an expected layout reads as one list.
 */
#include "features/albums/album_grid_model.h"

#include <gtest/gtest.h>

#include "features/albums/aggregate_list_model.h"
#include "tests/app/providers/albums_sample.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// "Y<year>" per header, "<first>+<count>" per row of tiles.
QStringList shape(const QList<AlbumGridRow>& rows) {
  QStringList out;
  for (const AlbumGridRow& r : rows)
    out << (r.header ? "Y" + QString::number(r.year) : QString::number(r.first) + "+" + QString::number(r.count));
  return out;
}

// Sorts as the grid expects its input, a missing year counting as 0. The sort is stable, so albums
// of the same year keep their catalogue order.
QList<Album> albumsOf(const TracksState& s, SortMode order) {
  QList<Album> out;
  AlbumsFilter f;
  f.sortOrder = order;
  for (const Album& a : s.albums) out << a;
  std::stable_sort(out.begin(), out.end(), [order](const Album& a, const Album& b) {
    return order == SortMode::asc ? a.year.value_or(0) < b.year.value_or(0) : a.year.value_or(0) > b.year.value_or(0);
  });
  return out;
}

}  // namespace

TEST(AlbumGridRows, GroupsByYearWithAlbumsWithoutYearAsZero) {
  const TracksState s = catalogueOf({{"A", "x", 2001}, {"B", "x", 2001}, {"C", "x", 2001}, {"D", "x", std::nullopt},
                                     {"E", "x", 1999}});
  const struct {
    bool grouped;
    SortMode order;
    int columns;
    QStringList expected;
  } cases[] = {
      {true, SortMode::desc, 2, {"Y2001", "0+2", "2+1", "Y1999", "3+1", "Y0", "4+1"}},
      {true, SortMode::asc, 2, {"Y0", "0+1", "Y1999", "1+1", "Y2001", "2+2", "4+1"}},
      {false, SortMode::desc, 3, {"0+3", "3+2"}},
      {false, SortMode::desc, 0, {"0+1", "1+1", "2+1", "3+1", "4+1"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shape(albumGridRows(AlbumList::of(albumsOf(s, c.order)), c.grouped, c.order, c.columns)), c.expected)
        << c.grouped << int(c.order) << c.columns;
  EXPECT_TRUE(albumGridRows({}, true, SortMode::desc, 3).isEmpty());
}

TEST(AlbumGridLayout, TileWidthsFollowTheWindowAndGridSize) {
  const struct {
    double window;
    std::optional<qint64> size;
    double maxTile;
  } cases[] = {
      {1500, 6, 322}, {1700, 6, 274}, {800, std::nullopt, 226}, {1300, std::nullopt, 250}, {800, 0, 178},
  };
  // For the 1500 window 1468 is available: four columns would give (1468 - 48) / 4 = 355, above
  // 322, so five are needed, each 280.8 wide.
  for (const auto& c : cases) {
    const double available = c.window - 32;
    const AlbumGridLayout l = albumGridLayout(c.window, available, c.size);
    EXPECT_LE(l.tileWidth, c.maxTile) << c.window;
    // The fewest columns whose tiles fit: one column less would make them too wide.
    EXPECT_GT((available - (l.columns - 2) * 16) / (l.columns - 1), c.maxTile) << c.window;
    EXPECT_EQ(l.rowSpacing, 16);
  }
  // In a narrow window the size of 6 still gives two columns. Only the space between rows drops to
  // 8; the gap between columns stays 16, hence (468 - 16) / 2 = 226.
  const AlbumGridLayout narrow = albumGridLayout(500, 468, 6);
  EXPECT_EQ(narrow.columns, 2);
  EXPECT_EQ(narrow.rowSpacing, 8);
  EXPECT_EQ(narrow.tileWidth, (468 - 16) / 2.0);
}

TEST(AlbumGridSort, CurrentFieldFlipsOtherFieldsStartDescending) {
  using F = MusicSortField;
  EXPECT_EQ(nextSortOrder(F::year, SortMode::desc, F::year), SortMode::asc);
  EXPECT_EQ(nextSortOrder(F::year, SortMode::asc, F::year), SortMode::desc);
  EXPECT_EQ(nextSortOrder(F::year, SortMode::asc, F::album), SortMode::desc);
  EXPECT_EQ(nextSortOrder(F::year, SortMode::desc, F::album), SortMode::desc);
}

TEST(WorksList, FilterNarrowsFromTheSecondLetterOnTitlesOnly) {
  const QList<ClassicalWork> works{{"Mozart", "Requiem"}, {"Bach", "Goldberg Variations"}, {"Verdi", "Aida"}};
  // A single letter is ignored, so "r" keeps all three works. "RE" matches "Requiem" whatever the
  // case, and "ba" finds nothing because Bach is a composer, not a title.
  const struct {
    QString filter;
    int count;
  } cases[] = {{"", 3}, {"r", 3}, {"RE", 1}, {"ba", 0}, {"aid", 1}};
  for (const auto& c : cases) EXPECT_EQ(filterWorks(works, c.filter).size(), c.count) << c.filter.toStdString();
}

TEST(WorksList, APerformanceIsOneAlbumArtistsTracksInDiscAndTrackOrder) {
  const auto requiem = [](std::optional<QString> albumArtist, qint64 disc, qint64 number) {
    return [=](Track& t) {
      t.composer = "Mozart";
      t.work = "Requiem";
      t.albumArtist = albumArtist;
      t.discNumber = disc;
      t.trackNumber = number;
    };
  };
  // The ids expected below follow the order of this list, starting at 1. Tracks are listed out of
  // playing order on purpose, and Verdi's work shares the title to show that the composer must
  // match too.
  const TracksState s = catalogueOf({
      {"R1", "Karajan", 1, requiem(std::nullopt, 1, 2)},
      {"R2", "Böhm", 1, requiem(QString("Böhm"), 1, 1)},
      {"R1", "Karajan", 1, requiem(std::nullopt, 1, 1)},
      {"R1", "Karajan", 1, requiem(std::nullopt, 2, 1)},
      {"V", "Other", 1, [](Track& t) { t.composer = "Verdi"; t.work = "Requiem"; }},
  });
  const auto ids = [](const std::vector<Track>& tracks) {
    QList<qint64> out;
    for (const Track& t : tracks) out << t.id;
    return out;
  };
  // Index 0 selects the tracks without an album artist, sorted by disc and then number: 3 is (1,
  // 1), 1 is (1, 2) and 4 is (2, 1).
  EXPECT_EQ(ids(performanceOf(s.tracksById, {"Mozart", "Requiem"}, 0)), (QList<qint64>{3, 1, 4}));
  EXPECT_EQ(ids(performanceOf(s.tracksById, {"Mozart", "Requiem"}, 1)), QList<qint64>{2});
  EXPECT_TRUE(performanceOf(s.tracksById, {"Bach", "Requiem"}, 0).empty());
}
