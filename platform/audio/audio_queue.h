// The play queue's meaning, free of any audio engine: the entries, the shuffle order, the
// current entry, the loop and shuffle modes, and the rules that pick the next and previous entry.
//
// Indices count entries in queue order. Every edit that gets an index outside its range is
// ignored and reports false; nothing is ever undefined.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <random>

#include "platform/audio/audio_types.h"

namespace sorvella::platform {

class AudioQueue {
 public:
  // `seed` makes the shuffle order reproducible (tests); by default it is random.
  AudioQueue();
  explicit AudioQueue(quint32 seed);

  const QList<AudioEntry>& entries() const { return entries_; }
  int size() const { return int(entries_.size()); }
  bool isEmpty() const { return entries_.isEmpty(); }
  std::optional<int> currentIndex() const { return current_; }
  const AudioEntry* currentEntry() const;
  // A permutation of 0..size-1; the order played while shuffle is on.
  const QList<int>& shuffleIndices() const { return shuffle_; }
  QList<int> effectiveIndices() const;
  int indexOfId(const QString& id) const;

  LoopMode loopMode() const { return loopMode_; }
  bool shuffleModeEnabled() const { return shuffleEnabled_; }
  // Neither changes the shuffle order.
  void setLoopMode(LoopMode mode) { loopMode_ = mode; }
  void setShuffleModeEnabled(bool enabled) { shuffleEnabled_ = enabled; }

  SequenceState sequenceState() const;

  // Replaces every entry. Draws a new shuffle order with the initial entry at its front.
  // Entries without an id, or whose id already stands earlier in the list, get a fresh id.
  // An empty list leaves no current entry; a non-empty one needs 0 <= initialIndex < size.
  bool load(QList<AudioEntry> entries, int initialIndex);

  // Inserts before `index` (0..size). The new entries fall at random places of the shuffle order.
  // Inserting into an empty queue makes the first new entry current. Ids are made unique as in
  // load().
  bool insert(int index, QList<AudioEntry> entries);

  // Moves the entry at `from` so that it ends up at index `to`. The shuffle order keeps the
  // entries where they were in the playing order; the current entry stays current.
  bool move(int from, int to);
  // The target index of a drop onto `gap`, where gaps count the list as it stood before the
  // move (0 is before the first entry, size after the last): the entry lands at gap - 1 when
  // it came from before the gap, else at gap. Returns none when an index is out of range.
  static std::optional<int> gapToIndex(int from, int gap, int size);
  bool moveToGap(int from, int gap);

  struct Removal {
    bool removed = false;
    // The current entry was removed; the new current entry (if any) is currentIndex().
    bool currentRemoved = false;
    // The removed current entry had no successor in the playing order, so the first entry of
    // the playing order became current: playback should not simply run on.
    bool wrapped = false;
  };
  // Removes one entry. When it was the current one, its successor in the playing order becomes
  // current (wrapping around in loop mode all); without a successor, the first entry of the
  // playing order does.
  Removal remove(int index);
  void clear();

  bool setCurrentIndex(int index);

  // The entry that a skip forward or backward goes to: the current entry itself in loop mode
  // one; otherwise one step along the playing order, wrapping around in loop mode all and
  // stopping (none) at the ends in loop mode off. None without a current entry. The entry that
  // follows the current one when it plays to its end is nextIndex() as well.
  std::optional<int> nextIndex() const;
  std::optional<int> previousIndex() const;

 private:
  std::optional<int> step(int direction, bool honourLoopOne) const;
  void makeIdsUnique(QList<AudioEntry>& incoming) const;
  int randomBelow(int bound);

  QList<AudioEntry> entries_;
  QList<int> shuffle_;
  std::optional<int> current_;
  LoopMode loopMode_ = LoopMode::Off;
  bool shuffleEnabled_ = false;
  std::mt19937 random_;
};

}  // namespace sorvella::platform
