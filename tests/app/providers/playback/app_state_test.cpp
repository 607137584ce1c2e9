// The play queue's commands and subscriptions at the level of the AppState notifier, on a real
// catalogue file and play-state row, with the player on an engine that plays nothing.
#include "providers/playback/app_state_notifier.h"

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/async/completer.h"
#include "tests/app/providers/playback/player_fixture.h"

namespace sorvella::test {
namespace {

using platform::LoopMode;

// SetUp starts the player before each test. A test that needs another cover lookup resets the
// container, sets artLookup and calls start() again.
class AppStateTest : public PlayerTest {
 protected:
  void SetUp() override { start(); }
  // initialIndex is a place in ids, not a track id: play({1, 2, 3}, 1) starts with track 2.
  void play(std::initializer_list<qint64> ids, int initialIndex = 0) {
    await(app->setTracks(tracks(ids), initialIndex));
  }
  // Loads tracks 1 to 5 in order, so until the queue is edited the entry at index i is track i +
  // 1.
  void playFive() { await(app->setTracks(allTracks(5))); }
};

// --- next and previous -------------------------------------------------------------------------

struct SkipCase {
  LoopMode loop;
  bool shuffle;
  int start;  // place in the playing order
  int next;   // place in the playing order after seekToNext; -1: nothing happens
  // Place after seekToPrevious, with -1 meaning the same as for next.
  int previous;
};

TEST_F(AppStateTest, NextAndPreviousFollowTheLoopModeAndThePlayingOrder) {
  // Three loop modes, shuffle off and on, and the first, middle and last place give 18 cases, each
  // run in both directions. With loop off the ends stay put, with All they wrap (4 to 0 and 0 to
  // 4), and with One both directions restart the same entry.
  const SkipCase cases[] = {
      {LoopMode::Off, false, 0, 1, -1}, {LoopMode::Off, false, 2, 3, 1},
      {LoopMode::Off, false, 4, -1, 3}, {LoopMode::Off, true, 0, 1, -1},
      {LoopMode::Off, true, 2, 3, 1},   {LoopMode::Off, true, 4, -1, 3},
      {LoopMode::All, false, 0, 1, 4},  {LoopMode::All, false, 2, 3, 1},
      {LoopMode::All, false, 4, 0, 3},  {LoopMode::All, true, 0, 1, 4},
      {LoopMode::All, true, 2, 3, 1},   {LoopMode::All, true, 4, 0, 3},
      {LoopMode::One, false, 0, 0, 0},  {LoopMode::One, false, 2, 2, 2},
      {LoopMode::One, false, 4, 4, 4},  {LoopMode::One, true, 0, 0, 0},
      {LoopMode::One, true, 2, 2, 2},   {LoopMode::One, true, 4, 4, 4},
  };
  // The queue is loaded once for all rounds, so each round has to set loop mode, shuffle, entry
  // and position itself.
  playFive();
  auto& modes = container->notifier(playerProvider);
  for (const auto& c : cases) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(testing::Message() << "loop " << int(c.loop) << " shuffle " << c.shuffle
                                      << " start " << c.start << (forward ? " next" : " previous"));
      // Every round sets up its shuffle and entry with looping off, whatever mode the last round
      // left behind.
      player->setLoopMode(LoopMode::Off);
      if (player->shuffleModeEnabled() != c.shuffle) await(modes.toggleShuffle());
      // Maps a place in the playing order to a queue index. It is read after the shuffle toggle,
      // which can change that order.
      const QList<int> order = player->sequenceState()->effectiveIndices();
      await(app->playIndexInQueue(order[c.start]));
      while (player->loopMode() != c.loop) await(modes.cycleLoopMode());
      // A position other than 0 lets the test tell a skip that restarts the entry from one that
      // does nothing.
      engine->position(42000);
      ASSERT_EQ(player->position(), 42000);

      await(forward ? app->seekToNext() : app->seekToPrevious());
      const int expected = forward ? c.next : c.previous;
      if (expected < 0) {
        EXPECT_EQ(player->currentIndex(), order[c.start]);
        EXPECT_EQ(player->position(), 42000) << "nothing happens at the end with loop off";
      } else {
        EXPECT_EQ(player->currentIndex(), order[expected]);
        EXPECT_EQ(player->position(), 0);
        // Turns the queue index into a track id, as index i holds track i + 1.
        EXPECT_EQ(settledCurrentId(), order[expected] + 1);
      }
      EXPECT_TRUE(player->playing()) << "a skip keeps playing";
    }
  }
}

