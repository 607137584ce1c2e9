// The latest track that could not be played, for the user to see: an audio output that cannot
// be opened, a file that fails to open or to decode. Every report is also logged at error level.
#pragma once

#include <QString>

#include "platform/reactive/reactive.h"

namespace sorvella {

struct PlaybackFailure {
  // Names the file and the reason; empty before the first failure.
  QString message;
  // Counts the failures, so the same message twice is two failures.
  quint64 serial = 0;

  bool operator==(const PlaybackFailure&) const = default;
};

class PlaybackFailuresNotifier : public platform::Notifier<PlaybackFailure> {
 public:
  PlaybackFailure build(platform::Ref&) override { return {}; }
  void report(const QString& message);
};

inline const auto playbackFailureProvider =
    platform::NotifierProvider<PlaybackFailuresNotifier>::keepAlive("playbackFailureProvider");

}  // namespace sorvella
