/*
 * Links the player to the desktop's MPRIS controls in both directions. Player signals and a change
 * of the current track lead to refresh(), which builds the whole state anew and hands it to the
 * service; position signals take a path of their own that announces jumps only. Requests from the
 * service go to the player directly, or to the app state for next and previous, and their results
 * return through the same signals. The player counts in milliseconds and MPRIS in microseconds, so
 * times are converted at this border.
 */
#include "features/player/media_session.h"

#include <QCoreApplication>
#include <cmath>

#include "core/log.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/reactive/qml_container.h"
#include "providers/playback/app_state_notifier.h"

namespace sorvella {

using platform::AudioPlayer;
using platform::LoopMode;
using platform::MprisLoopStatus;
using platform::MprisPlaybackStatus;

namespace {

// Must stay the inverse of fromMpris: a mode the desktop sets comes back through loopModeChanged
// and refresh(), and would otherwise be shown as a different one.
MprisLoopStatus toMpris(LoopMode mode) {
  switch (mode) {
    case LoopMode::One:
      return MprisLoopStatus::Track;
    case LoopMode::All:
      return MprisLoopStatus::Playlist;
    case LoopMode::Off:
      break;
  }
  return MprisLoopStatus::None;
}

LoopMode fromMpris(MprisLoopStatus status) {
  switch (status) {
    case MprisLoopStatus::Track:
      return LoopMode::One;
    case MprisLoopStatus::Playlist:
      return LoopMode::All;
    case MprisLoopStatus::None:
      break;
  }
  return LoopMode::Off;
}

}  // namespace

PlaybackMediaSession::PlaybackMediaSession(platform::ProviderContainer& container,
                                           QString serviceName, QObject* parent)
    : QObject(parent),
      container_(container),
      appState_(container.notifier(appStateProvider)),
      service_(
          {std::move(serviceName), QStringLiteral("Sorvella"), QStringLiteral("sorvella"), false}) {
  // The handlers below stay bound to the player fetched here, whereas currentState() and
  // onPosition() ask the app state for it on each call.
  const auto player = appState_.player();
  AudioPlayer* p = player.get();
  service_.setPositionSource([p] { return p->position() * 1000; });

  connect(p, &AudioPlayer::stateChanged, this, &PlaybackMediaSession::refresh);
  connect(p, &AudioPlayer::sequenceStateChanged, this, &PlaybackMediaSession::refresh);
  connect(p, &AudioPlayer::durationChanged, this, &PlaybackMediaSession::refresh);
  connect(p, &AudioPlayer::volumeChanged, this, &PlaybackMediaSession::refresh);
  connect(p, &AudioPlayer::loopModeChanged, this, &PlaybackMediaSession::refresh);
  connect(p, &AudioPlayer::shuffleModeEnabledChanged, this, &PlaybackMediaSession::refresh);
  // Kept apart from refresh(), so a position report does not rebuild the metadata.
  connect(p, &AudioPlayer::positionChanged, this, &PlaybackMediaSession::onPosition);
  // The current track arrives from the catalogue after the sequence state.
  appStateSubscription_ = container_.listenSelect(
      appStateProvider, [](const sorvella::AppState& s) { return s.currentTrack; },
      [this](const auto&, const auto&) { refresh(); });

  auto run = [](QCoro::Task<void> task, const char* what) {
    platform::runDetached(std::move(task), QString::fromLatin1(what));
  };
  connect(&service_, &platform::MprisService::playRequested, this, [p] { p->play(); });
  connect(&service_, &platform::MprisService::pauseRequested, this, [p] { p->pause(); });
  connect(&service_, &platform::MprisService::playPauseRequested, this, [p] {
    if (p->playing())
      p->pause();
    else
      p->play();
  });
  // Stop keeps the queue where it is, as a pause does.
  connect(&service_, &platform::MprisService::stopRequested, this, [p] { p->pause(); });
  connect(&service_, &platform::MprisService::nextRequested, this,
          [this, run] { run(appState_.seekToNext(), "Media key: next"); });
  connect(&service_, &platform::MprisService::previousRequested, this,
          [this, run] { run(appState_.seekToPrevious(), "Media key: previous"); });
  // Whole-number division drops the part below a millisecond: 2500999 µs seeks to 2500 ms.
  connect(&service_, &platform::MprisService::seekRequested, this,
          [player, run](qint64 us) { run(player->seek(us / 1000), "Media key: seek"); });
  connect(&service_, &platform::MprisService::loopStatusRequested, this,
          [p](MprisLoopStatus s) { p->setLoopMode(fromMpris(s)); });
  connect(&service_, &platform::MprisService::shuffleRequested, this,
          [p](bool on) { p->setShuffleModeEnabled(on); });
  connect(&service_, &platform::MprisService::volumeRequested, this,
          [p](double v) { p->setVolume(v); });

  // Has to run before the first onPosition(), since restart() on a QElapsedTimer that was never
  // started is undefined.
  sinceLastPosition_.start();
  refresh();
}

PlaybackMediaSession::~PlaybackMediaSession() {
  service_.stop();
}

bool PlaybackMediaSession::start(const QDBusConnection& bus) {
  return service_.start(bus);
}

// Reads the player afresh and keeps nothing between calls. Without a current entry the loop mode,
// shuffle and volume are still filled in, but metadata and the can-flags keep their defaults.
platform::MprisState PlaybackMediaSession::currentState() const {
  const auto player = appState_.player();
  platform::MprisState s;
  s.loopStatus = toMpris(player->loopMode());
  s.shuffle = player->shuffleModeEnabled();
  s.volume = player->volume();
  const auto entry = player->currentEntry();
  if (!entry) {
    s.playbackStatus = MprisPlaybackStatus::Stopped;
    return s;
  }
  s.playbackStatus = player->playing() ? MprisPlaybackStatus::Playing : MprisPlaybackStatus::Paused;
  platform::MprisMetadata m;
  // The entry's id, not the track's, is used here; the track's id is in the entry's tag.
  m.trackId = entry->id;
  // The entry's own media item comes first. The catalogue's current track stands in only if its id
  // equals the entry's tag: it arrives later than the sequence state, so without that check the
  // previous track's title could appear under the new entry.
  if (const auto item = appState_.mediaItem(entry->id)) {
    m.title = item->title;
    m.album = item->album;
    if (!item->artist.isEmpty()) m.artists = {item->artist};
    if (item->genre && !item->genre->isEmpty()) m.genres = {*item->genre};
    if (item->artUri) m.artUrl = *item->artUri;
  } else if (const auto& track = appState_.state().currentTrack;
             track && QString::number(track->id) == entry->tag) {
    m.title = track->title.text();
    m.album = track->album;
    if (!track->artist.isEmpty()) m.artists = {track->artist};
    if (track->genre && !track->genre->isEmpty()) m.genres = {*track->genre};
  }
  // The player's length wins; until it is known, the catalogue's is used under the same tag check.
  if (const auto duration = player->duration()) {
    m.lengthUs = *duration * 1000;
  } else if (const auto& track = appState_.state().currentTrack;
             track && track->duration && QString::number(track->id) == entry->tag) {
    // The catalogue's length is in seconds and fractional: 215.4 becomes 215400000 µs. Rounding
    // keeps a product just below the whole number from losing a microsecond.
    m.lengthUs = qint64(std::llround(*track->duration * 1e6));
  }
  s.metadata = m;
  s.canPlay = true;
  s.canPause = true;
  // Asks for the player's own duration, so a length taken from the catalogue is shown while
  // seeking is still off.
  s.canSeek = player->duration().has_value();
  s.canGoNext = player->hasNext();
  s.canGoPrevious = player->hasPrevious();
  return s;
}

void PlaybackMediaSession::refresh() {
  service_.setState(currentState());
}

void PlaybackMediaSession::onPosition(qint64 positionMs) {
  // Clients extrapolate the position from the play state; only a jump (a seek, a restart of
  // the entry, another entry) is announced.
  const qint64 sinceLast = sinceLastPosition_.restart();
  // While playing, the position should have advanced by the time since the last report; while
  // paused, by nothing. Last at 10000 ms and 200 ms ago gives 10200.
  const qint64 expected = lastPositionMs_ + (appState_.player()->playing() ? sinceLast : 0);
  // Stored on every report, announced or not, so drift is measured from one report to the next and
  // does not add up.
  lastPositionMs_ = positionMs;
  // With 10200 expected, a report of 10250 passes silently and one of 60000 is announced. The
  // distance is absolute, so jumps back count too, and exactly 1500 ms is not yet a jump.
  if (std::llabs(positionMs - expected) > 1500) service_.notifySeeked(positionMs * 1000);
}

void registerPlaybackMediaSession() {
  platform::registerMediaSessionService({[](platform::MediaSessionOptions) -> QCoro::Task<void> {
    static PlaybackMediaSession* session = nullptr;
    // `session` is set before start() is tried, so after a failed start later calls return here
    // and the error is logged once. A missing container throws before that, which leaves a later
    // call free to try again.
    if (session) co_return;
    auto* container = platform::containerForQml();
    if (!container) throw std::runtime_error("The media session needs the root provider container");
    // The application object is the parent and deletes the session when it is destroyed.
    session = new PlaybackMediaSession(*container, kMprisServiceName, QCoreApplication::instance());
    if (!session->start())
      qCCritical(lcUi).noquote() << QStringLiteral(
                                        "The desktop's media controls are not available: ") +
                                        session->errorString();
    co_return;
  }});
}

}  // namespace sorvella
