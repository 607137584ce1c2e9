// The player's values as auto-disposed stream providers: each delivers the player's current
// value first, then every change, for as long as something watches it.
#pragma once

#include <optional>

#include "platform/audio/audio_types.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

namespace streams {
void playerState(platform::Ref& ref, platform::StreamSink<platform::PlayerState> sink);
void shuffleMode(platform::Ref& ref, platform::StreamSink<bool> sink);
void loopMode(platform::Ref& ref, platform::StreamSink<platform::LoopMode> sink);
void volume(platform::Ref& ref, platform::StreamSink<double> sink);
void duration(platform::Ref& ref, platform::StreamSink<std::optional<qint64>> sink);
void position(platform::Ref& ref, platform::StreamSink<qint64> sink);
}  // namespace streams

// The playing flag and the processing state.
inline const auto playerStateProvider =
    platform::StreamProvider<platform::PlayerState>::autoDispose("playerStateProvider", &streams::playerState);
inline const auto playerShuffleModeProvider =
    platform::StreamProvider<bool>::autoDispose("playerShuffleModeProvider", &streams::shuffleMode);
inline const auto playerLoopModeProvider =
    platform::StreamProvider<platform::LoopMode>::autoDispose("playerLoopModeProvider", &streams::loopMode);
// 0..1; equal values in a row come once.
inline const auto playerVolumeProvider =
    platform::StreamProvider<double>::autoDispose("playerVolumeProvider", &streams::volume);
// Of the current entry in whole seconds (truncated); none while the player does not know it.
// Equal values in a row come once.
inline const auto playerDurationProvider =
    platform::StreamProvider<std::optional<qint64>>::autoDispose("playerDurationProvider", &streams::duration);
// The position in whole seconds (truncated), equal values in a row once.
inline const auto positionProvider =
    platform::StreamProvider<qint64>::autoDispose("positionProvider", &streams::position);

}  // namespace sorvella
