/*
 * Turns the player's provider values into properties that QML binds to, and QML's button and
 * slider calls into player commands. The constructors resolve a container and register listeners;
 * their callbacks store the new value in a field and emit the signal the getters are bound to.
 * Commands go the other way, to a notifier or to the player itself. Skipping, looping and
 * shuffling change no field here: the fields follow when a listener reports the new state. Without
 * a container the fields keep their defaults and the commands do nothing.
 */
#include "features/player/player_bar_state.h"

#include <chrono>

#include "core/format.h"
#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "providers/lookups.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playback/play_position.h"
#include "providers/playback/player.h"
#include "providers/playback/player_streams.h"
#include "state/albums_filter.h"

namespace sorvella {

using platform::AsyncValue;
using platform::LoopMode;

// --- PlayerBarState ----------------------------------------------------------------------------

PlayerBarState::PlayerBarState(QObject* parent) : PlayerBarState(nullptr, parent) {}

PlayerBarState::PlayerBarState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent) {
  attach(platform::containerForQml(container));
}

PlayerBarState::~PlayerBarState() = default;

void PlayerBarState::attach(platform::ProviderContainer* container) {
  container_ = container;
  if (!container_) return;
  trackSubscription_ = container_->listenSelect(
      appStateProvider, [](const sorvella::AppState& s) { return s.currentTrack; },
      [this](const auto&, const std::optional<Track>& track) { setTrack(track); }, true);
  stateSubscription_ = container_->listen(
      playerStateProvider,
      [this](const auto&, const AsyncValue<platform::PlayerState>& v) {
        // A state without a value counts as not playing. The comparison below drops repeats,
        // because playerChanged also notifies the loop and shuffle properties and would
        // re-evaluate them all.
        const bool playing = v.value() && v.value()->playing;
        if (playing == playing_) return;
        playing_ = playing;
        emit playerChanged();
      },
      true);
  loopSubscription_ = container_->listen(
      playerLoopModeProvider,
      [this](const auto&, const AsyncValue<LoopMode>& v) {
        // Without a value the mode is 0, off. Otherwise the enum's number is used as it is, so the
        // order of LoopMode has to match the numbers QML is promised and loopIcon switches on.
        const int mode = v.value() ? int(*v.value()) : 0;
        if (mode == loopMode_) return;
        loopMode_ = mode;
        emit playerChanged();
      },
      true);
  shuffleSubscription_ = container_->listen(
      playerShuffleModeProvider,
      [this](const auto&, const AsyncValue<bool>& v) {
        const bool on = v.value().value_or(false);
        if (on == shuffle_) return;
        shuffle_ = on;
        emit playerChanged();
      },
      true);
}

// A track with the same id counts as a refresh: track_ is replaced, but the album and its listener
// stay. Another id, or no track, first drops the old listener, so it cannot deliver the old album
// after the reset, then clears album_ and looks up the new id. Track 7 followed by an edited track
// 7 emits only trackChanged; 7 followed by 9 also emits albumChanged if an album was held.
void PlayerBarState::setTrack(const std::optional<Track>& track) {
  const bool sameTrack = track && track_ && track->id == track_->id;
  track_ = track;
  emit trackChanged();
  if (sameTrack) return;
  albumSubscription_ = {};
  if (album_) {
    album_.reset();
    emit albumChanged();
  }
  if (!track_) return;
  albumSubscription_ = container_->listen(
      albumProvider(track_->id),
      [this](const auto&, const AsyncValue<Album>& v) {
        // Present once it has arrived; absent while it loads again or after a failure.
        std::optional<Album> next;
        if (v.hasData()) next = *v.value();
        if (next == album_) return;
        album_ = std::move(next);
        emit albumChanged();
      },
      true);
}

QVariantMap PlayerBarState::media() const {
  if (!track_) return {};
  return {{QStringLiteral("location"), int(track_->location)},
          {QStringLiteral("path"), track_->path.text()}};
}

int PlayerBarState::loopIcon() const {
  switch (loopMode_) {
    case 1:
      return 0xE041;  // repeat_one
    case 2:
      return 0xE9D6;  // repeat_on
    default:
      return 0xE040;  // repeat
  }
}

