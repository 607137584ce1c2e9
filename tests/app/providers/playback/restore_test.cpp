// The start-up restore of the stored queue, and the play-state row it reads.
#include "providers/playback/app_state_notifier.h"

#include "tests/app/providers/playback/player_fixture.h"

namespace sorvella::test {
namespace {

// An empty restored list also selects the branch of the test that expects nothing to load. That
// branch ignores currentAfter and startMs.
struct RestoreCase {
  const char* name;
  std::optional<QString> queue;
  std::optional<qint64> current;
  std::optional<qint64> position;
  QList<qint64> deleted;
  QList<qint64> restored;  // empty: nothing is restored
  std::optional<qint64> currentAfter;
  qint64 startMs = 0;
};

// Makes GoogleTest show the case name where it would otherwise print the bytes of the struct.
void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreTest : public PlayerTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, LoadsPausedAtTheStoredEntryAndPosition) {
  const RestoreCase& c = GetParam();
  storeRow(c.queue, c.current, c.position);
  start();
  // Happens after start(), which deleteTracks() needs, but before the restore, so the stored queue
  // names tracks that the catalogue no longer has.
  if (!c.deleted.isEmpty()) deleteTracks(c.deleted);
  await(app->restorePersistedState());
  drainEvents(10);
  EXPECT_FALSE(player->playing());
  // A queue that yields no track must not be written back as empty. The row keeps even text such
  // as "a,b".
  if (c.restored.isEmpty()) {
    EXPECT_FALSE(state().playlist);
    EXPECT_TRUE(engine->opens.empty());
    EXPECT_EQ(settledRow(), (Row{c.current, c.position, c.queue})) << "the stored row stays as it was";
    return;
  }
  EXPECT_EQ(queueIds(), c.restored);
  EXPECT_EQ(settledCurrentId(), c.currentAfter);
  ASSERT_EQ(engine->opens.size(), 1u);
  EXPECT_EQ(engine->opens.back().startMs, c.startMs);
  EXPECT_TRUE(engine->opens.back().paused);
  EXPECT_EQ(player->position(), c.startMs);
  QStringList ids;
  for (qint64 id : c.restored) ids << QString::number(id);
  // The row counts seconds and the player milliseconds, so 62000 is stored as 62. The queue is
  // written without the dropped ids: "1,2,3" with track 2 deleted becomes "1,3".
  const Row expected{c.currentAfter, c.startMs / 1000, ids.join(',')};
  EXPECT_EQ(rowBecomes(expected), expected);
}

// When the current track is deleted, the first remaining one takes over and the position stays at
// 62 s. When only track 1 is deleted, track 3 moves from index 2 to index 1 and must still be
// found by its id.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreTest,
    ::testing::Values(
        RestoreCase{"stored", "1,2,3", 2, 62, {}, {1, 2, 3}, 2, 62000},
        RestoreCase{"current track deleted", "1,2,3", 2, 62, {2}, {1, 3}, 1, 62000},
        RestoreCase{"current track behind deleted tracks", "1,2,3", 3, 10, {1}, {2, 3}, 3, 10000},
        RestoreCase{"parts that are not integers", "1,x,3", 3, 5, {}, {1, 3}, 3, 5000},
        RestoreCase{"no current track or position", "2,3", std::nullopt, std::nullopt, {}, {2, 3}, 2, 0},
        RestoreCase{"NULL queue", std::nullopt, 2, 62, {}, {}, std::nullopt},
        RestoreCase{"empty queue", "", std::nullopt, std::nullopt, {}, {}, std::nullopt},
        RestoreCase{"only text", "a,b", 1, 3, {}, {}, std::nullopt},
        RestoreCase{"all tracks deleted", "1,2", 1, 30, {1, 2}, {}, std::nullopt}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "NULL queue" becomes
      // "NULL_queue". Names must stay distinct after the replacement.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

class RestoreOrderTest : public PlayerTest {};

TEST_F(RestoreOrderTest, NothingIsWrittenBeforeTheRestore) {
  storeRow(QStringLiteral("1,2,3"), 2, 62);
  start();
  // The subscriptions are open and the player is used without a source.
  player->setVolume(0.5);
  // With no queue loaded, none of these calls may store an empty queue or position 0, or the
  // restore that follows would find nothing left to load.
  await(container->notifier(playerProvider).toggleShuffle());
  await(container->notifier(playerProvider).cycleLoopMode());
  await(app->pause());
  await(app->seekToPosition(0.3));
  EXPECT_EQ(settledRow(), (Row{2, 62, "1,2,3"}));

  await(app->restorePersistedState());
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(player->position(), 62000);
  EXPECT_EQ(rowBecomes({2, 62, "1,2,3"}), (Row{2, 62, "1,2,3"}));
  EXPECT_TRUE(reporting->positions.isEmpty()) << "the restored position is not a position reached by playing";
  // Resuming within the restored second reports nothing either; the next second does.
  player->play();
  // 62400 ms still lies in second 62, the restored one. 63000 ms is the first position in a new
  // second.
  engine->position(62400);
  engine->position(63000);
  waitUntil([&] { return !reporting->positions.isEmpty(); });
  // Called for its waiting, not its result: a surplus report would have arrived by the time the
  // whole list is compared.
  settledRow();
  EXPECT_EQ(reporting->positions, (QList<qint64>{63}));
}

TEST_F(RestoreOrderTest, AQueueChosenWhileTheRowIsReadWins) {
  storeRow(QStringLiteral("1,2,3"), 2, 62);
  start();
  bool restored = false;
  // The lambda captures nothing and takes pointers as parameters, because parameters are copied
  // into the coroutine frame, while captures would die with the temporary lambda at the end of
  // this statement.
  auto restore = [](player::AppState* a, bool* done) -> QCoro::Task<void> {
    co_await a->restorePersistedState();
    *done = true;
  }(app, &restored);
  // Runs while the restore is still pending. When the restore resumes it has to drop the stored
  // queue, which would also have loaded paused.
  await(app->setTracks(tracks({4, 5})));
  waitUntil([&] { return restored; });
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{4, 5}));
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(rowBecomes({4, 0, "4,5"}), (Row{4, 0, "4,5"}));
}

