// Value types shared by the play queue, the audio player and its engines.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <string>

namespace sorvella::platform {

// One entry of the play queue: a local audio file plus an opaque tag the caller uses to find its
// own record again (the player never reads it). `id` is unique among the entries of a queue, so
// the same file can stand in the queue more than once and each stand can be addressed alone.
struct AudioEntry {
  QString id;
  QUrl uri;
  QString tag;

  // An entry with a fresh random id.
  static AudioEntry create(const QUrl& uri, const QString& tag = {});
  static AudioEntry fromLocalFile(const QString& path, const QString& tag = {});

  friend bool operator==(const AudioEntry&, const AudioEntry&) = default;
};

enum class LoopMode { Off, One, All };

// What the player is doing, apart from whether it means to play (the playing flag):
// Idle: nothing is open (no source, after stop, after a failure, empty queue);
// Loading: the current entry is being opened; Buffering: open but waiting for data or a seek;
// Ready: open and able to play; Completed: the last entry played to its end with loop off.
enum class ProcessingState { Idle, Loading, Buffering, Ready, Completed };

struct PlayerState {
  bool playing = false;
  ProcessingState processingState = ProcessingState::Idle;
  friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// The queue as the player plays it: the entries in queue order, the current entry, the shuffle
// order (a permutation of entry indices) and the two modes that decide what comes next.
struct SequenceState {
  QList<AudioEntry> sequence;
  std::optional<int> currentIndex;
  QList<int> shuffleIndices;
  bool shuffleModeEnabled = false;
  LoopMode loopMode = LoopMode::Off;

  // The playing order: the shuffle order when shuffle is on, else queue order.
  QList<int> effectiveIndices() const;
  std::optional<AudioEntry> currentEntry() const;

  friend bool operator==(const SequenceState&, const SequenceState&) = default;
};

// A failure to open or play an entry (missing or unreadable file), or a call that cannot be met.
class AudioError : public std::runtime_error {
 public:
  explicit AudioError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// A load that was cancelled before it finished: a newer source replaced it, or the player was
// stopped. The queue is left as it stood before that load.
class AudioLoadInterrupted : public AudioError {
 public:
  using AudioError::AudioError;
};

}  // namespace sorvella::platform

Q_DECLARE_METATYPE(sorvella::platform::AudioEntry)
Q_DECLARE_METATYPE(sorvella::platform::PlayerState)
Q_DECLARE_METATYPE(sorvella::platform::SequenceState)