// --- moves -------------------------------------------------------------------------------------

struct MoveCase {
  int from;
  // Gap g lies before entry g, and the gap equal to the length lies after the last entry.
  int gap;
  QList<qint64> after;
};

TEST_F(AppStateTest, MovesCountTheGapsOfTheListBeforeTheMove) {
  // Taking the entry out shifts the gaps behind it down by one, so a move to a later gap ends at
  // gap - 1 and a move to an earlier one at the gap itself. Five entries have indices 0 to 4 and
  // gaps 0 to 5; the cases outside these ranges change nothing.
  const MoveCase cases[] = {
      {1, 4, {1, 3, 4, 2, 5}},  // entry 1 onto gap 4 ends at index 3
      {3, 0, {4, 1, 2, 3, 5}},  // entry 3 onto gap 0 ends at index 0
      {2, 3, {1, 2, 3, 4, 5}},  // onto the gap right after itself: nothing changes
      {2, 2, {1, 2, 3, 4, 5}},  // onto the gap right before itself: nothing changes
      {0, 5, {2, 3, 4, 5, 1}},  {0, 3, {2, 3, 1, 4, 5}},  // the first row dropped after the third
                                                          // stays third
      {-1, 2, {1, 2, 3, 4, 5}}, {5, 0, {1, 2, 3, 4, 5}}, {1, 6, {1, 2, 3, 4, 5}},
      {1, -1, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " onto gap " << c.gap);
    // Loads the queue afresh, so that each case starts from 1 to 5 and moves do not add up.
    playFive();
    await(app->swapQueuePositions(c.from, c.gap));
    drainEvents();
    EXPECT_EQ(queueIds(), c.after);
    // Holds even for the cases that move entry 0 itself: the current entry is followed to its new
    // index.
    EXPECT_EQ(playerTrackId(), 1) << "the current entry stays current";
  }
}

TEST_F(AppStateTest, EntriesAreAddressedByTheirOwnIds) {
  playFive();
  // Taken once, before the edits: ids[i] keeps naming the entry of track i + 1 wherever it moves.
  const QStringList ids = entryIds();
  // The entry goes in front of the one named second, so track 5 lands before track 2.
  await(app->moveEntryInQueue(ids[4], ids[1]));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 5, 2, 3, 4}));
  // With no target entry given, the moved one goes to the end.
  await(app->moveEntryInQueue(ids[0], QString()));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{5, 2, 3, 4, 1}));
  await(app->removeEntryFromQueue(ids[2]));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{5, 2, 4, 1}));
  // Track 4 now sits at index 2, so treating the id as its old index 3 would play track 1.
  await(app->playEntryInQueue(ids[3]));
  EXPECT_EQ(settledCurrentId(), 4);
  EXPECT_TRUE(player->playing());
  // Unknown ids change nothing.
  await(app->removeEntryFromQueue(QStringLiteral("gone")));
  // ids[2] was removed above, so it counts as unknown here.
  await(app->moveEntryInQueue(ids[2], ids[1]));
  // An unknown target leaves the order alone; it is not taken for the missing target that means
  // the end.
  await(app->moveEntryInQueue(ids[1], QStringLiteral("gone")));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{5, 2, 4, 1}));
}

// --- inserts -----------------------------------------------------------------------------------