TEST_F(RestoreOrderTest, TwoStoredRowsGiveTheFirst) {
  // The second insert adds a row that differs in all three columns, so reading the wrong one would
  // show at once.
  storeRow(QStringLiteral("1,2"), 2, 7);
  storeRow(QStringLiteral("3"), 3, 1);
  start();
  const auto row = await(container->readFuture(playStatePersistenceProvider));
  EXPECT_EQ(row.queueTrackIds, "1,2");
  await(app->restorePersistedState());
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2}));
  EXPECT_EQ(settledCurrentId(), 2);
  // Writes go to that first row.
  await(app->clearQueue());
  // Clearing stores an empty text and position 0, and only the current track becomes NULL.
  EXPECT_EQ(rowBecomes({std::nullopt, 0, ""}), (Row{std::nullopt, 0, ""}));
}

TEST_F(RestoreOrderTest, AMissingRowIsInsertedWithDefaults) {
  start();
  const auto row = await(container->readFuture(playStatePersistenceProvider));
  EXPECT_GT(row.id, 0);
  EXPECT_FALSE(row.queueTrackIds);
  EXPECT_FALSE(row.currentTrackId);
  EXPECT_FALSE(row.currentTrackPosition);
  // Row{} means that a row exists with three NULLs. A missing row would read as nullopt.
  EXPECT_EQ(readRow(), (Row{}));
  await(app->restorePersistedState());
  EXPECT_FALSE(state().playlist);
}

TEST_F(RestoreOrderTest, EachWriteSetsItsOwnColumn) {
  storeRow(QStringLiteral("1,2,3"), 2, 62);
  start();
  auto& persistence = container->notifier(playStatePersistenceProvider);
  await(persistence.updateValue({.currentTrackPosition = 9}));
  await(persistence.updateValue({.queueTrackIds = QStringLiteral("5")}));
  // An explicit null() writes NULL, whereas a field left out of the update leaves its column
  // alone. The three updates therefore add up to NULL, 9 and "5".
  await(persistence.updateValue({.currentTrackId = platform::ColumnValue<qint64>::null()}));
  EXPECT_EQ(settledRow(), (Row{std::nullopt, 9, "5"}));
  // The provider's own value has to follow the writes too, not just the database.
  EXPECT_EQ(await(container->readFuture(playStatePersistenceProvider)).queueTrackIds, "5");
}

}  // namespace
}  // namespace sorvella::test
