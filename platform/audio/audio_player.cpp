/*
 * Keeps the queue, the engine and the published state in step. A command changes the queue, opens
 * an item under a fresh number and publishes the differences; the engine's reports come back with
 * that number and are matched against the current item and the follower. A new source stays
 * provisional until its item starts: beforeLoad_ holds the old queue and publish() stays silent,
 * and a failure or stop() puts the old queue back. Commands that have to wait for an item park a
 * Waiter, which the report about that item finishes.
 */
#include "platform/audio/audio_player.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <coroutine>

namespace sorvella::platform {

// A command's task waiting for the engine to open one item. Lives as long as the awaiting
// coroutine holds it; the resumption is queued, so a waiting coroutine never runs inside the
// player's own event handling.
class AudioPlayer::Waiter : public QObject {
 public:
  // The end of a Load also decides whether the new queue is kept or reverted; a Seek only waits.
  enum class Kind { Load, Seek };
  explicit Waiter(Kind k) : kind(k) {}

  // The first result wins and later calls do nothing. The handle is taken out before the
  // resumption is queued, so a coroutine is resumed at most once; if none is suspended yet,
  // await_ready() sees `finished` and it does not suspend at all.
  void finish(const QString& message = {}, bool interruptedLoad = false) {
    if (finished) return;
    finished = true;
    error = message;
    interrupted = interruptedLoad;
    if (auto h = std::exchange(handle, {}))
      QMetaObject::invokeMethod(
          this, [h] { h.resume(); }, Qt::QueuedConnection);
  }

  struct Awaitable {
    Waiter* waiter;
    bool await_ready() const noexcept { return waiter->finished; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->handle = h; }
    void await_resume() const noexcept {}
  };

