// The play queue's rules, played against an engine that the test drives.
#include "platform/audio/audio_player.h"

#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "tests/harness/wait.h"
#include "tests/platform/audio/fake_audio_engine.h"

namespace sorvella::platform {
namespace {

using test::await;
using test::FakeAudioEngine;

// Entry i gets the tag e0, e1 and so on, and a file of the same name. The tests use the tag to
// follow an entry through the queue and the file name to see what the engine was given. Another
// prefix tells inserted or replacing entries from the loaded ones.
QList<AudioEntry> makeEntries(int n, const QString& prefix = QStringLiteral("e")) {
  QList<AudioEntry> list;
  for (int i = 0; i < n; ++i)
    list << AudioEntry::fromLocalFile(QStringLiteral("/music/%1%2.flac").arg(prefix).arg(i),
                                      prefix + QString::number(i));
  return list;
}

// Holds a player on top of a fake engine that acts only when the test tells it to. A test calls
// the player, lets the engine report what happened with started(), ended() or failed(), and then
// checks the player's getters, its signals and the engine's record of opens and seeks.
class AudioPlayerTest : public ::testing::Test {
 protected:
  AudioPlayerTest() {
    auto fake = std::make_unique<FakeAudioEngine>();
    // The pointer has to be taken before the move, which leaves fake null.
    engine = fake.get();
    player = std::make_unique<AudioPlayer>(std::move(fake), 20240611u);
  }

  void load(int n, int initialIndex = 0, qint64 positionMs = 0) {
    load(makeEntries(n), initialIndex, positionMs);
  }
  void load(QList<AudioEntry> entries, int initialIndex = 0, qint64 positionMs = 0) {
    auto task = player->setAudioSource(std::move(entries), initialIndex, positionMs);
    // The load finishes once the engine reports the entry as open, so the report must come before
    // the await. The other way round the test would wait for something that it has yet to trigger.
    engine->started();
    await(std::move(task));
  }
  // Same order as in load(): start the task, let the engine report, then wait. It suits seeks that
  // open an entry; a seek within the current one is awaited directly in the tests.
  void seekTo(int index, qint64 positionMs = 0) {
    auto task = player->seek(positionMs, index);
    engine->started();
    await(std::move(task));
  }
  QStringList tags() const {
    QStringList out;
    // Gives an empty list both for a queue without entries and for a player without a source.
    // Tests that care about the difference ask sequence() itself.
    for (const auto& e : player->sequence().value_or(QList<AudioEntry>())) out << e.tag;
    return out;
  }
  // The entry indices in the order they are played, shuffled or not. The state is dereferenced
  // unchecked, so a source must have been loaded.
  QList<int> order() const { return player->sequenceState()->effectiveIndices(); }
  QString currentTag() const {
    const auto e = player->currentEntry();
    return e ? e->tag : QString();
  }