TEST_F(AppStateTest, InsertingWithoutAQueueStartsPlayingTheTracks) {
  ASSERT_FALSE(state().playlist);
  // With no playlist at all, the insert loads the tracks as a new queue and plays it, whichever
  // insertion is asked for.
  await(app->insertTracks(tracks({3, 4}), TrackInsertion::atCurrentIndex));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{3, 4}));
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(settledCurrentId(), 3);
}

TEST_F(AppStateTest, InsertsGoAfterTheCurrentEntryOrAtTheEnd) {
  // Track 2 at index 1 is current, so the next insert goes in at index 2, before track 3.
  play({1, 2, 3}, 1);
  await(app->insertTracks(tracks({4, 5}), TrackInsertion::atCurrentIndex));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2, 4, 5, 3}));
  await(app->insertTracks(tracks({6}), TrackInsertion::atEnd));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2, 4, 5, 3, 6}));
  EXPECT_EQ(playerTrackId(), 2) << "inserting changes nothing that plays";
  EXPECT_TRUE(player->playing());
}

TEST_F(AppStateTest, PlayNextInShuffleGoesRightAfterTheCurrentEntryInQueueOrder) {
  playFive();
  await(container->notifier(playerProvider).toggleShuffle());
  // Index 2 counts in queue order, not playing order. Track 3 becomes current, and track 6 goes in
  // at index 3.
  await(app->playIndexInQueue(2));
  await(app->insertTracks(tracks({6}), TrackInsertion::atCurrentIndex));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2, 3, 6, 4, 5}));
  // Its place in the playing order is the shuffle order's: still a permutation of every entry.
  QList<int> order = player->sequenceState()->shuffleIndices;
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(player->currentIndex(), 2);
}

TEST_F(AppStateTest, AfterClearingInsertsFillTheEmptyQueueWithoutPlaying) {
  playFive();
  ASSERT_TRUE(player->playing());
  // Leaves an empty playlist instead of none, and that difference is why the following insert does
  // not start playback.
  await(app->clearQueue());
  await(app->insertTracks(tracks({2, 3}), TrackInsertion::atCurrentIndex));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{2, 3}));
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(settledCurrentId(), 2);
  await(app->insertTracks(tracks({4}), TrackInsertion::atEnd));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{2, 3, 4}));
}

// A queue emptied by removing its entries while it plays is an empty playlist as after "Clear
// Queue": the next insert fills it without starting playback.
TEST_F(AppStateTest, AfterRemovingEveryEntryInsertsFillTheEmptyQueueWithoutPlaying) {
  // The two ways differ in when the playing entry goes: as the last one left, or at every step,
  // with the next entry taking its place.
  const std::vector<std::pair<const char*, std::function<void()>>> emptyings = {
      {"the others first, the playing one last",
       [&] {
         // Removes index 1 four times: each removal moves the later entries down, so tracks 2 to 5
         // go and track 1 plays on.
         for (int i = 0; i < 4; ++i) await(app->removeItemFromQueue(1));
         drainEvents();
         // A failing ASSERT returns from this lambda only; the test body after the call still
         // runs.
         ASSERT_TRUE(player->playing());
         await(app->removeItemFromQueue(0));
       }},
      {"the playing one each time",
       [&] {
         for (int i = 0; i < 5; ++i) await(app->removeItemFromQueue(0));
       }},
  };
  for (const auto& [name, empty] : emptyings) {
    SCOPED_TRACE(name);
    playFive();
    ASSERT_TRUE(player->playing());
    empty();
    drainEvents();
    ASSERT_EQ(queueIds(), QList<qint64>{});
    EXPECT_FALSE(player->playing());
    await(app->insertTracks(tracks({2, 3}), TrackInsertion::atCurrentIndex));
    drainEvents();
    EXPECT_EQ(queueIds(), (QList<qint64>{2, 3}));
    EXPECT_FALSE(player->playing());
    ASSERT_FALSE(engine->opens.empty());
    // The player's state afterwards would not show a file that was opened playing and paused at
    // once, so the flag of the last opening is checked as well.
    EXPECT_TRUE(engine->opens.back().paused) << "the inserted entry was opened playing";
  }
}

