/*
 * Keeps a play queue as a list of entries plus a shuffle permutation and an optional current
 * index, both of which refer to entries by position. Each edit of the list therefore renumbers the
 * permutation and the current index in the same call, so that they go on naming the same entries.
 * Navigation looks up the current index in the playing order and steps from there. Index checks
 * come before the first change, so a refused edit leaves the queue untouched.
 */
#include "platform/audio/audio_queue.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace sorvella::platform {

namespace {
QString freshId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
}  // namespace

AudioEntry AudioEntry::create(const QUrl& uri, const QString& tag) {
  return AudioEntry{freshId(), uri, tag};
}

AudioEntry AudioEntry::fromLocalFile(const QString& path, const QString& tag) {
  return create(QUrl::fromLocalFile(path), tag);
}

QList<int> SequenceState::effectiveIndices() const {
  if (shuffleModeEnabled) return shuffleIndices;
  QList<int> order(sequence.size());
  for (int i = 0; i < order.size(); ++i) order[i] = i;
  return order;
}

std::optional<AudioEntry> SequenceState::currentEntry() const {
  if (!currentIndex || *currentIndex < 0 || *currentIndex >= sequence.size()) return std::nullopt;
  return sequence[*currentIndex];
}

AudioQueue::AudioQueue() : random_(std::random_device{}()) {}
AudioQueue::AudioQueue(quint32 seed) : random_(seed) {}

// The pointer leads into entries_, so it must not be kept across an edit of the queue.
const AudioEntry* AudioQueue::currentEntry() const {
  return current_ ? &entries_[*current_] : nullptr;
}

QList<int> AudioQueue::effectiveIndices() const {
  if (shuffleEnabled_) return shuffle_;
  QList<int> order(entries_.size());
  for (int i = 0; i < order.size(); ++i) order[i] = i;
  return order;
}

int AudioQueue::indexOfId(const QString& id) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id) return i;
  return -1;
}

SequenceState AudioQueue::sequenceState() const {
  return SequenceState{entries_, current_, shuffle_, shuffleEnabled_, loopMode_};
}

// The distribution includes both ends, hence bound - 1; bound must be at least 1.
int AudioQueue::randomBelow(int bound) {
  return std::uniform_int_distribution<int>(0, bound - 1)(random_);
}

void AudioQueue::makeIdsUnique(QList<AudioEntry>& incoming) const {
  QSet<QString> seen;
  for (const auto& e : entries_) seen.insert(e.id);
  for (auto& e : incoming) {
    if (e.id.isEmpty() || seen.contains(e.id)) e.id = freshId();
    seen.insert(e.id);
  }
}

bool AudioQueue::load(QList<AudioEntry> entries, int initialIndex) {
  if (!entries.isEmpty() && (initialIndex < 0 || initialIndex >= entries.size())) return false;
  // Emptied before the id check, so ids of the outgoing queue do not count as taken and reloading
  // the same entries keeps their ids.
  entries_.clear();
  makeIdsUnique(entries);
  entries_ = std::move(entries);
  shuffle_.resize(entries_.size());
  for (int i = 0; i < shuffle_.size(); ++i) shuffle_[i] = i;
  std::shuffle(shuffle_.begin(), shuffle_.end(), random_);
  if (entries_.isEmpty()) {
    current_.reset();
  } else {
    // With shuffle order 2, 0, 1 and initial index 1 this gives 1, 2, 0, so shuffled play starts
    // at the chosen entry and still reaches all the others.
    shuffle_.removeOne(initialIndex);
    shuffle_.prepend(initialIndex);
    current_ = initialIndex;
  }
  return true;
}