  // Borrowed from the player, which owns the engine: the pointer is invalid once the player is
  // reset or replaced.
  FakeAudioEngine* engine = nullptr;
  std::unique_ptr<AudioPlayer> player;
};

// --- next and previous -------------------------------------------------------------------------

struct StepCase {
  LoopMode loop;
  bool shuffle;
  int position;  // in the playing order: 0 first, 2 middle, 4 last of five
  int next;      // position that next goes to; -1 nothing happens
  int previous;
};

TEST_F(AudioPlayerTest, NextAndPreviousFollowLoopAndShuffle) {
  // Positions count along the playing order, so the shuffled rows expect the same numbers as the
  // plain ones. With loop all the ends join: from position 4 next goes to 0, and from 0 previous
  // goes to 4. Loop one stays where it is in both directions.
  const StepCase cases[] = {
      {LoopMode::Off, false, 0, 1, -1}, {LoopMode::Off, false, 2, 3, 1},
      {LoopMode::Off, false, 4, -1, 3}, {LoopMode::One, false, 0, 0, 0},
      {LoopMode::One, false, 2, 2, 2},  {LoopMode::One, false, 4, 4, 4},
      {LoopMode::All, false, 0, 1, 4},  {LoopMode::All, false, 2, 3, 1},
      {LoopMode::All, false, 4, 0, 3},  {LoopMode::Off, true, 0, 1, -1},
      {LoopMode::Off, true, 2, 3, 1},   {LoopMode::Off, true, 4, -1, 3},
      {LoopMode::One, true, 0, 0, 0},   {LoopMode::One, true, 2, 2, 2},
      {LoopMode::One, true, 4, 4, 4},   {LoopMode::All, true, 0, 1, 4},
      {LoopMode::All, true, 2, 3, 1},   {LoopMode::All, true, 4, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << int(c.loop) << " shuffle " << c.shuffle
                                    << " position " << c.position);
    // A new player for each row keeps the loop mode, the shuffle order and the engine's records of
    // one row out of the next.
    auto fake = std::make_unique<FakeAudioEngine>();
    engine = fake.get();
    player = std::make_unique<AudioPlayer>(std::move(fake), 99u);
    load(5, 2);
    player->setLoopMode(c.loop);
    player->setShuffleModeEnabled(c.shuffle);
    const QList<int> playOrder = order();
    if (c.shuffle) {
      // The shuffle order starts at the initial entry, and really differs from queue order.
      ASSERT_EQ(playOrder.first(), 2);
      // If both orders were equal, the shuffled rows would prove nothing beyond the plain ones.
      ASSERT_NE(playOrder, (QList<int>{0, 1, 2, 3, 4}));
    }

    for (const bool forward : {true, false}) {
      const int expected = forward ? c.next : c.previous;
      // Goes back to the starting position for both directions, because the step forward has
      // usually moved the current entry.
      seekTo(playOrder[c.position]);
      player->play();
      // Counted after the positioning above, which may open an entry itself, so that the
      // differences below belong to the step alone.
      const size_t opensBefore = engine->opens.size();
      const size_t seeksBefore = engine->seeks.size();
      auto task = forward ? player->seekToNext() : player->seekToPrevious();
      // Only a step to another entry opens a file and needs the engine's report. A restart in
      // place and a step that goes nowhere finish without one.
      if (engine->opens.size() > opensBefore) engine->started();
      await(std::move(task));
      // At the end of the order with loop off the current entry stays, and the check after the
      // branches shows that it also goes on playing.
      if (expected < 0) {
        EXPECT_EQ(engine->opens.size(), opensBefore) << "forward " << forward;
        EXPECT_EQ(player->currentIndex(), playOrder[c.position]);
      } else if (expected == c.position) {
        // Loop one restarts the entry in place.
        EXPECT_EQ(engine->opens.size(), opensBefore);
        ASSERT_EQ(engine->seeks.size(), seeksBefore + 1);
        EXPECT_EQ(engine->seeks.back(), 0);
        EXPECT_EQ(player->currentIndex(), playOrder[c.position]);
      } else {
        EXPECT_EQ(player->currentIndex(), playOrder[expected]) << "forward " << forward;
        EXPECT_EQ(engine->opens.back().startMs, 0);
        EXPECT_FALSE(engine->opens.back().paused) << "keeps playing";
      }
      EXPECT_TRUE(player->playing());
    }
  }
}

// Both tasks must finish by themselves, since no engine report is given here. Stepping must not
// create an empty queue either, so sequence() still has no value.
TEST_F(AudioPlayerTest, NextAndPreviousWithoutSourceDoNothing) {
  await(player->seekToNext());
  await(player->seekToPrevious());
  EXPECT_TRUE(engine->opens.empty());
  EXPECT_FALSE(player->sequence());
}

// --- playing to the end of an entry ------------------------------------------------------------

struct AdvanceCase {
  LoopMode loop;
  bool shuffle;
  int position;
  int then;  // position played after the end; -1: playback stops
};

// The follower is handed to the engine while the current entry still plays. When that entry ends,
// the engine has already switched, and the player only has to catch up with its index and state.
// The rows check this at the middle and at the ends of both orders.
TEST_F(AudioPlayerTest, EndOfEntryPreloadsAndSwitchesToTheFollower) {
  const AdvanceCase cases[] = {
      {LoopMode::Off, false, 0, 1}, {LoopMode::Off, false, 4, -1}, {LoopMode::One, false, 4, 4},
      {LoopMode::All, false, 4, 0}, {LoopMode::Off, true, 2, 3},   {LoopMode::Off, true, 4, -1},
      {LoopMode::All, true, 4, 0},  {LoopMode::One, true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << int(c.loop) << " shuffle " << c.shuffle
                                    << " position " << c.position);
    auto fake = std::make_unique<FakeAudioEngine>();
    engine = fake.get();
    player = std::make_unique<AudioPlayer>(std::move(fake), 5u);
    load(5, 1);
    player->setLoopMode(c.loop);
    player->setShuffleModeEnabled(c.shuffle);
    const QList<int> playOrder = order();
    seekTo(playOrder[c.position]);
    player->play();
    // The spies are set up after loading, mode changes and seeking, which send events of their
    // own. What they count comes from the end of the entry.
    QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
    QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
    const size_t opensBefore = engine->opens.size();

    if (c.then < 0) {
      // With no follower preloaded, the end of this entry is the end of playback.
      EXPECT_FALSE(engine->next);
      engine->ended();
      // Playback stops; the queue and its current entry stay.
      EXPECT_EQ(player->processingState(), ProcessingState::Completed);
      EXPECT_FALSE(player->playing());
      EXPECT_EQ(player->currentIndex(), playOrder[c.position]);
      EXPECT_EQ(player->sequence()->size(), 5);
      EXPECT_EQ(states.count(), 0);
    } else {
      // The row gives a place in the playing order, which is turned into a queue index here. For
      // loop all without shuffle at position 4, the follower is at position 0, which is e0.
      const int target = playOrder[c.then];
      ASSERT_TRUE(engine->next);
      EXPECT_EQ(engine->next->uri, player->sequence()->at(target).uri);
      engine->ended();
      EXPECT_EQ(player->currentIndex(), target);
      EXPECT_EQ(player->processingState(), ProcessingState::Ready);
      EXPECT_TRUE(player->playing());
      EXPECT_EQ(player->position(), 0);
      // A switch to another entry is one sequence-state event; a repeat of the same is none.
      EXPECT_EQ(states.count(), target == playOrder[c.position] ? 0 : 1);
      // Nothing new was opened: the switch was the engine's own, without a gap.
      EXPECT_EQ(engine->opens.size(), opensBefore);
    }
    EXPECT_EQ(sequences.count(), 0);
  }
}

// Entry 1 is the last of two and the loop is off, so its end completes the queue. The next play()
// has to open the file anew from 0, and the state stays Loading because the engine has not
// reported the start yet.
TEST_F(AudioPlayerTest, PlayAfterTheEndStartsTheCurrentEntryAgain) {
  load(2, 1);
  player->play();
  engine->ended();
  ASSERT_EQ(player->processingState(), ProcessingState::Completed);
  player->play();
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->processingState(), ProcessingState::Loading);
  EXPECT_EQ(engine->opens.back().uri, player->sequence()->at(1).uri);
  EXPECT_EQ(engine->opens.back().startMs, 0);
  EXPECT_FALSE(engine->opens.back().paused);
}

// The preloaded follower has to be replaced as soon as the mode changes, or the engine would run
// on into an entry chosen under the old mode. From the last of three entries, loop all leads to
// entry 0, loop one to entry 2 itself, and loop off to none.
TEST_F(AudioPlayerTest, ChangingModesReplacesTheFollower) {
  load(3, 2);
  EXPECT_FALSE(engine->next) << "last entry, loop off";
  player->setLoopMode(LoopMode::All);
  ASSERT_TRUE(engine->next);
  EXPECT_EQ(engine->next->uri, player->sequence()->at(0).uri);
  player->setLoopMode(LoopMode::One);
  EXPECT_EQ(engine->next->uri, player->sequence()->at(2).uri);
  player->setLoopMode(LoopMode::Off);
  EXPECT_FALSE(engine->next);
  // Shuffle switches which order is followed, never the shuffle order itself.
  const QList<int> shuffleOrder = player->sequenceState()->shuffleIndices;
  // Switching on, off and on again would show a new order if one were drawn when shuffle is
  // enabled.
  player->setShuffleModeEnabled(true);
  player->setShuffleModeEnabled(false);
  player->setShuffleModeEnabled(true);
  EXPECT_EQ(player->sequenceState()->shuffleIndices, shuffleOrder);
  EXPECT_EQ(order(), shuffleOrder);
}

// A repeat changes nothing that the sequence shows, so it is announced by a signal of its own;
// moving on to another entry is not a repeat.
TEST_F(AudioPlayerTest, ARepeatOfTheCurrentEntryIsAnnounced) {
  load(2, 0);
  QSignalSpy repeats(player.get(), &AudioPlayer::currentEntryRepeated);
  QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
  player->play();
  // The first end moves from e0 to e1, which is no repeat. With loop one set afterwards, the two
  // further ends both repeat e1.
  engine->ended();
  EXPECT_EQ(repeats.count(), 0);
  EXPECT_EQ(currentTag(), "e1");
  player->setLoopMode(LoopMode::One);
  // Changing the loop mode sends a state event of its own, which must not be counted with the
  // repeats.
  states.clear();
  engine->ended();
  engine->ended();
  ASSERT_EQ(repeats.count(), 2);
  EXPECT_EQ(repeats.at(0).at(0).value<AudioEntry>().tag, "e1");
  EXPECT_EQ(states.count(), 0);
  EXPECT_EQ(currentTag(), "e1");
}

// --- moves -------------------------------------------------------------------------------------

struct MoveCase {
  int from;
  // Gaps are counted in the queue before the move: gap 0 lies before the first entry and gap 5
  // after the last of five. Moving e1 onto gap 4 puts it in front of e4, so it ends up at index 3,
  // because taking it out shifts e2 and e3 down by one.
  int gap;
  QStringList after;  // empty: nothing changes
};

TEST_F(AudioPlayerTest, MoveToGap) {
  const MoveCase cases[] = {
      {1, 4, {"e0", "e2", "e3", "e1", "e4"}},
      {3, 0, {"e3", "e0", "e1", "e2", "e4"}},
      {0, 5, {"e1", "e2", "e3", "e4", "e0"}},
      {4, 0, {"e4", "e0", "e1", "e2", "e3"}},
      {2, 3, {}},  // i onto gap i+1
      {2, 2, {}},  // i onto gap i
      {5, 0, {}},
      {-1, 2, {}},
      {0, 6, {}},
      {0, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " onto gap " << c.gap);
    // Loading again puts the five entries back in order with e1 current. The first row therefore
    // moves the current entry itself, and the others leave it in place or shift it.
    load(5, 1);
    const QString current = currentTag();
    const size_t opens = engine->opens.size();
    QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
    QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
    player->moveEntryToGap(c.from, c.gap);
    // The ignored rows are the two gaps beside the entry itself, source indices outside 0 to 4,
    // and gaps outside 0 to 5. None of them may send an event.
    if (c.after.isEmpty()) {
      EXPECT_EQ(tags(), (QStringList{"e0", "e1", "e2", "e3", "e4"}));
      EXPECT_EQ(sequences.count(), 0);
      EXPECT_EQ(states.count(), 0);
    } else {
      EXPECT_EQ(tags(), c.after);
      EXPECT_EQ(sequences.count(), 1);
      EXPECT_EQ(states.count(), 1);
    }
    // The current entry stays current wherever it went, and keeps playing undisturbed.
    EXPECT_EQ(currentTag(), current);
    EXPECT_EQ(engine->opens.size(), opens);
  }
}

TEST_F(AudioPlayerTest, MoveInShuffleKeepsThePlayingOrderOfEntries) {
  load(6, 0);
  player->setShuffleModeEnabled(true);
  // Names the entries in playing order. Indices would not do for the comparison, since the move
  // renumbers them.
  auto playedTags = [&] {
    QStringList out;
    for (int i : order()) out << player->sequence()->at(i).tag;
    return out;
  };
  const QStringList before = playedTags();
  // The queue becomes e0, e2, e3, e4, e1, e5. In the shuffle order, index 1 must turn into 4, and
  // indices 2, 3 and 4 must drop by one. If the indices stayed as they were, other entries would
  // be played in those places.
  ASSERT_TRUE(player->moveEntryToGap(1, 5));
  EXPECT_EQ(playedTags(), before);
  // What follows the current entry is still the shuffle order's next one.
  ASSERT_TRUE(engine->next);
  // Shuffle starts at the initial entry, so the current one is before[0] and its follower is
  // before[1].
  EXPECT_EQ(engine->next->uri.fileName(), before[1] + ".flac");
}

// --- inserts -----------------------------------------------------------------------------------

TEST_F(AudioPlayerTest, InsertWithoutSourceIsIgnored) {
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
  // Without a source each queue change answers false. The two modes may be set, but they must not
  // bring a sequence state into being or send an event.
  EXPECT_FALSE(player->insertEntries(0, makeEntries(2)));
  player->setLoopMode(LoopMode::All);
  player->setShuffleModeEnabled(true);
  EXPECT_FALSE(player->moveEntry(0, 1));
  EXPECT_FALSE(player->removeEntry(0));
  EXPECT_FALSE(player->clear());
  EXPECT_FALSE(player->sequence());
  EXPECT_FALSE(player->sequenceState());
  EXPECT_EQ(sequences.count(), 0);
  EXPECT_EQ(states.count(), 0);
  EXPECT_TRUE(engine->opens.empty());
}

TEST_F(AudioPlayerTest, InsertAfterCurrentAndAtEnd) {
  load(3, 1);
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  // The current index is 1, so the new entries go in at 2 and push e2 back to 4.
  ASSERT_TRUE(player->insertEntries(*player->currentIndex() + 1, makeEntries(2, "n")));
  EXPECT_EQ(tags(), (QStringList{"e0", "e1", "n0", "n1", "e2"}));
  // An index equal to the size is valid and appends.
  ASSERT_TRUE(player->insertEntries(player->sequence()->size(), makeEntries(1, "z")));
  EXPECT_EQ(tags(), (QStringList{"e0", "e1", "n0", "n1", "e2", "z0"}));
  EXPECT_EQ(sequences.count(), 2);
  EXPECT_EQ(currentTag(), "e1");
  // The gapless follower is now the inserted entry.
  ASSERT_TRUE(engine->next);
  EXPECT_EQ(engine->next->uri.fileName(), "n0.flac");
  // Before the current entry: the current entry's index moves, nothing reopens.
  const size_t opens = engine->opens.size();
  // The index of e1 rises from 1 to 2 with the entry put in front of it.
  ASSERT_TRUE(player->insertEntries(0, makeEntries(1, "a")));
  EXPECT_EQ(player->currentIndex(), 2);
  EXPECT_EQ(currentTag(), "e1");
  EXPECT_EQ(engine->opens.size(), opens);
  // Indices beyond the ends are refused, not clamped to the nearest valid place.
  EXPECT_FALSE(player->insertEntries(99, makeEntries(1, "x")));
  EXPECT_FALSE(player->insertEntries(-1, makeEntries(1, "x")));
}

TEST_F(AudioPlayerTest, InsertInShuffleFallsAtRandomPlacesOfThePlayingOrder) {
  load(8, 3);
  player->setShuffleModeEnabled(true);
  const QList<int> orderBefore = order();
  QStringList tagsInOrderBefore;
  // Kept as tags, because the indices in orderBefore no longer fit once the insert has shifted the
  // entries behind it.
  for (int i : orderBefore) tagsInOrderBefore << player->sequence()->at(i).tag;

  ASSERT_TRUE(player->insertEntries(4, makeEntries(3, "n")));
  // Queue order: right after the current entry.
  EXPECT_EQ(tags().mid(3, 4), (QStringList{"e3", "n0", "n1", "n2"}));
  // The playing order is still a permutation, the old entries keep their relative order and
  // the current entry keeps its place.
  QList<int> sorted = order();
  // Sorted, the order must read 0 to 10, for 8 old and 3 new entries. That shows no index is
  // missing, doubled or out of range, whatever places the shuffle picked.
  std::sort(sorted.begin(), sorted.end());
  QList<int> all(11);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all);
  QStringList oldInOrder;
  // Dropping the new entries, whose tags start with n, leaves the old ones in playing order for
  // the comparison.
  for (int i : order())
    if (!player->sequence()->at(i).tag.startsWith('n')) oldInOrder << player->sequence()->at(i).tag;
  EXPECT_EQ(oldInOrder, tagsInOrderBefore);
  EXPECT_EQ(currentTag(), "e3");
}

