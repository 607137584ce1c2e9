// What happens when a track plays: the play is counted in the catalogue, Last.fm hears what is
// playing, and a listen that reaches the scrobble window is scrobbled once.
//
// The play queue (AppState) reaches this through its PlayReporting seam, from two of its player
// subscriptions: `updateNowPlaying` for every id of the now-playing subscription, and
// `updatePlayPosition` after each write of the position (the position the start-up restore
// loads at is never handed on). Nothing goes to Last.fm without a session key; plays are
// counted all the same.
//
// The scrobble window: a listen is scrobbled at the first whole-second position at which the
// ratio position / duration is at least 0.5 or the position is past 240 seconds, and the ratio
// is at most 0.8; tracks shorter than 30 seconds, or without a duration, are never scrobbled.
// A track is not scrobbled again until another track has been (so loop-one scrobbles once).
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/tracks_table.h"
#include "providers/playback/play_reporting.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class PlayReporter {
 public:
  // What the reporter needs of the play queue's state.
  struct Hooks {
    // The catalogue track of the player's current entry (`AppState::currentPlayingTrack`).
    std::function<QCoro::Task<std::optional<Track>>()> currentPlayingTrack;
    // The state's `currentTrackStartTime`: when the current entry last became current.
    std::function<std::optional<QDateTime>()> currentTrackStartTime;
    // The state's `lastScrobbledTrackId`; when not given, the reporter keeps it itself.
    std::function<std::optional<qint64>()> lastScrobbledTrackId;
    std::function<void(std::optional<qint64>)> setLastScrobbledTrackId;
  };

  PlayReporter(platform::ProviderContainer& container, Hooks hooks);

  // Counts a play of the track, then, when the track is at least 30 seconds long and a
  // session key is at hand, starts a now-playing notice without waiting for it. A failing
  // count ends the run before the notice.
  QCoro::Task<void> updateNowPlaying(qint64 trackId);

  // The scrobble rule at `positionSeconds` of the current entry. Waits for the scrobble.
  QCoro::Task<void> updatePlayPosition(qint64 positionSeconds);

  std::optional<qint64> lastScrobbledTrackId() const;

  // Whether a position lies in the scrobble window of a track of `duration` seconds.
  static bool inScrobbleWindow(qint64 positionSeconds, std::optional<double> duration);
  // Whether a listen that got to `positionSeconds` has passed the start of the window: the
  // run that played it there has scrobbled it already.
  static bool reachedScrobbleWindow(qint64 positionSeconds, std::optional<double> duration);

 private:
  void setLastScrobbled(std::optional<qint64> id);

  platform::ProviderContainer& container_;
  Hooks hooks_;
  std::optional<qint64> lastScrobbled_;
};

// The handlers the play queue calls: a PlayReporter over the queue's own state (its current
// track, start time and last scrobbled track).
class LastFmPlayReporting : public PlayReporting {
 public:
  explicit LastFmPlayReporting(platform::ProviderContainer& container);
  QCoro::Task<void> updateNowPlaying(player::AppState& appState, qint64 trackId) override;
  QCoro::Task<void> updatePlayPosition(player::AppState& appState, qint64 positionSeconds) override;

 private:
  PlayReporter::Hooks hooksOf(player::AppState& appState) const;
  platform::ProviderContainer& container_;
};

// The play reporting of this run: play counting and Last.fm.
inline const auto playReportingProvider =
    platform::Provider<std::shared_ptr<PlayReporting>>::keepAlive(
        "playReportingProvider", [](platform::Ref& ref) -> std::shared_ptr<PlayReporting> {
          return std::make_shared<LastFmPlayReporting>(ref.container());
        });

}  // namespace sorvella
