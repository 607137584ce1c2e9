// The audio player: one play queue (AudioQueue) played through an AudioEngine.
//
// The queue's meaning lives here and in AudioQueue: which entry is current, what comes next in
// shuffle and loop modes, where edits put things. The engine is only ever handed the current
// entry and the one that follows it, so that it can switch between them without a gap.
//
// Everything runs on the UI thread. Each value has a getter that gives its current value and a
// change signal that fires once per change (never for a value that stayed the same), so a
// listener reads the getter once and then follows the signal.
//
// Sequence and sequence state exist only after the first setAudioSource(): before it the getters
// give none and no sequence signal fires. Each command that changes the queue emits exactly one
// sequenceChanged (when the entry list changed) and one sequenceStateChanged. While a load is
// under way, its new queue is not shown: getters and signals switch to it together once the
// current entry has opened, and a failed or interrupted load leaves the queue as it was.
//
// Failures of a load or of a seek to another entry reach the task of that command; failures
// while playing on (an entry that the player advanced to could not be opened) are reported by
// errorOccurred. Either way the player then stops (playing false, Idle): on the failed entry,
// or, for a failed load, on the queue as it was.
//
// On a gapless switch the follower becomes current as soon as the decoder reaches the end of
// the entry before it: a few tenths of a second (the audio output's buffer) before that entry's
// last sound has been heard.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_queue.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/mpv_audio_engine.h"

namespace sorvella::platform {

class AudioPlayer : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of the engine. `shuffleSeed` makes shuffle orders reproducible (tests).
  explicit AudioPlayer(std::unique_ptr<AudioEngine> engine, QObject* parent = nullptr);
  AudioPlayer(std::unique_ptr<AudioEngine> engine, quint32 shuffleSeed, QObject* parent = nullptr);
  ~AudioPlayer() override;

  // A player on libmpv (MpvEngineOptions: the audio output, "null" for none, and the stream's
  // name). Throws AudioError when libmpv cannot start.
  static std::unique_ptr<AudioPlayer> createWithMpv(const MpvEngineOptions& options = {},
                                                    QObject* parent = nullptr);

  // --- values --------------------------------------------------------------------------------
  PlayerState state() const { return {playing_, processing_}; }
  bool playing() const { return playing_; }
  ProcessingState processingState() const { return processing_; }
  // Within the current entry, in milliseconds.
  qint64 position() const { return position_; }
  // Of the current entry; none while it is not known.
  std::optional<qint64> duration() const { return duration_; }
  double volume() const { return volume_; }
  LoopMode loopMode() const { return queue_.loopMode(); }
  bool shuffleModeEnabled() const { return queue_.shuffleModeEnabled(); }
  // None before the first setAudioSource().
  std::optional<QList<AudioEntry>> sequence() const;
  std::optional<SequenceState> sequenceState() const;
  std::optional<int> currentIndex() const;
  std::optional<AudioEntry> currentEntry() const;
  bool hasSource() const { return published_.has_value(); }

  // --- loading and transport -----------------------------------------------------------------
  // Replaces the queue by `entries` and opens entry `initialIndex` at `initialPositionMs`, without
  // changing the playing flag (call play() to start). Completes once the entry has opened.
  // Throws AudioError when it cannot be opened or the index is out of range, and
  // AudioLoadInterrupted when another load or stop() replaced this one first; either way the
  // queue stays as it was before the call. An empty list gives an empty queue at once.
  QCoro::Task<void> setAudioSource(QList<AudioEntry> entries, int initialIndex = 0,
                                   qint64 initialPositionMs = 0);
  void play();
  void pause();
  // Closes the current entry; the queue, the current entry and the position stay, and play()
  // opens it again there.
  void stop();
  // Seeks within the current entry, or, with `index`, to a position of that entry (which becomes
  // current; the playing flag stays). Out-of-range indices are ignored. A negative position counts
  // as 0, one past a known duration as the duration. Completes once the target entry is open;
  // throws AudioError when it cannot be opened. A newer seek or load that replaces it completes it.
  QCoro::Task<void> seek(qint64 positionMs, std::optional<int> index = std::nullopt);
  // Position 0 of AudioQueue::nextIndex() / previousIndex(); nothing when there is none.
  QCoro::Task<void> seekToNext();
  QCoro::Task<void> seekToPrevious();
  bool hasNext() const { return queue_.nextIndex().has_value(); }
  bool hasPrevious() const { return queue_.previousIndex().has_value(); }
  // Clamped to 0..1; a value that is not a number is ignored.
  void setVolume(double volume);
  void setLoopMode(LoopMode mode);
  // Keeps the shuffle order; only the order that is followed changes.
  void setShuffleModeEnabled(bool enabled);