TEST_F(AppStateTest, TheSameTrackTwiceGivesTwoEntries) {
  play({2, 2, 3});
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{2, 2, 3}));
  const QStringList ids = entryIds();
  ASSERT_EQ(ids.size(), 3);
  // Entries have ids of their own, apart from the track id, so one of two equal tracks can be
  // removed without touching the other.
  EXPECT_NE(ids[0], ids[1]);
  await(app->removeEntryFromQueue(ids[1]));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{2, 3}));
  EXPECT_EQ(entryIds(), (QStringList{ids[0], ids[2]}));
}

// --- clear, transport --------------------------------------------------------------------------

TEST_F(AppStateTest, ClearingPausesEmptiesTheQueueAndWritesIt) {
  playFive();
  // A row holds the current track id, the position in whole seconds and the queue's track ids
  // joined by commas. Waiting for it here makes sure that the row seen after clearing replaces a
  // stored queue.
  EXPECT_EQ(rowBecomes({1, 0, "1,2,3,4,5"}), (Row{1, 0, "1,2,3,4,5"}));
  await(app->clearQueue());
  EXPECT_FALSE(player->playing());
  EXPECT_TRUE(state().queue.empty());
  EXPECT_EQ(settledCurrentId(), std::nullopt);
  // Clearing keeps the playlist object and empties it, unlike the state before the first load,
  // where there is none.
  ASSERT_TRUE(state().playlist);
  EXPECT_TRUE(state().playlist->isEmpty());
  EXPECT_EQ(rowBecomes({std::nullopt, 0, ""}), (Row{std::nullopt, 0, ""}));
}

TEST_F(AppStateTest, QueueEditsWithoutAQueueDoNothing) {
  // Before the first load these commands return without an error, open no file and create no row.
  await(app->swapQueuePositions(0, 1));
  await(app->removeItemFromQueue(0));
  await(app->playIndexInQueue(0));
  await(app->clearQueue());
  await(app->seekToNext());
  await(app->seekToPosition(0.5));
  drainEvents();
  EXPECT_FALSE(state().playlist);
  EXPECT_TRUE(engine->opens.empty());
  EXPECT_FALSE(readRow()) << "nothing is written before the first load";
}

TEST_F(AppStateTest, IndicesOutOfRangeAreIgnored) {
  play({1, 2, 3});
  // Paused first, so that a bad index wrongly taken for a play command would show as playback.
  await(app->pause());
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // 3 is the length, the first index past the end. The two extremes catch checks that add or
  // subtract 1 first and overflow.
  for (int bad : {-1, 3, kMax, kMin}) {
    await(app->playIndexInQueue(bad));
    await(app->removeItemFromQueue(bad));
    await(app->swapQueuePositions(bad, 1));
  }
  // Gaps run from 0 to the length.
  for (int bad : {-1, 4, kMax, kMin}) await(app->swapQueuePositions(1, bad));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2, 3}));
  EXPECT_FALSE(player->playing()) << "a bad index does not start the current entry";
  EXPECT_EQ(player->currentIndex(), 0);
}

struct SeekCase {
  // Share of the duration. Values outside 0 to 1 are allowed and end at the nearer end.
  double fraction;
  qint64 expectedMs;  // -1: no seek
};