TEST_F(AudioPlayerTest, InsertAfterClearMakesTheFirstNewEntryCurrentWithoutPlaying) {
  load(3);
  player->play();
  // Clearing leaves an empty queue, which is still a source. That is why the insert below
  // succeeds, while the same call on a player that was given no source is refused.
  ASSERT_TRUE(player->clear());
  player->pause();
  EXPECT_EQ(player->sequence()->size(), 0);
  EXPECT_FALSE(player->currentIndex());
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  QSignalSpy index(player.get(), &AudioPlayer::currentIndexChanged);
  ASSERT_TRUE(player->insertEntries(0, makeEntries(2, "n")));
  EXPECT_EQ(tags(), (QStringList{"n0", "n1"}));
  // An empty queue has no current entry, so the insert has to choose one. The first new entry is
  // opened at once but paused, and the index signal reports 0 a single time.
  EXPECT_EQ(player->currentIndex(), 0);
  EXPECT_EQ(sequences.count(), 1);
  ASSERT_EQ(index.count(), 1);
  EXPECT_EQ(index.at(0).at(0).toInt(), 0);
  EXPECT_EQ(engine->openUri().fileName(), "n0.flac");
  EXPECT_TRUE(engine->opens.back().paused);
  EXPECT_FALSE(player->playing());
}

