// The play-queue state that the playback subsystem keeps: the shared record. The playback
// notifier that holds it is another class.
#pragma once

#include <QDateTime>
#include <QList>
#include <optional>
#include <vector>

#include "db/tables/tracks_table.h"
#include "platform/audio/audio_types.h"

namespace sorvella {

struct AppState {
  bool isPlaying = false;
  std::optional<Track> currentTrack;
  std::optional<QDateTime> currentTrackStartTime;
  std::optional<qint64> lastScrobbledTrackId;
  // The queue as the audio player plays it, one entry per queued track.
  std::optional<QList<platform::AudioEntry>> playlist;
  std::vector<Track> queue;  // in play order

  bool operator==(const AppState&) const = default;
  QString toString() const;
};

}  // namespace sorvella
