/*
 * Creates the audio player through a factory and switches its modes. The default constructor
 * supplies a factory for libmpv, the other takes the caller's; build runs whichever was stored.
 * The mode commands change the player itself and leave the notifier's state, the pointer, as it
 * is.
 */
#include "providers/playback/player.h"

#include <clocale>

namespace sorvella {

using platform::AudioPlayer;
using platform::LoopMode;

Player::Player()
    : factory_([]() -> std::shared_ptr<AudioPlayer> {
        // libmpv refuses to start unless numbers are formatted the C way.
        std::setlocale(LC_NUMERIC, "C");
        platform::MpvEngineOptions options;
        options.clientName = QStringLiteral("Sorvella");
        return AudioPlayer::createWithMpv(options);
      }) {}

Player::Player(Factory factory) : factory_(std::move(factory)) {}

std::shared_ptr<AudioPlayer> Player::build(platform::Ref&) { return factory_(); }

LoopMode Player::nextLoopMode(LoopMode mode) {
  switch (mode) {
    case LoopMode::Off:
      return LoopMode::One;
    case LoopMode::One:
      return LoopMode::All;
    case LoopMode::All:
      return LoopMode::Off;
  }
  // Reached just for a value outside the enumerators; it also gives the function a return on every
  // path.
  return LoopMode::Off;
}

QCoro::Task<void> Player::toggleShuffle() {
  const auto player = state();
  player->setShuffleModeEnabled(!player->shuffleModeEnabled());
  co_return;
}

QCoro::Task<void> Player::cycleLoopMode() {
  const auto player = state();
  player->setLoopMode(nextLoopMode(player->loopMode()));
  co_return;
}

// Keeps the original provider's name and keep-alive behaviour and swaps the notifier's
// construction alone. The factory is captured by copy, so it may outlive the caller's.
platform::Override overridePlayer(Player::Factory factory) {
  return platform::overrideWith(
      playerProvider, std::make_shared<const platform::NotifierProvider<Player>>(
                          platform::NotifierProvider<Player>::keepAlive(
                              playerProvider.name(), [factory] { return std::make_unique<Player>(factory); })));
}

}  // namespace sorvella
