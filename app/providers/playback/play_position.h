// The seek bar's model: where the slider stands and the elapsed time to show, following the
// player in whole seconds, or the pointer while the user drags.
#pragma once

#include <chrono>
#include <optional>

#include "platform/reactive/reactive.h"

namespace sorvella {

// The slider's fraction (0..1) while the user drags the seek bar, none otherwise.
class PlayScrubValue : public platform::Notifier<std::optional<double>> {
 public:
  std::optional<double> build(platform::Ref&) override { return std::nullopt; }
  void set(std::optional<double> value) { setState(value); }
};

inline const auto playScrubValueProvider =
    platform::NotifierProvider<PlayScrubValue>::autoDispose("playScrubValueProvider");

struct PlayPosition {
  double fraction = 0.0;
  std::chrono::seconds position{0};
  bool operator==(const PlayPosition&) const = default;
};

// The position shown for a scrub value, a duration and a position (all in seconds): (0, 0)
// without a duration, or without both a scrub value and a position.
PlayPosition playPositionOf(std::optional<double> scrub, std::optional<qint64> durationSeconds,
                            std::optional<qint64> positionSeconds);

PlayPosition buildPlayPosition(platform::Ref& ref);

inline const auto playPositionProvider =
    platform::Provider<PlayPosition>::autoDispose("playPositionProvider", &buildPlayPosition);

}  // namespace sorvella