TEST_F(AudioPlayerTest, DuplicatesAreSeparateEntries) {
  const AudioEntry one = AudioEntry::fromLocalFile("/music/same.flac", "7");
  // The first two entries share one id and the third has none. The first keeps its id, while the
  // second and the third are given new ones, so that the same file can stand in the queue several
  // times.
  load(QList<AudioEntry>{one, one, AudioEntry{QString(), one.uri, "7"}});
  const auto seq = *player->sequence();
  ASSERT_EQ(seq.size(), 3);
  EXPECT_EQ(seq[0].id, one.id);
  EXPECT_NE(seq[1].id, seq[0].id);
  EXPECT_FALSE(seq[2].id.isEmpty());
  EXPECT_NE(seq[2].id, seq[1].id);
  // Inserting the very same entries again still gives new stands in the queue.
  ASSERT_TRUE(player->insertEntries(3, {seq[0]}));
  EXPECT_EQ(player->sequence()->size(), 4);
  // A set drops equal values, so a size of 4 means that the four ids all differ.
  EXPECT_EQ(QSet<QString>({player->sequence()->at(0).id, player->sequence()->at(1).id,
                           player->sequence()->at(2).id, player->sequence()->at(3).id})
                .size(),
            4);
  // Removing one stand leaves the others.
  ASSERT_TRUE(player->removeEntry(1));
  EXPECT_EQ(player->sequence()->size(), 3);
  EXPECT_EQ(player->sequence()->at(0).id, one.id);
}

