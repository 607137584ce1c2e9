// `Player`, the notifier of `playerProvider`: creates and holds the one audio player of the
// run, and switches its shuffle and loop modes. Views read the player itself (play, pause,
// volume, the playing flag).
#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/audio/audio_player.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class Player : public platform::Notifier<std::shared_ptr<platform::AudioPlayer>> {
 public:
  using Factory = std::function<std::shared_ptr<platform::AudioPlayer>()>;

  // A player on libmpv with the system's audio output (volume 1, loop off, shuffle off).
  Player();
  // Tests: a player of their own (a fake engine, or mpv without sound).
  explicit Player(Factory factory);

  std::shared_ptr<platform::AudioPlayer> build(platform::Ref& ref) override;

  QCoro::Task<void> toggleShuffle();
  // Off, one, all, off.
  QCoro::Task<void> cycleLoopMode();

  static platform::LoopMode nextLoopMode(platform::LoopMode mode);

 private:
  Factory factory_;
};

inline const auto playerProvider = platform::NotifierProvider<Player>::keepAlive("playerProvider");

// A replacement of playerProvider that holds the players `factory` makes (tests).
platform::Override overridePlayer(Player::Factory factory);

}  // namespace sorvella
