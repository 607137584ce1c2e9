// What the play queue reports to play counting and Last.fm from its subscriptions: the track
// that is now playing, each new whole second of the play position, and a repeat of the
// current entry. The play queue only calls these; what they do belongs to play counting.
//
// The handlers live behind `playReportingProvider` (play_reporter.h), whose value is play
// counting's own; tests override it.
#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/reactive/reactive.h"

namespace sorvella {

namespace player {
class AppState;
}

class PlayReporting {
 public:
  virtual ~PlayReporting() = default;

  // The id of the current entry's track, on every sequence-state event
  // while playing and on every resume.
  virtual QCoro::Task<void> updateNowPlaying(player::AppState& appState, qint64 trackId);
  // After the position of `positionSeconds` has been written: what the play position tells
  // Last.fm. A position that the start-up restore itself loaded at is never reported.
  virtual QCoro::Task<void> updatePlayPosition(player::AppState& appState, qint64 positionSeconds);
  // The current entry (of that track) played to its end and began again (loop one): nothing
  // else announces this, the sequence state stays the same.
  virtual void currentEntryRepeated(player::AppState& appState, qint64 trackId);
};

}  // namespace sorvella
