/*
 * Counts plays and tells Last.fm about them. LastFmPlayReporting makes a PlayReporter for each
 * call, with hooks into the queue's state, so the last scrobbled id and the start time outlive the
 * reporter. updateNowPlaying counts the play before it considers a notice. updatePlayPosition
 * checks session key, current track, repeat and window in that order, and then scrobbles.
 */
#include "providers/playback/play_reporter.h"

#include <QLocale>

#include "core/lastfm_config.h"
#include "core/log.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/tracks.h"
#include "services/lastfm_api_client.h"
#include "services/lastfm_session_key.h"

namespace sorvella {

namespace {

constexpr double kMinimumDuration = 30.0;

QString idText(const std::optional<qint64>& id) {
  return id ? QString::number(*id) : QStringLiteral("null");
}

}  // namespace

PlayReporter::PlayReporter(platform::ProviderContainer& container, Hooks hooks)
    : container_(container), hooks_(std::move(hooks)) {}

bool PlayReporter::inScrobbleWindow(qint64 positionSeconds, std::optional<double> duration) {
  // A missing duration becomes 1 second and so fails the minimum. The negated comparison also
  // turns away NaN.
  const double d = duration.value_or(1.0);
  if (!(d >= kMinimumDuration)) return false;
  const double ratio = double(positionSeconds) / d;
  // A 200-second track qualifies from 100 to 160 seconds. At 600 seconds the second condition
  // opens the window earlier, at 241, and it closes at 480.
  return (ratio >= 0.5 || positionSeconds > 240) && ratio <= 0.8;
}

// The same start as inScrobbleWindow but without the upper limit: 190 of 200 seconds is past the
// window there, yet has reached it here.
bool PlayReporter::reachedScrobbleWindow(qint64 positionSeconds, std::optional<double> duration) {
  const double d = duration.value_or(1.0);
  if (!(d >= kMinimumDuration)) return false;
  return double(positionSeconds) / d >= 0.5 || positionSeconds > 240;
}

// The getter and setter hooks fall back separately, so give both or neither; with just one, reads
// and writes would go to different places.
std::optional<qint64> PlayReporter::lastScrobbledTrackId() const {
  return hooks_.lastScrobbledTrackId ? hooks_.lastScrobbledTrackId() : lastScrobbled_;
}

void PlayReporter::setLastScrobbled(std::optional<qint64> id) {
  if (hooks_.setLastScrobbledTrackId) {
    hooks_.setLastScrobbledTrackId(id);
  } else {
    lastScrobbled_ = id;
  }
}

QCoro::Task<void> PlayReporter::updateNowPlaying(qint64 trackId) {
  platform::ProviderContainer& c = container_;
  // Awaited before the catalogue is read and before the duration and key checks, so short tracks
  // and runs without a key are counted too.
  co_await c.notifier(tracksProvider).incrementPlayCount(trackId);

  const auto catalogue = c.read(tracksProvider);
  if (!catalogue.hasValue()) co_return;
  const std::optional<Track> track = catalogue.value()->tracksById.value(trackId);
  if (!track) co_return;
  if (!track->duration || !(*track->duration >= kMinimumDuration)) co_return;

  // The key as it stands now; a store still being read counts as none.
  const auto key = c.read(lastFmSessionKeyProvider);
  if (!key.hasData() || !*key.value()) co_return;
  LastFmApiClient client(**key.value(), c.read(lastFmConfigProvider));
  // Not awaited: the notice must never hold up the play queue.
  platform::detach(client.updateNowPlaying(*track), [](std::exception_ptr error) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("Sending now-playing to Last.fm failed"), error);
  });
}

QCoro::Task<void> PlayReporter::updatePlayPosition(qint64 positionSeconds) {
  platform::ProviderContainer& c = container_;
  std::optional<QString> sessionKey;
  try {
    // Unlike updateNowPlaying, this waits for the key store. A failed read is logged and leaves
    // the key empty, so the call then ends as it does without a key.
    sessionKey = co_await c.readFuture(lastFmSessionKeyProvider);
  } catch (const std::exception& e) {
    qCCritical(lcLastfm).noquote()
        << withError(QStringLiteral("The Last.fm session key is not available"), e);
  }
  if (!sessionKey) co_return;

  std::optional<Track> track;
  if (hooks_.currentPlayingTrack) track = co_await hooks_.currentPlayingTrack();
  if (!track) co_return;
  // Read after the awaits above, and nothing suspends between here and setLastScrobbled. On one
  // thread, of two overlapping ticks for a track, the second therefore sees the id the first has
  // set and stops.
  const std::optional<qint64> previous = lastScrobbledTrackId();
  if (track->id == previous) co_return;
  if (!inScrobbleWindow(positionSeconds, track->duration)) co_return;

  const double d = track->duration.value_or(1.0);
  qCDebug(lcLastfm).noquote() << QStringLiteral("SCROBBLE: %1, %2, %3")
                                     .arg(QString::number(track->id), idText(previous),
                                          QString::number(double(positionSeconds) / d, 'g',
                                                          QLocale::FloatingPointShortest));
  // Set before the request goes out, so a tick during the request does not scrobble again.
  setLastScrobbled(track->id);
  // A listen without a recorded start time is scrobbled as starting now.
  std::optional<QDateTime> start =
      hooks_.currentTrackStartTime ? hooks_.currentTrackStartTime() : std::nullopt;
  LastFmApiClient client(*sessionKey, c.read(lastFmConfigProvider));
  // Made in a statement of its own: GCC 12 can destroy the temporaries of a co_await twice.
  auto scrobble = client.scrobblePlay(start.value_or(QDateTime::currentDateTime()), *track);
  co_await std::move(scrobble);
}

LastFmPlayReporting::LastFmPlayReporting(platform::ProviderContainer& container)
    : container_(container) {
  // Starts reading the credential store, so the key is at hand by the first play.
  container_.read(lastFmSessionKeyProvider);
}

// The lambdas hold the queue by reference, so the hooks must not outlive it. Each reads the state
// when called, not when made, which lets a check after an await see current values.
PlayReporter::Hooks LastFmPlayReporting::hooksOf(player::AppState& appState) const {
  PlayReporter::Hooks hooks;
  hooks.currentPlayingTrack = [&appState] { return appState.currentPlayingTrack(); };
  hooks.currentTrackStartTime = [&appState] { return appState.state().currentTrackStartTime; };
  hooks.lastScrobbledTrackId = [&appState] { return appState.state().lastScrobbledTrackId; };
  hooks.setLastScrobbledTrackId = [&appState](std::optional<qint64> id) {
    appState.setLastScrobbledTrackId(id);
  };
  return hooks;
}

QCoro::Task<void> LastFmPlayReporting::updateNowPlaying(player::AppState& appState,
                                                        qint64 trackId) {
  // The reporter lives in this coroutine's frame, so it must be awaited here: the inner coroutine
  // uses its members until it finishes.
  PlayReporter reporter(container_, hooksOf(appState));
  co_await reporter.updateNowPlaying(trackId);
}

QCoro::Task<void> LastFmPlayReporting::updatePlayPosition(player::AppState& appState,
                                                          qint64 positionSeconds) {
  PlayReporter reporter(container_, hooksOf(appState));
  co_await reporter.updatePlayPosition(positionSeconds);
}

}  // namespace sorvella