// --- removal and clear -------------------------------------------------------------------------

TEST_F(AudioPlayerTest, RemovingTheCurrentEntryGoesOnWithItsSuccessor) {
  load(4, 1);
  player->play();
  // Entry e2 moves up into index 1, so the current index may keep its value while the current
  // entry changes. The engine therefore has to open e2, and it does so unpaused, because the
  // player was playing.
  ASSERT_TRUE(player->removeEntry(1));
  EXPECT_EQ(tags(), (QStringList{"e0", "e2", "e3"}));
  EXPECT_EQ(currentTag(), "e2");
  EXPECT_EQ(engine->openUri().fileName(), "e2.flac");
  EXPECT_FALSE(engine->opens.back().paused);
  EXPECT_TRUE(player->playing());
  // Reports e2 as open, so that the next part starts from an entry that is really playing.
  engine->started();
  // The last one, with nothing after it: the first becomes current, paused at its start.
  seekTo(2);
  // Index 2 is e3, the last entry left in the queue. Playback does not wrap round to e0: that
  // entry only becomes current, and it waits paused.
  ASSERT_TRUE(player->removeEntry(2));
  EXPECT_EQ(currentTag(), "e0");
  EXPECT_FALSE(player->playing());
  EXPECT_TRUE(engine->opens.back().paused);
  EXPECT_FALSE(player->removeEntry(7));
  EXPECT_FALSE(player->removeEntry(-1));
}

