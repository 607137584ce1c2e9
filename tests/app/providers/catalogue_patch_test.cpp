// A tag edit puts the rows it wrote into the catalogue in memory instead of loading the whole
// table again. Whatever the edit does to the albums (nothing, a changed set, a track moving to
// another album, a new album, an album left empty, a new first track), the catalogue must be
// the one a load of the same rows gives, albums in the same order.
#include "tests/app/providers/catalogue_fixture.h"

#include "src/bridge/api/tag_bridge.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

struct EditCase {
  const char* name;
  TagField field;
  QList<int> rows;  // positions in the fixture's rows
  std::optional<QString> value;
  bool groupByAlbumArtist = true;
};

class CataloguePatchTest : public CatalogueProvidersTest {
 protected:
  static void SetUpTestSuite() {
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
  }

  // Albums interleave in row order, so that first occurrences matter.
  // Each row has a file of its own: a row takes an edit only once its file holds it.
  QList<qint64> insertRows() {
    const auto numbered = [](qint64 n) { return [n](TracksCompanion& c) { c.trackNumber = n; }; };
    const auto various = [](TracksCompanion& c) { c.albumArtist = QString("Various"); };
    const auto file = [this](const char* name) {
      return dir.copyFixture("audio/bare.mp3", QString("music/%1.mp3").arg(name));
    };
    return {
        insertTrack("Blue", "Joni", "All I Want", file("a"), MediaLocation::external, numbered(2)),
        insertTrack("Court", "Joni", "Help Me", file("b"), MediaLocation::external, numbered(1)),
        insertTrack("blue", "Joni", "My Old Man", file("c"), MediaLocation::external, numbered(1)),
        insertTrack("Hits", "X", "One", file("d"), MediaLocation::external, various),
        insertTrack("Court", "Joni", "Free Man", file("e"), MediaLocation::external, numbered(2)),
        insertTrack("Hits", "Y", "Two", file("f"), MediaLocation::external, various),
    };
  }

  // A catalogue read by a new run over the same file.
  TracksState freshLoad() {
    auto freshDb = std::make_shared<Db>(dir.filePath("catalogue.sqlite"));
    platform::ProviderContainer fresh{{platform::overrideWithValue(dbProvider, freshDb)}};
    return await(fresh.readFuture(tracksProvider));
  }
};

TEST_F(CataloguePatchTest, AnEditGivesTheCatalogueALoadOfTheSameRowsGives) {
  const std::vector<EditCase> cases = {
      {"a title: same albums", TagField::title, {0, 2}, QString("Renamed")},
      {"a genre: an album's sets", TagField::genre, {3}, QString("Jazz")},
      {"the album's first spelling", TagField::album, {2}, QString("BLUE")},
      {"a track moves to another album", TagField::album, {2}, QString("Court")},
      {"an album is left empty", TagField::album, {0, 2}, QString("Court")},
      {"a new album takes the first place", TagField::album, {0}, QString("Zebra")},
      {"joining an album written otherwise", TagField::album, {1}, QString("BLUE")},
      {"an album artist splits an album", TagField::albumArtist, {3}, QString("Other")},
      {"a compilation", TagField::flagCompilation, {1, 4}, QString("1")},
      {"no compilation any more", TagField::flagCompilation, {1, 4}, std::nullopt},
      {"an artist behind an album artist", TagField::artist, {5}, QString("Z")},
      {"grouping by artist: albums merge", TagField::artist, {5}, QString("X"), false},
  };
  for (const EditCase& edit : cases) {
    SCOPED_TRACE(edit.name);
    execute("DELETE FROM tracks");
    if (!edit.groupByAlbumArtist) changeSettings([](auto& d) { d.groupByAlbumArtist = 0; });
    restart();
    const QList<qint64> ids = insertRows();
    const TracksState before = catalogue();
    QSet<qint64> edited;
    for (int row : edit.rows) edited.insert(ids[row]);

    await(tracks().applyUpdate(edit.field, edited, edit.value));

    const TracksState after = catalogue();
    EXPECT_EQ(after.tracksById.block(), before.tracksById.block()) << "the table was read again";
    const TracksState loaded = freshLoad();
    EXPECT_EQ(after.albums.keys(), loaded.albums.keys());
    EXPECT_EQ(after.tracksById.keys(), loaded.tracksById.keys());
    EXPECT_TRUE(after == loaded) << after.toString().toStdString() << "\n"
                                 << loaded.toString().toStdString();
    if (!edit.groupByAlbumArtist) changeSettings([](auto& d) { d.groupByAlbumArtist = 1; });
  }
}

// Counting a play between the load and the edit: the count stays in the catalogue.
TEST_F(CataloguePatchTest, APlayCountedBeforeTheEditStays) {
  const QList<qint64> ids = insertRows();
  catalogue();
  await(tracks().incrementPlayCount(ids[1]));
  await(tracks().applyUpdate(TagField::album, {ids[1]}, QString("Elsewhere")));
  const TracksState after = catalogue();
  EXPECT_EQ(after.tracksById.find(ids[1])->playCount, 1);
  EXPECT_EQ(after.tracksById.find(ids[1])->album, "Elsewhere");
  EXPECT_EQ(after.albums.find(AlbumKey{"elsewhere", "joni"})->playCount, 1);
  EXPECT_EQ(after.albums.find(AlbumKey{"court", "joni"})->trackIds(), QList<qint64>{ids[4]});
}

// A load under way may have read the rows before the edit wrote them: the catalogue is then
// loaded once more, so the edit is in it.
TEST_F(CataloguePatchTest, AnEditDuringALoadLoadsAgain) {
  const QList<qint64> ids = insertRows();
  const TracksState before = catalogue();
  container->invalidate(tracksProvider);
  await(tracks().applyUpdate(TagField::title, {ids[0]}, QString("During")));
  waitUntil([&] {
    const auto& v = container->read(tracksProvider);
    return v.hasData() && v.value()->tracksById.find(ids[0])->title == "During";
  });
  EXPECT_NE(catalogue().tracksById.block(), before.tracksById.block());
}

}  // namespace
