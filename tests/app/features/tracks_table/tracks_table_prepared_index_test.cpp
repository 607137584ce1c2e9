// An index made ahead, when the catalogue is loaded and before any table exists, is the index the
// table then shows its rows from, finds and sorts as an index the table made itself would, and
// is kept only until a table has taken it.
#include <gtest/gtest.h>

#include "providers/tracks_table/tracks_table_index_provider.h"
#include "tests/app/features/tracks_table/tracks_table_fixture.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::drainEvents;
using sorvella::test::waitUntil;
using C = TrackTableColumn;

namespace {

class TracksTablePreparedIndexTest : public test::TracksTableFixture {
 protected:
  // A catalogue whose orders differ by every key used below.
  void insertVaried() {
    insert({{"Édith", "Hymne", "Live", 1961, 200.0},
            {"the who", "Baba", "Next", 1971, 300.0},
            {"Nico", "Femme", "Chelsea", 1967, 150.0},
            {"edith", "Rose", "Live", 1950, 180.0},
            {"Abba", "Waterloo", "Waterloo", 1974, 170.0},
            {"Nico", "Fairest", "Chelsea", 1967, 240.0},
            {"River", "Night River", "Deep", 2001, 100.0}});
  }
  void storeSort(const QList<TrackTableColumnSort>& sort) {
    const QString text =
        TracksTableConfiguration(TracksTableConfiguration::defaultConfiguration().columns(), sort)
            .toJsonText();
    await(container->notifier(appStatePersistenceProvider)
              .updateValue([text](const AppStatePersistenceData& row) {
                AppStatePersistenceData next = row;
                next.tracksTableState = text;
                return next;
              }));
  }
  std::shared_ptr<const TracksTableIndex> preparedIndex() {
    waitUntil([&] { return container->read(tracksTableIndexProvider).hasData(); });
    return *container->read(tracksTableIndexProvider).value();
  }
  static QList<qint64> idsOf(const TracksTableIndex& index, const QString& search,
                             const QList<TrackTableColumnSort>& sort) {
    QList<qint64> ids;
    const TracksTableIndex::Rows rows = index.rows(search, sort);
    for (int i : *rows) ids << index.track(i).id;
    return ids;
  }
};

}  // namespace

TEST_F(TracksTablePreparedIndexTest, TheTableShowsItsRowsFromTheIndexMadeAheadAsFromItsOwn) {
  insertVaried();
  const QList<TrackTableColumnSort> stored = {{C::year, SortMode::desc}, {C::title, SortMode::asc}};
  storeSort(stored);
  reload();
  prepareTracksTableIndex(*container);
  const std::shared_ptr<const TracksTableIndex> prepared = preparedIndex();
  // Nothing watches it but the start-up's hold: it stays for the table to come.
  drainEvents();
  ASSERT_TRUE(container->exists(tracksTableIndexProvider));
  ASSERT_EQ(*container->read(tracksTableIndexProvider).value(), prepared);

  const TracksState catalogue = await(container->readFuture(tracksProvider));
  const TracksTableIndex own(catalogue.tracksById);
  waitUntil([&] { return container->read(tracksTableConfigProvider).sort() == stored; });
  const TrackRows first = rows();
  EXPECT_EQ(first.index(), prepared) << "the table made an index of its own";
  EXPECT_EQ(rowIds(), idsOf(own, QString(), stored));

  struct Case {
    const char* search;
    QList<TrackTableColumnSort> sort;
  };
  const std::vector<Case> cases = {
      {"", stored},
      {"", {}},
      {"", {{C::artist, SortMode::asc}}},
      {"nico", {{C::title, SortMode::desc}}},
      {"EDITH", {{C::artist, SortMode::asc}, {C::year, SortMode::desc}}},
      {"river", {{C::duration, SortMode::asc}}},
      {"e", {{C::album, SortMode::asc}}},
      {"no such text", stored},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(*prepared, c.search, c.sort), idsOf(own, c.search, c.sort)) << c.search;

  // Once the table has its rows, the hold is gone: the index goes with the last table.
  rowsSub.close();
  drainEvents();
  drainEvents();
  EXPECT_FALSE(container->exists(tracksTableIndexProvider));
}

TEST_F(TracksTablePreparedIndexTest, AnUnreadableStoredConfigurationPreparesTheDefaultOrder) {
  insertVaried();
  await(container->notifier(appStatePersistenceProvider)
            .updateValue([](const AppStatePersistenceData& row) {
              AppStatePersistenceData next = row;
              next.tracksTableState = QStringLiteral("{not json");
              return next;
            }));
  reload();
  prepareTracksTableIndex(*container);
  const std::shared_ptr<const TracksTableIndex> prepared = preparedIndex();
  const TracksState catalogue = await(container->readFuture(tracksProvider));
  const TracksTableIndex own(catalogue.tracksById);
  const auto sort = TracksTableConfiguration::defaultConfiguration().sort();
  EXPECT_EQ(rows().index(), prepared);
  EXPECT_EQ(rowIds(), idsOf(own, QString(), sort));
}