TEST_F(AudioPlayerTest, ClearEmptiesTheQueueOnce) {
  load(3, 1);
  player->play();
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
  QSignalSpy index(player.get(), &AudioPlayer::currentIndexChanged);
  ASSERT_TRUE(player->clear());
  ASSERT_EQ(sequences.count(), 1);
  EXPECT_TRUE(sequences.at(0).at(0).value<QList<AudioEntry>>().isEmpty());
  EXPECT_EQ(states.count(), 1);
  ASSERT_EQ(index.count(), 1);
  // The signal carries -1 for no current entry, where the getter gives an empty optional.
  EXPECT_EQ(index.at(0).at(0).toInt(), -1);
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
  // A current of 0 on the fake engine means that nothing is open, as after stop().
  EXPECT_EQ(engine->current, 0u);
  EXPECT_FALSE(player->duration());
  // Transport on an empty queue does nothing.
  player->pause();
  // With no entry to open, play() must not even leave the player marked as playing. The two tasks
  // below have to finish without an engine report.
  player->play();
  EXPECT_FALSE(player->playing());
  await(player->seekToNext());
  await(player->seek(1000));
  EXPECT_EQ(player->position(), 0);
}

// --- sequence events ---------------------------------------------------------------------------

TEST_F(AudioPlayerTest, OneSequenceEventPerChangeAndNoneBeforeTheFirstLoad) {
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  QSignalSpy states(player.get(), &AudioPlayer::sequenceStateChanged);
  // Mode changes before a source exists have no sequence state to report, so they stay silent.
  player->setShuffleModeEnabled(true);
  player->setShuffleModeEnabled(false);
  EXPECT_EQ(states.count(), 0);

  auto task = player->setAudioSource(makeEntries(4), 0);
  // Not shown before the entry has opened.
  EXPECT_EQ(sequences.count(), 0);
  EXPECT_FALSE(player->sequence());
  engine->started();
  await(std::move(task));
  EXPECT_EQ(sequences.count(), 1);
  EXPECT_EQ(states.count(), 1);

  // The expected counts are those of one step alone. The steps build on each other, so their order
  // matters: each works on the queue and the modes that the steps before it left.
  struct Step {
    const char* what;
    std::function<void()> run;
    int sequenceEvents;
    int stateEvents;
  };
  // The move takes e0, the current entry, away from index 0, so the later seek to 0 does reach
  // another entry. Loop all is set before the advance, so there is a follower wherever that entry
  // stands in the shuffle order.
  const Step steps[] = {
      {"insert", [&] { player->insertEntries(1, makeEntries(1, "n")); }, 1, 1},
      {"move", [&] { player->moveEntry(0, 3); }, 1, 1},
      {"remove", [&] { player->removeEntry(4); }, 1, 1},
      {"shuffle on", [&] { player->setShuffleModeEnabled(true); }, 0, 1},
      {"shuffle on again", [&] { player->setShuffleModeEnabled(true); }, 0, 0},
      {"loop all", [&] { player->setLoopMode(LoopMode::All); }, 0, 1},
      {"seek elsewhere", [&] { seekTo(0); }, 0, 1},
      {"seek in place", [&] { await(player->seek(5000)); }, 0, 0},
      {"advance", [&] { engine->ended(); }, 0, 1},
      {"empty insert", [&] { player->insertEntries(0, {}); }, 0, 0},
      {"clear", [&] { player->clear(); }, 1, 1},
      {"clear again", [&] { player->clear(); }, 0, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // The spies run through the whole test, so a step is measured by the difference.
    const int seqBefore = int(sequences.count());
    const int stateBefore = int(states.count());
    step.run();
    EXPECT_EQ(sequences.count() - seqBefore, step.sequenceEvents);
    EXPECT_EQ(states.count() - stateBefore, step.stateEvents);
    // Each event carries the value the getters give.
    if (states.count() > stateBefore) {
      // Steps that send no event are left out, as the last event would be that of an earlier step.
      EXPECT_EQ(states.last().at(0).value<SequenceState>(), *player->sequenceState());
    }
  }
}

// --- loading and its failures ------------------------------------------------------------------

TEST_F(AudioPlayerTest, LoadOpensTheInitialEntryPausedAtThePosition) {
  // The open request goes out inside the call, before the task is awaited, and it already carries
  // the start position. The player shows 61000 from then on, although nothing has been opened yet.
  auto task = player->setAudioSource(makeEntries(3), 2, 61000);
  ASSERT_EQ(engine->opens.size(), 1u);
  EXPECT_EQ(engine->opens[0].uri.fileName(), "e2.flac");
  EXPECT_EQ(engine->opens[0].startMs, 61000);
  EXPECT_TRUE(engine->opens[0].paused);
  EXPECT_EQ(player->processingState(), ProcessingState::Loading);
  engine->position(3000);  // still the old file's report: ignored while loading
  EXPECT_EQ(player->position(), 61000);
  engine->started(185000);
  await(std::move(task));
  EXPECT_EQ(player->processingState(), ProcessingState::Ready);
  EXPECT_EQ(player->duration(), 185000);
  EXPECT_EQ(player->currentIndex(), 2);
  EXPECT_FALSE(player->playing());
  // After the engine's start report, position reports count again.
  engine->position(62000);
  EXPECT_EQ(player->position(), 62000);
}

TEST_F(AudioPlayerTest, AFailedLoadReachesTheTaskAndLeavesTheQueueAsItWas) {
  // First load fails: still no source.
  auto first = player->setAudioSource(makeEntries(2), 0);
  engine->failed("missing.flac: loading failed");
  // Set up after the first failure, so the count below covers the second load.
  QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
  EXPECT_THROW(await(std::move(first)), AudioError);
  EXPECT_FALSE(player->sequence());
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);

  load(3, 1, 4000);
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  // The new list is held back until its first entry opens. When that fails, the entries, the
  // current entry and its position are still those of the load before.
  auto second = player->setAudioSource(makeEntries(5, "x"), 0);
  engine->failed();
  // The interruption is caught first, so that it is told apart from a failed open even if it is a
  // kind of AudioError.
  try {
    await(std::move(second));
    ADD_FAILURE() << "no error";
  } catch (const AudioLoadInterrupted&) {
    ADD_FAILURE() << "not an interruption";
  } catch (const AudioError& e) {
    EXPECT_EQ(e.message(), "cannot open");
  }
  EXPECT_EQ(tags(), (QStringList{"e0", "e1", "e2"}));
  EXPECT_EQ(currentTag(), "e1");
  EXPECT_EQ(player->position(), 4000);
  EXPECT_EQ(sequences.count(), 0);
  EXPECT_EQ(errors.count(), 0) << "the task got it";
  // play() opens the old entry again where it stood.
  player->play();
  EXPECT_EQ(engine->openUri().fileName(), "e1.flac");
  EXPECT_EQ(engine->opens.back().startMs, 4000);
}