bool AudioQueue::insert(int index, QList<AudioEntry> entries) {
  if (index < 0 || index > entries_.size()) return false;
  if (entries.isEmpty()) return false;
  makeIdsUnique(entries);
  const int count = int(entries.size());
  const bool wasEmpty = entries_.isEmpty();
  // Old positions shift before new ones join, or the new ones would be shifted too. Inserting two
  // entries at 1 turns 2, 0, 1 into 4, 0, 3, which leaves 1 and 2 free for them.
  for (int& p : shuffle_)
    if (p >= index) p += count;
  for (int i = 0; i < count; ++i) {
    entries_.insert(index + i, entries[i]);
    // The + 1 lets an entry also land after the last one.
    shuffle_.insert(randomBelow(int(shuffle_.size()) + 1), index + i);
  }
  if (wasEmpty)
    current_ = 0;
  else if (current_ && *current_ >= index)
    *current_ += count;
  return true;
}

bool AudioQueue::move(int from, int to) {
  const int n = size();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  entries_.move(from, to);
  // Maps an old position to its new one. Moving 0 to 2 sends 0 to 2, 1 to 0 and 2 to 1.
  auto remap = [&](int p) {
    if (p == from) return to;
    if (from < to && p > from && p <= to) return p - 1;
    if (to < from && p >= to && p < from) return p + 1;
    return p;
  };
  for (int& p : shuffle_) p = remap(p);
  if (current_) current_ = remap(*current_);
  return true;
}

std::optional<int> AudioQueue::gapToIndex(int from, int gap, int size) {
  if (from < 0 || from >= size || gap < 0 || gap > size) return std::nullopt;
  // Taking the entry out closes its old place, so gaps behind it drop by one: from 1, gap 3 gives
  // index 2. Gaps 1 and 2 both give 1, which move() refuses as no change.
  return from < gap ? gap - 1 : gap;
}

bool AudioQueue::moveToGap(int from, int gap) {
  const auto to = gapToIndex(from, gap, size());
  return to && move(from, *to);
}

AudioQueue::Removal AudioQueue::remove(int index) {
  Removal result;
  if (index < 0 || index >= size()) return result;
  result.removed = true;
  std::optional<QString> successorId;
  if (current_ && *current_ == index) {
    result.currentRemoved = true;
    // Loop one is disregarded here, since it would name the very entry being removed. The
    // successor is kept by id because its index may shift with the removal.
    if (const auto next = step(+1, false); next && *next != index) successorId = entries_[*next].id;
  }
  entries_.removeAt(index);
  shuffle_.removeOne(index);
  for (int& p : shuffle_)
    if (p > index) --p;
  if (entries_.isEmpty()) {
    current_.reset();
  } else if (result.currentRemoved) {
    if (successorId) {
      current_ = indexOfId(*successorId);
    } else {
      current_ = effectiveIndices().first();
      result.wrapped = true;
    }
  } else if (current_ && *current_ > index) {
    --*current_;
  }
  return result;
}

void AudioQueue::clear() {
  entries_.clear();
  shuffle_.clear();
  current_.reset();
}

bool AudioQueue::setCurrentIndex(int index) {
  if (index < 0 || index >= size()) return false;
  current_ = index;
  return true;
}

std::optional<int> AudioQueue::step(int direction, bool honourLoopOne) const {
  if (!current_) return std::nullopt;
  if (honourLoopOne && loopMode_ == LoopMode::One) return current_;
  const QList<int> order = effectiveIndices();
  const int at = int(order.indexOf(*current_));
  if (at < 0) return std::nullopt;
  int target = at + direction;
  if (target < 0 || target >= order.size()) {
    if (loopMode_ != LoopMode::All) return std::nullopt;
    // Adding the size first keeps the remainder from being negative: stepping back from place 0 of
    // 3 gives (-1 + 3) % 3 = 2.
    target = (target + int(order.size())) % int(order.size());
  }
  return order[target];
}

std::optional<int> AudioQueue::nextIndex() const {
  return step(+1, true);
}
std::optional<int> AudioQueue::previousIndex() const {
  return step(-1, true);
}

}  // namespace sorvella::platform