TEST_F(AppStateTest, SeekToPositionSeeksToWholeSecondsOfTheDuration) {
  engine->durationMs = 200900;  // 200 whole seconds
  play({1});
  // 0.333 of 200 s is 66.6 s, cut to 66. 1.5 and infinity stop at 200 s, and -3 at 0. NaN has no
  // nearest end, so it causes no seek.
  const SeekCase cases[] = {
      {0.75, 150000},
      {1.5, 200000},
      {-3, 0},
      {0.333, 66000},
      {std::numeric_limits<double>::infinity(), 200000},
      {std::nan(""), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    // Drops the seeks of earlier cases, so the count below belongs to this one.
    engine->seeks.clear();
    await(app->seekToPosition(c.fraction));
    if (c.expectedMs < 0) {
      EXPECT_TRUE(engine->seeks.empty());
    } else {
      ASSERT_EQ(engine->seeks.size(), 1u);
      EXPECT_EQ(engine->seeks.front(), c.expectedMs);
    }
  }
}

TEST_F(AppStateTest, SeekToPositionWithoutADurationDoesNothing) {
  // Stands for a file whose duration is not known. It is set before play(), which opens the file.
  engine->durationMs = -1;
  play({1});
  await(app->seekToPosition(0.5));
  EXPECT_TRUE(engine->seeks.empty());
}

TEST_F(AppStateTest, TheLastEntryEndingWithLoopOffStopsAndKeepsTheQueue) {
  play({1, 2});
  // The first end moves on from track 1 to track 2; the second comes after the last entry and
  // stops playback.
  engine->ended();
  engine->ended();
  drainEvents();
  EXPECT_FALSE(player->playing());
  EXPECT_FALSE(state().isPlaying);
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2}));
  EXPECT_EQ(settledCurrentId(), 2);
}

// --- setTracks ---------------------------------------------------------------------------------

TEST_F(AppStateTest, SetTracksLoadsAtTheInitialIndexAndPosition) {
  // The position is given in seconds and reaches the engine as 42000 ms. The last argument loads
  // the queue without playing it.
  await(app->setTracks(tracks({1, 2, 3}), 1, 42, false));
  EXPECT_FALSE(player->playing());
  ASSERT_FALSE(engine->opens.empty());
  // The initial entry is the one opened last, not the first of the list.
  EXPECT_EQ(engine->opens.back().uri, QUrl::fromLocalFile(trackPath(2)));
  EXPECT_EQ(engine->opens.back().startMs, 42000);
  EXPECT_EQ(settledCurrentId(), 2);
  // The row is written although nothing plays yet.
  EXPECT_EQ(rowBecomes({2, 42, "1,2,3"}), (Row{2, 42, "1,2,3"}));
}

TEST_F(AppStateTest, TheLaterOfTwoQuickSetTracksWins) {
  // The first call's cover lookups are slow, so the second finishes building first.
  auto gate = std::make_shared<platform::Completer<void>>();
  const QString slow = trackPath(1);
  container.reset();
  // Captures live in the lambda object, not in the coroutine's frame, so the lambda has to outlive
  // a suspended lookup. m is a reference and is read before the wait, not after it.
  artLookup = [gate, slow](const LocatedMedia& m) -> QCoro::Task<std::optional<QString>> {
    if (m.path == slow) co_await gate->future();
    co_return std::nullopt;
  };
  start();
  bool firstDone = false;
  std::exception_ptr firstError;
  // The lambda is a temporary that is gone after this statement while its coroutine may still be
  // suspended, so it captures nothing and takes everything as parameters, which the frame keeps.
  // The pointers lead to locals of the test, which therefore waits for done before it ends.
  auto first = [](player::AppState* a, std::vector<Track> t, bool* done,
                  std::exception_ptr* e) -> QCoro::Task<void> {
    try {
      co_await a->setTracks(std::move(t));
    } catch (...) {
      *e = std::current_exception();
    }
    *done = true;
  }(app, tracks({1, 2}), &firstDone, &firstError);
  // Runs to its end while the first call is still held at the gate.
  await(app->setTracks(tracks({3, 4})));
  gate->complete();
  waitUntil([&] { return firstDone; });
  // A call that has been overtaken ends quietly: its result is dropped, and its caller gets no
  // error.
  EXPECT_FALSE(firstError);
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{3, 4}));
  EXPECT_EQ(settledCurrentId(), 3);
  EXPECT_EQ(rowBecomes({3, 0, "3,4"}), (Row{3, 0, "3,4"}));
}

