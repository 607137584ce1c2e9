// The tracks table follows a reload of the catalogue (a file deleted, added or retagged) row by
// row, so a view keeps its place; a new search or a new order changes the rows in place.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "features/tracks_table/tracks_table_model.h"
#include "platform/persistence/connection.h"
#include "tests/app/features/tracks_table/tracks_table_fixture.h"
#include "tests/harness/model_mirror.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::platform;
using sorvella::test::await;
using sorvella::test::drainEvents;
using sorvella::test::ModelMirror;
using sorvella::test::waitUntil;
using C = TrackTableColumn;
using Told = ModelMirror::Told;

namespace {

class TracksTableFollowedRowsTest : public test::TracksTableModelFixture {
 protected:
  // The catalogue's rows changed behind the program's back, then read again (as a rescan).
  void store(const QString& sql, const std::vector<SqlValue>& values) {
    await(db()->run([sql, values](Connection& c) { c.execute(sql, values); }));
    reload();
  }
};

TEST_F(TracksTableFollowedRowsTest, AReloadIsFollowedRowByRowAndANewSearchOrOrderInPlace) {
  const QList<qint64> ids = insertNumbered(8);
  auto& config = container->notifier(tracksTableConfigProvider);
  model = std::make_unique<TracksTableModel>();
  TracksTableViews::mount(model->tableKey(), [] { return 1000.0; });
  waitUntil([&] { return model->count() == 8; });
  drainEvents();
  // A row as the view shows it: its track and its cells.
  ModelMirror mirror(*model, [](const QModelIndex& i) {
    return i.data(TracksTableModel::TrackIdRole).toString() + ":" +
           i.data(TracksTableModel::CellsRole).toStringList().join('|');
  });
  // The row the user acts on: selected, below the rows that change.
  model->clickRow(6);
  waitUntil([&] { return model->hasListedSelection(); });
  ASSERT_EQ(model->selectedTrackIds(), QVariantList{ids[6]});

  struct Step {
    const char* name;
    std::function<void()> change;
    Told told;
  };
  const std::vector<Step> steps = {
      {"a file above deleted",
       [&] { await(container->notifier(tracksProvider).deleteTracks({ids[1]})); },
       {.removed = 1}},
      {"a file added in the middle",
       [&] {
         insert({{QStringLiteral("Artist 002 bis"), "T"}});
         reload();
       },
       {.inserted = 1}},
      {"a track retagged to sort last",
       [&] {
         store("UPDATE tracks SET artist = ? WHERE id = ?",
               {SqlValue(QStringLiteral("Artist 999")), SqlValue(ids[0])});
       },
       {.moved = 1, .changed = 1}},
      {"a track retagged in its place",
       [&] {
         store("UPDATE tracks SET title = ? WHERE id = ?",
               {SqlValue(QStringLiteral("Retitled")), SqlValue(ids[3])});
       },
       {.changed = 1}},
      {"a file deleted and another retagged at once",
       [&] {
         await(db()->run([&](Connection& c) {
           c.execute("DELETE FROM tracks WHERE id = ?", {SqlValue(ids[2])});
           c.execute("UPDATE tracks SET artist = 'Artist 000' WHERE id = ?", {SqlValue(ids[7])});
         }));
         reload();
       },
       {.removed = 1, .moved = 1, .changed = 1}},
      // Every row of another order is another track: changed in place, none moved.
      {"sorted by title", [&] { config.setSortField(C::title); }, {.changed = 7}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    mirror.take();
    const QStringList shownBefore = mirror.now();
    step.change();
    waitUntil([&] { return mirror.now() != shownBefore && mirror.now() == mirror.rows(); });
    drainEvents(5);
    EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told other rows";
    EXPECT_EQ(modelRowIds(), rowIds());
    EXPECT_EQ(mirror.take(), step.told);
    // The selected track is still the one acted on, wherever its row went.
    EXPECT_TRUE(model->hasListedSelection());
    const int selectedRow = int(modelRowIds().indexOf(ids[6]));
    ASSERT_GE(selectedRow, 0);
    EXPECT_EQ(model->menuTrackIds(0), QVariantList{ids[6]});
    EXPECT_TRUE(model->data(model->index(selectedRow), TracksTableModel::SelectedRole).toBool());
  }

  // The selected track's file deleted: nothing listed is selected any more.
  await(container->notifier(tracksProvider).deleteTracks({ids[6]}));
  waitUntil([&] { return !modelRowIds().contains(ids[6]); });
  EXPECT_FALSE(model->hasListedSelection());
  EXPECT_EQ(model->menuTrackIds(0), QVariantList{modelRowIds().front()});

  // A search lists other rows: they change in place, none moves.
  mirror.take();
  const int before = model->count();
  model->setSearch("Artist 00");
  waitUntil([&] { return model->count() == before - 1; });
  drainEvents(5);
  EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told other rows";
  const Told told = mirror.take();
  EXPECT_EQ(told.resets, 0);
  EXPECT_EQ(told.moved, 0);
  EXPECT_EQ(told.inserted, 0);
  EXPECT_EQ(told.removed, 1);
  TracksTableViews::unmount(model->tableKey());
}

// Past some thousands of rows the rows are keyed on a worker; the steps are the same, and rows
// that come while a plan is made supersede it.
TEST_F(TracksTableFollowedRowsTest, ManyRowsAreFollowedAsFewAre) {
  const QList<qint64> ids = insertNumbered(20100);
  model = std::make_unique<TracksTableModel>();
  TracksTableViews::mount(model->tableKey(), [] { return 1000.0; });
  waitUntil([&] { return model->count() == 20100; }, std::chrono::seconds(60));
  drainEvents();
  ModelMirror mirror(*model, [](const QModelIndex& i) {
    return i.data(TracksTableModel::TrackIdRole).toString() + ":" +
           i.data(TracksTableModel::CellsRole).toStringList().join('|');
  });
  const auto settle = [&](int count) {
    waitUntil([&] { return model->count() == count && modelRowIds() == rowIds(); },
              std::chrono::seconds(60));
    drainEvents(5);
    EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told other rows";
  };

  await(container->notifier(tracksProvider).deleteTracks({ids[10]}));
  settle(20099);
  // A whole load makes every track a new value: past some thousands compared, the rest are told
  // changed at once.
  const Told removal = mirror.take();
  EXPECT_EQ(removal.resets, 0);
  EXPECT_EQ(removal.removed, 1);
  EXPECT_EQ(removal.inserted, 0);
  EXPECT_EQ(removal.moved, 0);

  // Two changes in a row: the second comes while the first one's plan may still be made.
  await(db()->run([&](Connection& c) {
    c.execute("UPDATE tracks SET artist = 'Zz last' WHERE id = ?", {SqlValue(ids[20])});
  }));
  container->invalidate(tracksProvider);
  await(db()->run([&](Connection& c) {
    c.execute("UPDATE tracks SET artist = 'Aa first' WHERE id = ?", {SqlValue(ids[30])});
  }));
  container->invalidate(tracksProvider);
  // A click while the rows are being followed selects the track it was on, not the one the rows
  // to come list there.
  bool clickedWhileFollowing = false;
  const auto shownIsLatest = [&] {
    const auto& latest = container->read(filteredTracksProvider(TracksFilter{}));
    return !latest.hasData() ||
           model->data(model->index(0), TracksTableModel::TrackIdRole).toLongLong() ==
               latest.value()->at(0).id;
  };
  QElapsedTimer waited;
  waited.start();
  while (!(modelRowIds().front() == ids[30] && modelRowIds().back() == ids[20])) {
    ASSERT_LT(waited.elapsed(), 60000) << "the rows were not followed";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!clickedWhileFollowing && !shownIsLatest()) {
      clickedWhileFollowing = true;
      model->clickRow(0);
      EXPECT_EQ(model->selectedTrackIds(), QVariantList{ids[0]});
    }
  }
  settle(20099);
  const Told told = mirror.take();
  EXPECT_EQ(told.resets, 0);
  EXPECT_EQ(told.removed, 0);
  EXPECT_EQ(told.inserted, 0);
  EXPECT_GE(told.moved, 2);
  EXPECT_LE(told.moved, 3);
  TracksTableViews::unmount(model->tableKey());
}

}  // namespace
