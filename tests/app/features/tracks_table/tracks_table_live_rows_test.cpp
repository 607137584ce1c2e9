// A counted play or a rating reaches the tracks table as the one row it changed: the index is
// patched rather than made again, the rows keep their order (and the view its place) unless
// the sort reads the changed value, and then only that row moves.
#include <gtest/gtest.h>

#include <functional>

#include "features/tracks_table/tracks_table_model.h"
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

class TracksTableLiveRowsTest : public test::TracksTableModelFixture {
 protected:
  std::shared_ptr<const TracksTableIndex> index() {
    const auto& v = container->read(tracksTableIndexProvider);
    return v.hasData() ? *v.value() : nullptr;
  }
  // The ids of the rows a table made anew from the catalogue now would show.
  QList<qint64> freshRowIds() {
    const TracksState now = await(container->readFuture(tracksProvider));
    const TracksTableIndex fresh(now.tracksById);
    QList<qint64> ids;
    const TracksTableIndex::Rows rows =
        fresh.rows(model->search(), container->read(tracksTableConfigProvider).sort());
    for (int i : *rows) ids << fresh.track(i).id;
    return ids;
  }
};

}  // namespace

TEST_F(TracksTableLiveRowsTest, APlayOrARatingPatchesOneRowAndMovesItOnlyUnderASortThatReadsIt) {
  const QList<qint64> ids = insertNumbered(6);
  auto& config = container->notifier(tracksTableConfigProvider);
  model = std::make_unique<TracksTableModel>();
  TracksTableViews::mount(model->tableKey(), [] { return 1000.0; });
  config.toggleColumn(C::mostPlayed);
  config.toggleColumn(C::rating);
  waitUntil([&] { return model->count() == 6; });
  drainEvents();
  // A row as the view shows it: its cells, the play count and rating among them.
  ModelMirror mirror(*model, [](const QModelIndex& i) {
    return i.data(TracksTableModel::CellsRole).toStringList().join('|');
  });
  Tracks& tracks = container->notifier(tracksProvider);
  // Under the play-count sort, the track whose one play more moves it past the unplayed ones:
  // the last of them when the most played come first, else the first.
  qint64 mover = 0;

  struct Step {
    const char* name;
    std::function<void()> change;
    // What the table was told (resets are never allowed), and whether the index and the
    // order were kept (patched, not sorted again).
    Told told;
    bool patched;
    bool sameOrder;
  };
  const std::vector<Step> steps = {
      {"a play under the artist sort",
       [&] { await(tracks.incrementPlayCount(ids[2])); },
       {.changed = 1},
       true,
       true},
      {"a rating under the artist sort",
       [&] { await(tracks.setRating({ids[4]}, 3)); },
       {.changed = 1},
       true,
       true},
      {"a second play of the same track",
       [&] { await(tracks.incrementPlayCount(ids[2])); },
       {.changed = 1},
       true,
       true},
      {"sorted by play count: every row may move",
       [&] {
         config.setSortField(C::mostPlayed);
         const bool mostFirst =
             container->read(tracksTableConfigProvider).sort().front().mode == SortMode::desc;
         mover = mostFirst ? ids[5] : ids[0];
       },
       {},
       false,
       false},
      {"a play under the play-count sort moves that row",
       [&] { await(tracks.incrementPlayCount(mover)); },
       {.moved = 1, .changed = 1},
       true,
       false},
      {"a rating under the play-count sort leaves it",
       [&] { await(tracks.setRating({mover}, 1)); },
       {.changed = 1},
       true,
       true},
      {"a play that ties it with another keeps it in its place",
       [&] { await(tracks.incrementPlayCount(mover)); },
       {.changed = 1},
       true,
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const auto indexBefore = index();
    const auto orderBefore =
        container->read(filteredTracksProvider(TracksFilter{})).value()->order();
    mirror.take();
    // Every step changes what the table shows (a count, a rating or the order); until it does,
    // the change has not reached the table yet.
    const QStringList shownBefore = mirror.now();
    step.change();
    waitUntil([&] {
      return mirror.now() != shownBefore && modelRowIds() == freshRowIds() &&
             mirror.now() == mirror.rows();
    });
    drainEvents(5);
    EXPECT_EQ(modelRowIds(), freshRowIds());
    EXPECT_EQ(mirror.rows(), mirror.now()) << "the signals told other rows";
    const Told told = mirror.take();
    EXPECT_EQ(told.resets, 0);
    if (step.told != Told{}) {
      EXPECT_EQ(told, step.told);
    }
    if (step.patched) {
      EXPECT_NE(index()->changedSince(indexBefore.get()), std::nullopt)
          << "the index was made anew";
    }
    const auto orderAfter =
        container->read(filteredTracksProvider(TracksFilter{})).value()->order();
    EXPECT_EQ(orderAfter == orderBefore, step.sameOrder);
  }
  TracksTableViews::unmount(model->tableKey());
}