  Kind kind;
  quint64 item = 0;
  bool finished = false;
  bool interrupted = false;
  QString error;
  std::coroutine_handle<> handle;
};

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {
  connectEngine();
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine, quint32 shuffleSeed, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), queue_(shuffleSeed) {
  connectEngine();
}

AudioPlayer::~AudioPlayer() {
  // Cut off first, so that a report sent while the engine is torn down cannot reach a
  // half-destroyed player.
  if (engine_) engine_->disconnect(this);
  // The coroutines still waiting get an exception instead of hanging: AudioLoadInterrupted for a
  // load, AudioError for a seek.
  for (const auto& w : std::exchange(waiters_, {}))
    w->finish(QStringLiteral("The player was closed"), w->kind == Waiter::Kind::Load);
}

std::unique_ptr<AudioPlayer> AudioPlayer::createWithMpv(const MpvEngineOptions& options,
                                                        QObject* parent) {
  return std::make_unique<AudioPlayer>(std::make_unique<MpvAudioEngine>(options), parent);
}

void AudioPlayer::connectEngine() {
  // The engine is given the player's volume at the start, because setVolume() forwards only
  // changes.
  engine_->setVolume(volume_);
  connect(engine_.get(), &AudioEngine::itemStarted, this, &AudioPlayer::onItemStarted);
  connect(engine_.get(), &AudioEngine::itemEnded, this, &AudioPlayer::onItemEnded);
  connect(engine_.get(), &AudioEngine::itemFailed, this, &AudioPlayer::onItemFailed);
  connect(engine_.get(), &AudioEngine::positionChanged, this, &AudioPlayer::onPosition);
  connect(engine_.get(), &AudioEngine::durationChanged, this, &AudioPlayer::onDuration);
  connect(engine_.get(), &AudioEngine::bufferingChanged, this, &AudioPlayer::onBuffering);
}

// --- values ------------------------------------------------------------------------------------

std::optional<QList<AudioEntry>> AudioPlayer::sequence() const {
  if (!published_) return std::nullopt;
  return published_->state.sequence;
}

std::optional<SequenceState> AudioPlayer::sequenceState() const {
  if (!published_) return std::nullopt;
  return published_->state;
}

std::optional<int> AudioPlayer::currentIndex() const {
  if (!published_) return std::nullopt;
  return published_->state.currentIndex;
}

std::optional<AudioEntry> AudioPlayer::currentEntry() const {
  if (!published_) return std::nullopt;
  return published_->state.currentEntry();
}

void AudioPlayer::setProcessing(ProcessingState state) {
  setPlayingAndProcessing(playing_, state);
}

// Both values change before the one signal, so an item that ends is reported as paused and
// completed together, with no state in between.
void AudioPlayer::setPlayingAndProcessing(bool playing, ProcessingState state) {
  if (playing == playing_ && state == processing_) return;
  playing_ = playing;
  processing_ = state;
  emit stateChanged(PlayerState{playing_, processing_});
}

void AudioPlayer::setPosition(qint64 positionMs) {
  if (positionMs == position_) return;
  position_ = positionMs;
  emit positionChanged(position_);
}

void AudioPlayer::setDuration(std::optional<qint64> durationMs) {
  if (durationMs == duration_) return;
  duration_ = durationMs;
  emit durationChanged(duration_.value_or(-1));
}

// Does nothing while a load is pending, so listeners keep seeing the old queue until the new one
// is known to play. `forceSequence` announces a committed source even when its entries equal the
// old ones.
void AudioPlayer::publish(bool forceSequence) {
  if (loadPending() || !hasSource_) return;
  SequenceState now = queue_.sequenceState();
  if (!published_) {
    published_ = Published{now};
    emit sequenceChanged(now.sequence);
    emit sequenceStateChanged(now);
    emit currentIndexChanged(now.currentIndex.value_or(-1));
    return;
  }
  // The new state is stored before any signal goes out, so a listener that calls sequenceState()
  // already reads the new one.
  const SequenceState old = std::exchange(published_->state, now);
  const bool sequenceDiffers = forceSequence || old.sequence != now.sequence;
  if (sequenceDiffers) emit sequenceChanged(now.sequence);
  if (sequenceDiffers || old != now) emit sequenceStateChanged(now);
  if (old.currentIndex != now.currentIndex) emit currentIndexChanged(now.currentIndex.value_or(-1));
}

// --- engine driving ----------------------------------------------------------------------------

bool AudioPlayer::loadPending() const {
  return beforeLoad_.has_value();
}

void AudioPlayer::openCurrent(qint64 startMs, OpenReason reason) {
  const AudioEntry* entry = queue_.currentEntry();
  if (!entry) return;
  // Each open gets a new number, even for the same entry; that is how a late report about an
  // earlier open is told apart.
  const quint64 item = ++lastItem_;
  // A newer open answers older seeks; a pending load follows the entry that now opens.
  for (const auto& w : std::vector(waiters_)) {
    if (w->kind == Waiter::Kind::Seek) {
      std::erase(waiters_, w);
      w->finish();
    } else if (reason != OpenReason::NewSource) {
      w->item = item;
    }
  }
  // Forgetting the earlier numbers makes reports about those items unknown, and the handlers drop
  // them.
  itemEntries_.clear();
  itemEntries_.insert(item, entry->id);
  currentItem_ = item;
  currentStarted_ = false;
  currentEnded_ = false;
  nextItem_ = 0;
  nextEntryId_.clear();
  nextFailure_.reset();
  pendingSeek_.reset();
  setDuration(std::nullopt);
  setPosition(startMs);
  setProcessing(ProcessingState::Loading);
  // The engine opens paused unless playing_ is set, so callers have to settle playing_ before they
  // call openCurrent().
  engine_->open(item, entry->uri, startMs, !playing_);
}

// Leaves playing_, processing_, position_ and the waiters alone; each caller sets those to fit its
// reason for closing. With currentItem_ at 0, the next play() opens the entry again.
void AudioPlayer::closeEngine() {
  engine_->stop();
  currentItem_ = 0;
  currentStarted_ = false;
  currentEnded_ = false;
  nextItem_ = 0;
  nextEntryId_.clear();
  nextFailure_.reset();
  itemEntries_.clear();
  pendingSeek_.reset();
  setDuration(std::nullopt);
}

void AudioPlayer::syncNext() {
  // Opening an item drops the engine's follower, so one is named only after the item has started;
  // onItemStarted() calls this again then.
  if (!currentItem_ || !currentStarted_) return;
  const auto next = queue_.nextIndex();
  if (!next) {
    if (nextItem_) {
      engine_->clearNext();
      nextItem_ = 0;
      nextEntryId_.clear();
      nextFailure_.reset();
    }
    return;
  }
  const AudioEntry& entry = queue_.entries()[*next];
  // The follower already handed over is still right, so the engine keeps what it has prepared.
  if (nextItem_ && nextEntryId_ == entry.id) return;
  nextFailure_.reset();
  const quint64 item = ++lastItem_;
  // The number of a replaced follower stays in the map: the engine may already have switched to
  // it, and onItemStarted() then still finds its entry.
  itemEntries_.insert(item, entry.id);
  nextItem_ = item;
  nextEntryId_ = entry.id;
  engine_->setNext(item, entry.uri);
}

// An empty `error` means the item started. The result tells whether a command was waiting;
// onItemFailed() emits errorOccurred only when none was, so a failure is not reported twice.
bool AudioPlayer::settleWaiters(quint64 item, const QString& error) {
  bool any = false;
  // Goes over a copy, because the loop erases from waiters_.
  for (const auto& w : std::vector(waiters_)) {
    if (w->item != item) continue;
    any = true;
    std::erase(waiters_, w);
    if (w->kind == Waiter::Kind::Load) {
      if (error.isEmpty()) {
        // Has to come before publish(), which stays silent as long as the snapshot exists.
        beforeLoad_.reset();
        publish(true);
      } else {
        revertLoad();
      }
    }
    w->finish(error);
  }
  return any;
}

// Brings back the queue and position from before the load, but keeps the loop and shuffle modes as
// they are now. The old entry is not reopened here; a later play() opens it at the restored
// position.
void AudioPlayer::revertLoad() {
  if (!beforeLoad_) return;
  Snapshot snapshot = std::move(*beforeLoad_);
  beforeLoad_.reset();
  const LoopMode loop = queue_.loopMode();
  const bool shuffle = queue_.shuffleModeEnabled();
  queue_ = std::move(snapshot.queue);
  queue_.setLoopMode(loop);
  queue_.setShuffleModeEnabled(shuffle);
  hasSource_ = snapshot.hadSource;
  setPosition(snapshot.position);
  // Loop or shuffle may have changed while the load was pending.
  publish();
}

// Ends only the waiting commands. The snapshot stays, so the caller chooses: setAudioSource()
// keeps it for the next load, stop() reverts to it.
void AudioPlayer::interruptLoad(const QString& message) {
  for (const auto& w : std::vector(waiters_)) {
    if (w->kind != Waiter::Kind::Load) continue;
    std::erase(waiters_, w);
    w->finish(message, true);
  }
}

// Completes a load that has no item to wait for, because the queue is empty.
void AudioPlayer::commitLoad() {
  for (const auto& w : std::vector(waiters_)) {
    if (w->kind != Waiter::Kind::Load) continue;
    std::erase(waiters_, w);
    w->finish();
  }
  if (beforeLoad_) {
    beforeLoad_.reset();
    publish(true);
  }
}

// A seek overtaken by another command ends normally, without an exception.
void AudioPlayer::finishSeeks() {
  for (const auto& w : std::vector(waiters_)) {
    if (w->kind != Waiter::Kind::Seek) continue;
    std::erase(waiters_, w);
    w->finish();
  }
}

// Takes the shared pointer by value, so the coroutine itself keeps the waiter alive.
QCoro::Task<void> AudioPlayer::awaitWaiter(std::shared_ptr<Waiter> waiter) {
  co_await Waiter::Awaitable{waiter.get()};
  // The player may be gone by now: only the waiter is read here.
  if (waiter->interrupted) throw AudioLoadInterrupted(waiter->error);
  if (!waiter->error.isEmpty()) throw AudioError(waiter->error);
}

// --- engine reports ----------------------------------------------------------------------------

void AudioPlayer::onItemStarted(quint64 item, qint64 durationMs) {
  // A report is about the open item, about a number no longer known, or about a follower that took
  // over.
  const std::optional<qint64> duration =
      durationMs >= 0 ? std::optional<qint64>(durationMs) : std::nullopt;
  const auto ready = buffering_ ? ProcessingState::Buffering : ProcessingState::Ready;
  if (item == currentItem_) {
    if (currentStarted_) return;
    currentStarted_ = true;
    setDuration(duration);
    // A seek made while the item was still opening is carried out now. Clearing it also lets
    // onPosition() accept reports again.
    if (pendingSeek_) engine_->seek(*std::exchange(pendingSeek_, std::nullopt));
    setProcessing(ready);
    settleWaiters(item, {});
    syncNext();
    return;
  }
  const auto known = itemEntries_.constFind(item);
  if (known == itemEntries_.cend()) return;  // replaced before it started
  const int index = queue_.indexOfId(*known);
  if (index < 0) {
    // The engine moved on to an entry that was removed meanwhile: go where the queue says.
    const auto next = queue_.nextIndex();
    if (next && queue_.setCurrentIndex(*next)) {
      openCurrent(0, OpenReason::Other);
      publish();
    } else {
      closeEngine();
      setPlayingAndProcessing(false, ProcessingState::Completed);
    }
    return;
  }
  // A gapless switch to the follower.
  const bool repeat = queue_.currentIndex() == index;
  // The comparison above has to come before this call, which would make the two indexes equal.
  queue_.setCurrentIndex(index);
  currentItem_ = item;
  currentStarted_ = true;
  currentEnded_ = false;
  nextItem_ = 0;
  nextEntryId_.clear();
  nextFailure_.reset();
  setDuration(duration);
  setPosition(0);
  setProcessing(ready);
  publish();
  syncNext();
  // When the same entry plays again, publish() sees no index change, so this signal is what
  // announces the repeat.
  if (repeat) emit currentEntryRepeated(queue_.entries()[index]);
}

void AudioPlayer::onItemEnded(quint64 item) {
  if (item != currentItem_ || !currentStarted_) return;
  // From here on position reports are ignored, and a follower that fails stops the queue at once
  // instead of being kept for later.
  currentEnded_ = true;
  if (nextItem_ && nextFailure_) {
    // The message is moved out first, because stopOnFollower() closes the engine, which clears
    // nextFailure_.
    stopOnFollower(nextItem_, *std::exchange(nextFailure_, std::nullopt));
    return;
  }
  if (nextItem_) return;  // the follower takes over
  currentItem_ = 0;
  currentStarted_ = false;
  itemEntries_.clear();
  if (duration_) setPosition(*duration_);
  setPlayingAndProcessing(false, ProcessingState::Completed);
}

void AudioPlayer::onItemFailed(quint64 item, const QString& message) {
  if (item == currentItem_ && !currentStarted_) {
    // For a pending load, settleWaiters() then restores the old queue; a waiting seek only
    // receives the error.
    closeEngine();
    setPlayingAndProcessing(false, ProcessingState::Idle);
    if (!settleWaiters(item, message)) emit errorOccurred(message);
    return;
  }
  const auto known = itemEntries_.constFind(item);
  if (known == itemEntries_.cend()) return;
  if (item == currentItem_) {
    // Failed while playing.
    closeEngine();
    setPlayingAndProcessing(false, ProcessingState::Idle);
    emit errorOccurred(message);
    return;
  }
  // The follower could not be opened. While the current entry still plays, that waits until
  // it ends (the engine may have tried early, to keep the switch gapless).
  if (item == nextItem_ && currentItem_ && currentStarted_ && !currentEnded_) {
    nextFailure_ = message;
    return;
  }
  stopOnFollower(item, message);
}

void AudioPlayer::stopOnFollower(quint64 item, const QString& message) {
  // The queue stops on the entry that could not be opened.
  const int index = queue_.indexOfId(itemEntries_.value(item));
  if (index < 0 && item != nextItem_) return;
  if (index >= 0) queue_.setCurrentIndex(index);
  closeEngine();
  setPosition(0);
  setPlayingAndProcessing(false, ProcessingState::Idle);
  publish();
  emit errorOccurred(message);
}

void AudioPlayer::onPosition(qint64 positionMs) {
  // While a seek is held back, or once the item has ended, a late report would overwrite the
  // position already shown.
  if (!currentItem_ || !currentStarted_ || currentEnded_ || pendingSeek_) return;
  setPosition(std::max<qint64>(0, positionMs));
}

void AudioPlayer::onDuration(qint64 durationMs) {
  if (!currentItem_ || !currentStarted_) return;
  setDuration(durationMs >= 0 ? std::optional<qint64>(durationMs) : std::nullopt);
}

void AudioPlayer::onBuffering(bool buffering) {
  // Remembered in every state, since onItemStarted() uses it to choose between Ready and
  // Buffering. Loading, Idle and Completed are not replaced here.
  buffering_ = buffering;
  if (processing_ == ProcessingState::Ready || processing_ == ProcessingState::Buffering)
    setProcessing(buffering ? ProcessingState::Buffering : ProcessingState::Ready);
}

// --- commands ----------------------------------------------------------------------------------

QCoro::Task<void> AudioPlayer::setAudioSource(QList<AudioEntry> entries, int initialIndex,
                                              qint64 initialPositionMs) {
  // Checked before anything changes, so a refused call leaves the queue and a running load as they
  // were. An empty list is accepted with any index.
  if (!entries.isEmpty() && (initialIndex < 0 || initialIndex >= entries.size()))
    throw AudioError(QStringLiteral("Initial index %1 is outside the %2 entries")
                         .arg(initialIndex)
                         .arg(entries.size()));
  // A load still under way is replaced; the queue to fall back to stays the one before it.
  interruptLoad(QStringLiteral("Loading was interrupted by a newer source"));
  if (!beforeLoad_) beforeLoad_ = Snapshot{queue_, hasSource_, position_};
  finishSeeks();
  queue_.load(std::move(entries), initialIndex);
  hasSource_ = true;
  if (queue_.isEmpty()) {
    closeEngine();
    setPosition(0);
    setProcessing(ProcessingState::Idle);
    commitLoad();
    co_return;
  }
  openCurrent(std::max<qint64>(0, initialPositionMs), OpenReason::NewSource);
  auto waiter = std::make_shared<Waiter>(Waiter::Kind::Load);
  waiter->item = currentItem_;
  // Registering after the open loses no report, because the engine does not emit signals from
  // inside a call.
  waiters_.push_back(waiter);
  co_await awaitWaiter(waiter);
}

void AudioPlayer::play() {
  if (!hasSource_ || queue_.isEmpty()) return;
  const bool completed = processing_ == ProcessingState::Completed;
  // Set before openCurrent(), which reads playing_. A completed queue starts its entry from 0;
  // after stop() at 42000 ms it opens at 42000 again.
  setPlayingAndProcessing(true, processing_);
  if (currentItem_)
    engine_->setPaused(false);
  else
    openCurrent(completed ? 0 : position_, OpenReason::Other);
}

void AudioPlayer::pause() {
  if (!playing_) return;
  setPlayingAndProcessing(false, processing_);
  if (currentItem_) engine_->setPaused(true);
}

void AudioPlayer::stop() {
  // A stop during a load gives up the new source: its command throws AudioLoadInterrupted and the
  // old queue returns. The position is kept.
  if (loadPending()) {
    interruptLoad(QStringLiteral("Loading was interrupted by stop"));
    revertLoad();
  }
  finishSeeks();
  closeEngine();
  setPlayingAndProcessing(false, ProcessingState::Idle);
}

QCoro::Task<void> AudioPlayer::seek(qint64 positionMs, std::optional<int> index) {
  if (!hasSource_ || queue_.isEmpty() || !queue_.currentIndex()) co_return;
  if (index && (*index < 0 || *index >= queue_.size())) co_return;
  positionMs = std::max<qint64>(0, positionMs);
  const bool sameEntry = !index || *index == *queue_.currentIndex();
  // The known duration belongs to the open entry only: at 180000 ms, a seek to 200000 becomes
  // 180000, while a seek into another entry passes unclamped.
  if (sameEntry && duration_) positionMs = std::min(positionMs, *duration_);
  // Within the open item the call returns without waiting. With nothing open, even a seek in the
  // same entry goes on to open it.
  if (sameEntry && currentItem_) {
    if (currentStarted_)
      engine_->seek(positionMs);
    else
      pendingSeek_ = positionMs;
    setPosition(positionMs);
    co_return;
  }
  if (!sameEntry) queue_.setCurrentIndex(*index);
  openCurrent(positionMs, OpenReason::Seek);
  publish();
  auto waiter = std::make_shared<Waiter>(Waiter::Kind::Seek);
  waiter->item = currentItem_;
  waiters_.push_back(waiter);
  co_await awaitWaiter(waiter);
}

QCoro::Task<void> AudioPlayer::seekToNext() {
  // With no next entry the task simply completes and playback goes on.
  if (const auto target = queue_.nextIndex()) co_await seek(0, *target);
}

QCoro::Task<void> AudioPlayer::seekToPrevious() {
  if (const auto target = queue_.previousIndex()) co_await seek(0, *target);
}

void AudioPlayer::setVolume(double volume) {
  // NaN compares false with both bounds, so clamp would not bring it into range.
  if (std::isnan(volume)) return;
  volume = std::clamp(volume, 0.0, 1.0);
  if (volume == volume_) return;
  volume_ = volume;
  engine_->setVolume(volume_);
  emit volumeChanged(volume_);
}

void AudioPlayer::setLoopMode(LoopMode mode) {
  if (mode == queue_.loopMode()) return;
  queue_.setLoopMode(mode);
  emit loopModeChanged(mode);
  publish();
  // The mode can change which entry follows, so the engine's follower is brought up to date while
  // the current item plays on.
  syncNext();
}

void AudioPlayer::setShuffleModeEnabled(bool enabled) {
  if (enabled == queue_.shuffleModeEnabled()) return;
  queue_.setShuffleModeEnabled(enabled);
  emit shuffleModeEnabledChanged(enabled);
  publish();
  syncNext();
}

bool AudioPlayer::insertEntries(int index, QList<AudioEntry> entries) {
  if (!hasSource_) return false;
  // Read before the insertion. Entries put into an emptied queue open at once, and play if
  // playing_ is still set, since emptied() does not clear it.
  const bool wasEmpty = queue_.isEmpty();
  if (!queue_.insert(index, std::move(entries))) return false;
  if (wasEmpty) openCurrent(0, OpenReason::Other);
  publish();
  syncNext();
  return true;
}

bool AudioPlayer::moveEntry(int from, int to) {
  if (!hasSource_ || !queue_.move(from, to)) return false;
  // The open item is left alone; only the published order and the follower can change.
  publish();
  syncNext();
  return true;
}

bool AudioPlayer::moveEntryToGap(int from, int gap) {
  const auto to = AudioQueue::gapToIndex(from, gap, queue_.size());
  if (!to) return false;
  if (*to == from) return hasSource_;  // dropped where it stood: nothing changes
  return moveEntry(from, *to);
}

bool AudioPlayer::removeEntry(int index) {
  if (!hasSource_) return false;
  const auto removal = queue_.remove(index);
  if (!removal.removed) return false;
  if (queue_.isEmpty()) {
    emptied();
    return true;
  }
  if (removal.currentRemoved) {
    // Pausing has to come before the open, so that after a wrap the new current entry is opened
    // paused.
    if (removal.wrapped) setPlayingAndProcessing(false, processing_);
    openCurrent(0, OpenReason::Other);
  }
  publish();
  syncNext();
  return true;
}

bool AudioPlayer::clear() {
  if (!hasSource_) return false;
  queue_.clear();
  emptied();
  return true;
}

// Shared end of clear() and of removing the last entry. Waiting seeks end without an error, and
// playing_ keeps its value.
void AudioPlayer::emptied() {
  finishSeeks();
  closeEngine();
  setPosition(0);
  setProcessing(ProcessingState::Idle);
  // A load under way ends here with the empty queue as its result.
  if (loadPending())
    commitLoad();
  else
    publish();
}

}  // namespace sorvella::platform