  // --- queue edits (ignored, returning false, before the first load or with bad indices) ------
  bool insertEntries(int index, QList<AudioEntry> entries);
  bool moveEntry(int from, int to);
  // `gap` counts the gaps of the list before the move, as drag-and-drop lists report a drop.
  bool moveEntryToGap(int from, int gap);
  // Removing the current entry goes on with its successor in the playing order; without one,
  // the first entry of the playing order becomes current, paused at its start.
  bool removeEntry(int index);
  // Empties the queue and closes the current entry; the playing flag stays as it was.
  bool clear();

 signals:
  void stateChanged(const sorvella::platform::PlayerState& state);
  void positionChanged(qint64 positionMs);
  // -1 while the duration is not known.
  void durationChanged(qint64 durationMs);
  void volumeChanged(double volume);
  void loopModeChanged(sorvella::platform::LoopMode mode);
  void shuffleModeEnabledChanged(bool enabled);
  void sequenceChanged(const QList<sorvella::platform::AudioEntry>& sequence);
  void sequenceStateChanged(const sorvella::platform::SequenceState& state);
  // -1 when there is no current entry.
  void currentIndexChanged(int index);
  // The current entry played to its end and began again as its own follower (loop one, or
  // loop all over a single entry). Nothing else announces such a repeat: the sequence state
  // stays the same.
  void currentEntryRepeated(const sorvella::platform::AudioEntry& entry);
  // A failure that no command's task was waiting for.
  void errorOccurred(const QString& message);

 private:
  class Waiter;
  struct Published {
    SequenceState state;
  };
  enum class OpenReason { NewSource, Seek, Other };

  void connectEngine();
  void openCurrent(qint64 startMs, OpenReason reason);
  void closeEngine();
  void syncNext();
  void setProcessing(ProcessingState state);
  void setPlayingAndProcessing(bool playing, ProcessingState state);
  void setPosition(qint64 positionMs);
  void setDuration(std::optional<qint64> durationMs);
  void publish(bool forceSequence = false);
  // Answers the tasks waiting for `item`; true when there were any.
  bool settleWaiters(quint64 item, const QString& error);
  void revertLoad();
  void interruptLoad(const QString& message);
  void commitLoad();
  void finishSeeks();
  void emptied();
  bool loadPending() const;
  QCoro::Task<void> awaitWaiter(std::shared_ptr<Waiter> waiter);

  void onItemStarted(quint64 item, qint64 durationMs);
  void onItemEnded(quint64 item);
  void onItemFailed(quint64 item, const QString& message);
  void stopOnFollower(quint64 item, const QString& message);
  void onPosition(qint64 positionMs);
  void onDuration(qint64 durationMs);
  void onBuffering(bool buffering);

  std::unique_ptr<AudioEngine> engine_;
  AudioQueue queue_;
  // What getters and signals show; none before the first load.
  std::optional<Published> published_;
  // What the queue was before a pending load, restored when it fails.
  struct Snapshot {
    AudioQueue queue;
    bool hadSource = false;
    qint64 position = 0;
  };
  std::optional<Snapshot> beforeLoad_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
  // The queue in queue_ has been given a source (working state; published_ may lag behind).
  bool hasSource_ = false;

  quint64 lastItem_ = 0;
  quint64 currentItem_ = 0;  // 0: nothing open
  bool currentStarted_ = false;
  bool currentEnded_ = false;
  quint64 nextItem_ = 0;
  QString nextEntryId_;
  // The follower failed to open while the current entry still played.
  std::optional<QString> nextFailure_;
  // Items handed to the engine since the last open, by the id of their entry.
  QHash<quint64, QString> itemEntries_;
  std::optional<qint64> pendingSeek_;
  bool buffering_ = false;

  bool playing_ = false;
  ProcessingState processing_ = ProcessingState::Idle;
  qint64 position_ = 0;
  std::optional<qint64> duration_;
  double volume_ = 1.0;
};

}  // namespace sorvella::platform
