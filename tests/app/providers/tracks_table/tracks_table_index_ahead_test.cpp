// The tracks table's index begins on a load's tracks while they are still being grouped into
// albums, but nobody sees it before the catalogue is loaded: every index the provider holds is
// an index of the catalogue that is the value at that moment, made of that catalogue's very
// tracks, whatever happens to the load between the reading of its rows and its end.
#include <gtest/gtest.h>

#include <functional>

#include "db/migrations/damaged_catalogue_error.h"
#include "platform/persistence/connection.h"
#include "providers/tracks_table/tracks_table_index_provider.h"
#include "tests/app/providers/catalogue_fixture.h"
#include "tests/harness/damaged_page.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::drainEvents;
using sorvella::test::waitUntil;

namespace {

constexpr int kAlbums = 60;
constexpr int kTracksEach = 20;

class TracksTableIndexAheadTest : public test::CatalogueProvidersTest {
 protected:
  void insertCatalogue() {
    await(db->transaction([](Connection& c) {
      for (int a = 0; a < kAlbums; ++a) {
        for (int t = 0; t < kTracksEach; ++t) {
          c.execute(
              "INSERT INTO tracks (album, artist, album_artist, title, format, last_modified, "
              "location, path) VALUES (?, ?, ?, ?, 'mp3', 0, 1, ?)",
              {SqlValue(QString("Album %1").arg(a)), SqlValue(QString("Artist %1").arg(t % 3)),
               SqlValue(QString("Band %1").arg(a % 7)), SqlValue(QString("Song %1").arg(t)),
               SqlValue(QString("/music/%1/%2.mp3").arg(a).arg(t))});
        }
      }
    }));
  }

  // Checks every index the provider takes against the catalogue of that moment.
  Subscription watchIndexes() {
    return container->listen(
        tracksTableIndexProvider,
        [this](const auto&, const AsyncValue<std::shared_ptr<const TracksTableIndex>>& next) {
          if (!next.hasData() || next.isLoading()) return;
          ++indexesSeen;
          const auto catalogue = container->read(tracksProvider);
          // (A reload may be under way: the catalogue of the moment is the one it replaces.)
          ASSERT_TRUE(catalogue.hasValue()) << "an index came before its catalogue";
          EXPECT_TRUE(madeOf(**next.value(), catalogue.value()->tracksById));
        });
  }

  // The index holds the catalogue's own tracks, every one of them.
  static bool madeOf(const TracksTableIndex& index, const TrackMap& tracks) {
    if (index.size() != tracks.size()) return false;
    for (int i = 0; i < index.size(); ++i) {
      if (tracks.find(index.track(i).id) != &index.track(i)) return false;
    }
    return true;
  }

  std::shared_ptr<const TracksTableIndex> settledIndex() {
    waitUntil([&] {
      const auto v = container->read(tracksTableIndexProvider);
      const auto c = container->read(tracksProvider);
      return v.hasData() && !v.isLoading() && c.hasData() && !c.isLoading() &&
             madeOf(**v.value(), c.value()->tracksById);
    });
    return *container->read(tracksTableIndexProvider).value();
  }

  // Awaits a load's rows (the future as a named value: GCC 12 destroys a temporary awaiter of
  // a co_await expression twice).
  static QCoro::Task<void> waitForRows(SharedFuture<TrackMap> rows, bool& read) {
    co_await rows;
    read = true;
  }

  int indexesSeen = 0;
};

}  // namespace

TEST_F(TracksTableIndexAheadTest, AnIndexIsOnlyEverTheIndexOfTheCatalogueOfItsMoment) {
  struct Case {
    const char* name;
    // What happens once the rows are read, while they are grouped.
    std::function<void()> meanwhile;
    qsizetype tracks;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, kAlbums * kTracksEach},
      {"a track added and the catalogue loaded again",
       [this] {
         insertTrack("Late", "Comer", "Last");
         container->invalidate(tracksProvider);
       },
       kAlbums * kTracksEach + 1},
      {"grouping by album artist switched off",
       [this] { changeSettings([](AppStatePersistenceData& d) { d.groupByAlbumArtist = 0; }); },
       kAlbums * kTracksEach},
      {"the catalogue loaded again twice",
       [this] {
         container->invalidate(tracksProvider);
         execute("DELETE FROM tracks WHERE path LIKE '/music/1/%'");
         container->invalidate(tracksProvider);
       },
       (kAlbums - 1) * kTracksEach},
  };
  insertCatalogue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    indexesSeen = 0;
    settingsRow();
    const Subscription watching = watchIndexes();
    // As a start that opens on the table: the index is asked for before the catalogue loads.
    const auto load = tracks().tracksOfLoad();
    ASSERT_TRUE(load) << "no load under way";
    bool read = false;
    auto waiting = waitForRows(*load, read);
    waitUntil([&] { return read; });
    c.meanwhile();
    const std::shared_ptr<const TracksTableIndex> index = settledIndex();
    const TracksState loaded = catalogue();
    EXPECT_EQ(index->size(), c.tracks);
    EXPECT_EQ(loaded.tracksById.size(), c.tracks);
    EXPECT_GE(indexesSeen, 1);
    EXPECT_FALSE(tracks().tracksOfLoad()) << "the load is over";
    // Undo the case's change for the next one.
    changeSettings([](AppStatePersistenceData& d) { d.groupByAlbumArtist = 1; });
    if (c.tracks != kAlbums * kTracksEach) {
      execute("DELETE FROM tracks");
      insertCatalogue();
    }
  }
}

// The tracks a load reads are waited for by the index; a load that fails before them (a
// damaged page of the table) leaves the index in the catalogue's error, not waiting for ever.
TEST_F(TracksTableIndexAheadTest, ALoadThatFailsFailsTheIndexMadeAhead) {
  insertCatalogue();
  db.reset();
  container.reset();
  drainEvents();
  const QString file = dir.filePath("catalogue.sqlite");
  qint64 page = 0;
  {
    Connection c(file);
    c.query(
        "SELECT pageno FROM dbstat WHERE name = 'tracks' AND pagetype = 'leaf' "
        "ORDER BY path DESC LIMIT 1",
        {}, [&](const Statement& s) { page = s.intAt(0); });
  }
  ASSERT_GT(page, 1);
  ASSERT_TRUE(test::scribbleOverPage(file, page));
  restart();
  prepareTracksTableIndex(*container);
  waitUntil([&] { return container->read(tracksTableIndexProvider).hasError(); });
  EXPECT_TRUE(container->read(tracksProvider).hasError());
  EXPECT_FALSE(container->read(tracksTableIndexProvider).hasData());
  EXPECT_FALSE(tracks().tracksOfLoad());
  log->clear();
}