TEST_F(AppStateTest, AFailedLoadReachesTheCallerAndLeavesTheQueue) {
  play({1, 2});
  // Makes the engine fail to open track 3, the entry that the next call starts with.
  engine->missing.insert(QUrl::fromLocalFile(trackPath(3)));
  EXPECT_THROW(await(app->setTracks(tracks({3, 4}))), platform::AudioError);
  drainEvents();
  // The new queue replaces the old one only once its load succeeds, so entries, playlist and row
  // all still hold 1 and 2.
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 2}));
  ASSERT_TRUE(state().playlist);
  EXPECT_EQ(state().playlist->size(), 2);
  EXPECT_EQ(rowBecomes({1, 0, "1,2"}), (Row{1, 0, "1,2"}));
}

TEST_F(AppStateTest, AFailedFirstLoadLeavesNoQueueAndWritesNothing) {
  engine->missing.insert(QUrl::fromLocalFile(trackPath(1)));
  EXPECT_THROW(await(app->setTracks(tracks({1, 2}))), platform::AudioError);
  EXPECT_FALSE(state().playlist);
  // So an insert starts a queue of its own.
  await(app->insertTracks(tracks({2}), TrackInsertion::atEnd));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{2}));
}

// --- subscriptions -----------------------------------------------------------------------------

TEST_F(AppStateTest, QueueRowsLeaveOutDeletedTracksWhileTheStoredQueueKeepsThem) {
  play({1, 2, 3});
  // Deletes the catalogue row only; the entry of track 2 stays in the playlist.
  deleteTracks({2});
  await(app->insertTracks(tracks({4}), TrackInsertion::atEnd));
  drainEvents();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 3, 4}));
  // Four entries against three visible rows: after a deletion, a place among the rows is not a
  // place among the entries.
  EXPECT_EQ(entryIds().size(), 4);
  EXPECT_EQ(rowBecomes({1, 0, "1,2,3,4"}), (Row{1, 0, "1,2,3,4"}));
}

TEST_F(AppStateTest, ThePositionIsWrittenOncePerWholeSecond) {
  play({1});
  // Leaves out what loading reported, so the list holds only the positions sent below.
  reporting->positions.clear();
  // 200 and 900 lie in second 0, which is not reported again. 1000 to 1999 give 1, 2000 and 2100
  // give 2, and 7300 gives 7; the seconds jumped over are not filled in.
  for (qint64 ms : {200, 900, 1000, 1500, 1999, 2000, 2100, 7300}) engine->position(ms);
  waitUntil([&] { return reporting->positions.size() >= 3; });
  EXPECT_EQ(rowBecomes({1, 7, "1"}), (Row{1, 7, "1"}));
  EXPECT_EQ(reporting->positions, (QList<qint64>{1, 2, 7}));
}

TEST_F(AppStateTest, NowPlayingIsReportedOnEveryResumeAndSequenceStateChangeWhilePlaying) {
  await(app->setTracks(tracks({1, 2}), 0, std::nullopt, false));
  drainEvents();
  EXPECT_TRUE(reporting->nowPlaying.isEmpty()) << "loaded paused";
  player->play();
  drainEvents();
  EXPECT_EQ(reporting->nowPlaying, (QList<qint64>{1}));
  EXPECT_TRUE(state().isPlaying);
  await(app->pause());
  player->play();
  drainEvents();
  // The track has not changed, yet resuming reports it a second time.
  EXPECT_EQ(reporting->nowPlaying, (QList<qint64>{1, 1}));

  drainEvents();
  const QDateTime before = *state().currentTrackStartTime;
  // Lets the clock move past the old start time. Otherwise both reports could fall in the same
  // millisecond, and the strict comparison below would fail.
  waitUntil([&] { return QDateTime::currentDateTime() > before; });
  await(container->notifier(playerProvider).toggleShuffle());
  drainEvents();
  EXPECT_EQ(reporting->nowPlaying, (QList<qint64>{1, 1, 1}))
      << "a shuffle change reports the track again";
  EXPECT_GT(*state().currentTrackStartTime, before);

  engine->ended();
  drainEvents();
  // Only the latest report is checked; how many the switch produces is left open.
  EXPECT_EQ(reporting->nowPlaying.last(), 2);
  EXPECT_EQ(currentId(), 2);
}

