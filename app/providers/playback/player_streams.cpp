/*
 * Exposes the player's signals as provider streams. Each function watches the player, sends its
 * current value at once so a listener need not wait for a change, and then forwards the matching
 * signal through follow. Volume, duration and position also pass through Distinct, and the last
 * two are cut to whole seconds.
 */
#include "providers/playback/player_streams.h"

#include <QObject>
#include <memory>

#include "providers/playback/player.h"

namespace sorvella::streams {

using platform::AudioPlayer;

namespace {

// Connects `signal` of the watched player to `onEvent` for as long as this build lasts.
template <typename Signal, typename F>
void follow(platform::Ref& ref, const std::shared_ptr<AudioPlayer>& player, Signal signal, F onEvent) {
  // The player is also the context object, so the connection ends with it. The disconnect on
  // dispose covers the other case, a rebuild while the player lives on, which would otherwise
  // deliver events twice.
  auto connection = QObject::connect(player.get(), signal, player.get(), std::move(onEvent));
  ref.onDispose([connection] { QObject::disconnect(connection); });
}

// Drops a value equal to the one delivered before it.
template <typename T>
struct Distinct {
  // Shared, so the copy captured by a signal handler compares against the value the first delivery
  // recorded.
  std::shared_ptr<std::optional<T>> last = std::make_shared<std::optional<T>>();
  bool fresh(const T& v) const {
    if (*last == v) return false;
    *last = v;
    return true;
  }
};

std::optional<qint64> wholeSeconds(std::optional<qint64> ms) {
  if (!ms) return std::nullopt;
  // Integer division drops the fraction: 61900 ms gives 61.
  return *ms / 1000;
}

}  // namespace

void playerState(platform::Ref& ref, platform::StreamSink<platform::PlayerState> sink) {
  const auto player = ref.watch(playerProvider);
  sink.add(player->state());
  follow(ref, player, &AudioPlayer::stateChanged, [sink](const platform::PlayerState& s) { sink.add(s); });
}

void shuffleMode(platform::Ref& ref, platform::StreamSink<bool> sink) {
  const auto player = ref.watch(playerProvider);
  sink.add(player->shuffleModeEnabled());
  follow(ref, player, &AudioPlayer::shuffleModeEnabledChanged, [sink](bool on) { sink.add(on); });
}

void loopMode(platform::Ref& ref, platform::StreamSink<platform::LoopMode> sink) {
  const auto player = ref.watch(playerProvider);
  sink.add(player->loopMode());
  follow(ref, player, &AudioPlayer::loopModeChanged, [sink](platform::LoopMode m) { sink.add(m); });
}

void volume(platform::Ref& ref, platform::StreamSink<double> sink) {
  const auto player = ref.watch(playerProvider);
  const Distinct<double> distinct;
  if (distinct.fresh(player->volume())) sink.add(player->volume());
  follow(ref, player, &AudioPlayer::volumeChanged, [sink, distinct](double v) {
    if (distinct.fresh(v)) sink.add(v);
  });
}

void duration(platform::Ref& ref, platform::StreamSink<std::optional<qint64>> sink) {
  const auto player = ref.watch(playerProvider);
  const Distinct<std::optional<qint64>> distinct;
  const auto first = wholeSeconds(player->duration());
  // Called to record the first value; the result is ignored because that value is sent in any
  // case, even when there is no duration.
  distinct.fresh(first);
  sink.add(first);
  follow(ref, player, &AudioPlayer::durationChanged, [sink, distinct](qint64 ms) {
    // A negative duration from the signal means none here.
    const auto seconds = wholeSeconds(ms >= 0 ? std::optional<qint64>(ms) : std::nullopt);
    if (distinct.fresh(seconds)) sink.add(seconds);
  });
}

void position(platform::Ref& ref, platform::StreamSink<qint64> sink) {
  const auto player = ref.watch(playerProvider);
  const Distinct<qint64> distinct;
  distinct.fresh(player->position() / 1000);
  sink.add(player->position() / 1000);
  follow(ref, player, &AudioPlayer::positionChanged, [sink, distinct](qint64 ms) {
    // Ticks within one second are dropped: after 61000, 61400 sends nothing and 62000 sends 62. A
    // seek back to 30000 sends 30, since any different second counts as fresh.
    if (distinct.fresh(ms / 1000)) sink.add(ms / 1000);
  });
}

}  // namespace sorvella::streams