TEST_F(AudioPlayerTest, ANewerLoadInterruptsTheOlder) {
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  auto first = player->setAudioSource(makeEntries(2, "a"), 0);
  auto second = player->setAudioSource(makeEntries(2, "b"), 1);
  // One report is enough: it belongs to the newer load, and the older task ends with the
  // interruption instead of waiting on. The list with the a entries is not shown at any time,
  // hence the single sequence event.
  engine->started();
  EXPECT_THROW(await(std::move(first)), AudioLoadInterrupted);
  await(std::move(second));
  EXPECT_EQ(tags(), (QStringList{"b0", "b1"}));
  EXPECT_EQ(currentTag(), "b1");
  EXPECT_EQ(sequences.count(), 1);
}

TEST_F(AudioPlayerTest, StopDuringALoadInterruptsIt) {
  load(2);
  auto task = player->setAudioSource(makeEntries(3, "x"), 0);
  // No engine report follows, so stop() itself has to end the waiting task. The list being loaded
  // is dropped and the old queue stays.
  player->stop();
  EXPECT_THROW(await(std::move(task)), AudioLoadInterrupted);
  EXPECT_EQ(tags(), (QStringList{"e0", "e1"}));
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
}

TEST_F(AudioPlayerTest, ALoadStillWaitingWhenThePlayerGoesIsInterrupted) {
  auto task = player->setAudioSource(makeEntries(2), 0);
  // Destroys the engine along with the player, so engine must not be used below. The task outlives
  // both and still has to end, or whoever awaits it would hang.
  player.reset();
  EXPECT_THROW(await(std::move(task)), AudioLoadInterrupted);
}

TEST_F(AudioPlayerTest, BadInitialIndexIsAnErrorAndChangesNothing) {
  load(2);
  // Index 3 is one past the last of three entries. The error comes without any engine report, and
  // the one open counted below is that of load(2).
  EXPECT_THROW(await(player->setAudioSource(makeEntries(3, "x"), 3)), AudioError);
  EXPECT_THROW(await(player->setAudioSource(makeEntries(3, "x"), -1)), AudioError);
  EXPECT_EQ(tags(), (QStringList{"e0", "e1"}));
  EXPECT_EQ(engine->opens.size(), 1u);
}

TEST_F(AudioPlayerTest, AnEmptySourceGivesAnEmptyQueueAtOnce) {
  QSignalSpy sequences(player.get(), &AudioPlayer::sequenceChanged);
  // There is no entry to open, so the task finishes without the engine. Afterwards sequence()
  // holds an empty list, unlike before the first load, when it holds no value.
  await(player->setAudioSource({}, 0));
  ASSERT_TRUE(player->sequence());
  EXPECT_TRUE(player->sequence()->isEmpty());
  EXPECT_EQ(sequences.count(), 1);
  EXPECT_TRUE(engine->opens.empty());
}