TEST_F(AppStateTest, ALoopOneRepeatIsReportedAsSuch) {
  play({1, 2});
  // One step from Off leads to One.
  await(container->notifier(playerProvider).cycleLoopMode());
  ASSERT_EQ(player->loopMode(), LoopMode::One);
  drainEvents();
  // Counted after the pending events have run, so reports caused by the load do not pass for the
  // repeat's.
  const auto reported = reporting->nowPlaying.size();
  engine->ended();
  drainEvents();
  EXPECT_EQ(reporting->repeats, (QList<qint64>{1}));
  EXPECT_EQ(reporting->nowPlaying.size(), reported) << "the repeat changes no sequence state";
}

TEST_F(AppStateTest, MediaItemsCarryTheTrackAndItsCover) {
  container.reset();
  // Finds a cover for track 2 alone, so one queue shows both an item with artwork and one without.
  artLookup = [](const LocatedMedia& m) -> QCoro::Task<std::optional<QString>> {
    co_return m.path.endsWith(QStringLiteral("2.flac"))
        ? std::optional<QString>(QStringLiteral("/covers/2.jpg"))
        : std::nullopt;
  };
  start();
  play({1, 2});
  const QStringList ids = entryIds();
  // Items are looked up by entry id, while the id inside the item is the track id as text.
  const auto first = app->mediaItem(ids[0]);
  const auto second = app->mediaItem(ids[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, "1");
  EXPECT_EQ(first->title, "Title 1");
  EXPECT_EQ(first->album, "Album");
  EXPECT_EQ(first->artist, "Artist");
  EXPECT_FALSE(first->artUri);
  EXPECT_EQ(second->artUri, QUrl::fromLocalFile(QStringLiteral("/covers/2.jpg")));
  await(app->removeEntryFromQueue(ids[1]));
  drainEvents();
  EXPECT_FALSE(app->mediaItem(ids[1])) << "items of entries that left the queue go";
}

TEST(CoverFileBeside, FindsCoverThenFolderImages) {
  TempDir dir;
  const QString track = dir.writeFile(QStringLiteral("a/1.flac"));
  EXPECT_EQ(await(coverFileBeside({MediaLocation::external, track})), std::nullopt);
  // The images are added one at a time, the less preferred first, so each result shows what that
  // file changes.
  const QString folder = dir.writeFile(QStringLiteral("a/folder.jpg"), "x");
  EXPECT_EQ(await(coverFileBeside({MediaLocation::external, track})), folder);
  const QString cover = dir.writeFile(QStringLiteral("a/cover.jpg"), "x");
  // folder.jpg is still there, so this shows that cover.jpg wins when both exist.
  EXPECT_EQ(await(coverFileBeside({MediaLocation::external, track})), cover);
}

// The whole text must be ASCII digits with at most a leading minus. Spaces, a plus sign,
// hexadecimal and other scripts' digits give nothing, and neither does the last case, whose 20
// digits do not fit 64 bits.
TEST(TrackIds, ParseStrictly) {
  EXPECT_EQ(parseTrackId(QStringLiteral("42")), 42);
  EXPECT_EQ(parseTrackId(QStringLiteral("-3")), -3);
  for (const char* bad :
       {"", "4 2", " 42", "42 ", "x", "4x", "0x10", "+4", "-", "٤٢", "99999999999999999999"})
    EXPECT_EQ(parseTrackId(QString::fromUtf8(bad)), std::nullopt) << bad;
}

TEST(TrackInsertionText, NamesTheValue) {
  // The text carries the type name in front of the value.
  EXPECT_EQ(toString(TrackInsertion::atCurrentIndex), "TrackInsertion.atCurrentIndex");
  EXPECT_EQ(toString(TrackInsertion::atEnd), "TrackInsertion.atEnd");
}

}  // namespace
}  // namespace sorvella::test