// Asks the player rather than playing_, which changes only once the state listener has run.
void PlayerBarState::playPause() {
  if (!container_) return;
  const auto player = container_->read(playerProvider);
  if (player->playing())
    player->pause();
  else
    player->play();
}

void PlayerBarState::next() {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).seekToNext(), "Next");
}

void PlayerBarState::previous() {
  if (container_)
    platform::runDetached(container_->notifier(appStateProvider).seekToPrevious(), "Previous");
}

void PlayerBarState::cycleLoopMode() {
  if (container_)
    platform::runDetached(container_->notifier(playerProvider).cycleLoopMode(), "Loop mode");
}

void PlayerBarState::toggleShuffle() {
  if (container_)
    platform::runDetached(container_->notifier(playerProvider).toggleShuffle(), "Shuffle");
}

// Only the track's artist goes into the filter, yet a missing album also gives an empty map, which
// tells the caller there is no page to open.
QVariantMap PlayerBarState::artistPage() const {
  if (!album_ || !track_) return {};
  return {{QStringLiteral("title"), track_->artist.text()},
          {QStringLiteral("filter"),
           albumsFilterToVariant(AlbumsFilter{.artists = TextSet::of({track_->artist})})},
          {QStringLiteral("groupByYear"), false},
          {QStringLiteral("showSortButton"), false}};
}

// --- PlayerVolumeState -------------------------------------------------------------------------

PlayerVolumeState::PlayerVolumeState(QObject* parent) : PlayerVolumeState(nullptr, parent) {}

PlayerVolumeState::PlayerVolumeState(platform::ProviderContainer* container, QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {
  if (!container_) return;
  volumeSubscription_ = container_->listen(
      playerVolumeProvider,
      [this](const auto&, const AsyncValue<double>& v) {
        // volume_ is kept current even during a drag, but the signal waits, since value() then
        // returns dragValue_. dragEnded emits it, and the slider moves to the volume last
        // reported.
        volume_ = v.value().value_or(0.0);
        if (!dragging_) emit valueChanged();
      },
      true);
}

void PlayerVolumeState::dragStarted() {
  dragValue_ = volume_;
  dragging_ = true;
  emit valueChanged();
}

void PlayerVolumeState::dragEnded() {
  dragging_ = false;
  emit valueChanged();
}

void PlayerVolumeState::change(double value) {
  dragValue_ = value;
  emit valueChanged();
  if (container_) container_->read(playerProvider)->setVolume(value);
}

// --- PlayerTrackProgressState ------------------------------------------------------------------

PlayerTrackProgressState::PlayerTrackProgressState(QObject* parent)
    : PlayerTrackProgressState(nullptr, parent) {}

PlayerTrackProgressState::PlayerTrackProgressState(platform::ProviderContainer* container,
                                                   QObject* parent)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // Both labels start as a formatted zero, so they hold text even when no container is found.
  positionText_ = durationText_ = formatHMS(std::chrono::seconds(0));
  if (!container_) return;
  positionSubscription_ = container_->listen(
      playPositionProvider,
      [this](const auto&, const PlayPosition& p) {
        fraction_ = p.fraction;
        positionText_ = formatHMS(p.position);
        emit changed();
      },
      true);
  durationSubscription_ = container_->listen(
      playerDurationProvider,
      [this](const auto&, const AsyncValue<std::optional<qint64>>& v) {
        // Two layers can be empty: the async value while it has none, and the optional inside it
        // when the duration is unknown. Either one gives 0.
        const qint64 seconds = v.value() && *v.value() ? **v.value() : 0;
        durationText_ = formatHMS(std::chrono::seconds(seconds));
        emit changed();
      },
      true);
}

// Only records the scrub value; the player is not asked to seek until release.
void PlayerTrackProgressState::scrub(double value) {
  if (container_) container_->notifier(playScrubValueProvider).set(value);
}

void PlayerTrackProgressState::release(double value) {
  if (!container_) return;
  // The seek is started but not awaited, so the scrub value is cleared whether or not the player
  // has arrived at the new position.
  platform::runDetached(container_->notifier(appStateProvider).seekToPosition(value), "Seeking");
  container_->notifier(playScrubValueProvider).set(std::nullopt);
}

}  // namespace sorvella