TEST_F(AudioPlayerTest, AFollowerThatFailsStopsTheQueueOnItAndIsReported) {
  load(3, 0);
  player->play();
  QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
  // The engine has left e0 and could not open the follower. The queue does not skip on to e2: it
  // stands on e1, idle, and the error goes out by signal because no task is waiting for it.
  engine->endedIntoFailure("e1.flac: loading failed");
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toString(), "e1.flac: loading failed");
  EXPECT_EQ(currentTag(), "e1");
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
}

TEST_F(AudioPlayerTest, AFollowerThatFailsEarlyLetsTheCurrentEntryPlayOut) {
  load(3, 0);
  player->play();
  QSignalSpy errors(player.get(), &AudioPlayer::errorOccurred);
  // The follower fails while e0 is still playing. The failure is held back until e0 ends, so the
  // listener hears the entry to its end and the error is reported together with the switch to e1.
  engine->followerFailsEarly("e1.flac: loading failed");
  EXPECT_EQ(errors.count(), 0);
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(currentTag(), "e0");
  engine->position(5000);
  EXPECT_EQ(player->position(), 5000);
  engine->ended();
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(currentTag(), "e1");
  EXPECT_FALSE(player->playing());
}

TEST_F(AudioPlayerTest, ASeekToAnEntryThatFailsReachesItsTask) {
  load(3, 0);
  auto task = player->seek(0, 2);
  engine->failed("gone");
  EXPECT_THROW(await(std::move(task)), AudioError);
  // Unlike a failed load, a failed seek leaves the queue on the entry it was heading for.
  EXPECT_EQ(currentTag(), "e2");
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
}

// --- seeking, volume ---------------------------------------------------------------------------

TEST_F(AudioPlayerTest, SeekClampsAndIgnoresBadIndices) {
  load(3, 0);  // duration 180 s
  await(player->seek(-500));
  EXPECT_EQ(engine->seeks.back(), 0);
  // The end of the range is the entry's duration of 180000 ms, so 999999 is cut to that.
  await(player->seek(999999));
  EXPECT_EQ(engine->seeks.back(), 180000);
  EXPECT_EQ(player->position(), 180000);
  const size_t opens = engine->opens.size();
  // Indices outside 0 to 2 make the whole seek void: the tasks finish, nothing is opened and the
  // current entry stays.
  await(player->seek(0, 3));
  await(player->seek(0, -1));
  EXPECT_EQ(engine->opens.size(), opens);
  EXPECT_EQ(player->currentIndex(), 0);
}

TEST_F(AudioPlayerTest, SeekWhileOpeningWaitsForTheEntry) {
  auto task = player->setAudioSource(makeEntries(2), 0);
  // This task finishes at once, before the entry is open. The player shows the wanted position
  // straight away and sends the seek to the engine after the start report, so the old position of
  // 10 must not overwrite it.
  await(player->seek(42000));
  EXPECT_TRUE(engine->seeks.empty());
  EXPECT_EQ(player->position(), 42000);
  engine->position(10);  // stale
  engine->started();
  await(std::move(task));
  ASSERT_EQ(engine->seeks.size(), 1u);
  EXPECT_EQ(engine->seeks[0], 42000);
  EXPECT_EQ(player->position(), 42000);
}

TEST_F(AudioPlayerTest, VolumeIsClampedAndNotANumberIgnored) {
  EXPECT_EQ(engine->volume, 1.0);
  QSignalSpy changes(player.get(), &AudioPlayer::volumeChanged);
  player->setVolume(0.25);
  player->setVolume(0.25);
  player->setVolume(std::numeric_limits<double>::quiet_NaN());
  player->setVolume(7);
  player->setVolume(-3);
  // Of the five calls three count: 0.25, then 7 cut to 1.0, then -3 raised to 0.0. The repeated
  // 0.25 changes nothing. NaN has to be turned away separately, since comparisons with it are
  // false and a clamp would let it through.
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(player->volume(), 0.0);
  EXPECT_EQ(engine->volume, 0.0);
}

TEST_F(AudioPlayerTest, PlayAndPauseDriveTheEngineAndReportState) {
  load(1);
  QSignalSpy states(player.get(), &AudioPlayer::stateChanged);
  player->play();
  player->play();
  EXPECT_FALSE(engine->paused);
  player->pause();
  EXPECT_TRUE(engine->paused);
  // The second play() changes nothing and sends no event, so one play and one pause are left.
  ASSERT_EQ(states.count(), 2);
  EXPECT_TRUE(states.at(0).at(0).value<PlayerState>().playing);
  EXPECT_FALSE(states.at(1).at(0).value<PlayerState>().playing);
  player->stop();
  EXPECT_EQ(player->processingState(), ProcessingState::Idle);
  // Stopping closes the file in the engine, so a later play() has to load e0 again and not just
  // lift the pause.
  EXPECT_EQ(engine->current, 0u);
  // The queue stays; play() opens the entry again.
  player->play();
  EXPECT_EQ(player->processingState(), ProcessingState::Loading);
  EXPECT_EQ(engine->openUri().fileName(), "e0.flac");
}

}  // namespace
}  // namespace sorvella::platform
