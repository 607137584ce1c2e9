/*
 * Holds equalizer settings that become usable once activate() has supplied them; reads and gain
 * changes made earlier wait for that.
 */
#include "platform/audio/equalizer_effect.h"

#include <stdexcept>

namespace sorvella::platform {

EqualizerEffect::EqualizerEffect() : current_(std::make_shared<EqualizerParameters>()) {}

QCoro::Task<EqualizerParameters> EqualizerEffect::parameters() const {
  const auto ready = ready_.future();
  // Held locally so that nothing after the wait reads a member of the effect.
  const auto current = current_;
  co_await ready;
  // A copy first: GCC 12 moves out of the expression of a `co_return`.
  EqualizerParameters snapshot = *current;
  co_return snapshot;
}

QCoro::Task<void> EqualizerEffect::setBandGain(int index, double gain) {
  const auto ready = ready_.future();
  const auto current = current_;
  co_await ready;
  if (index < 0 || index >= current->bands.size())
    throw std::out_of_range("no equalizer band " + std::to_string(index));
  if (gain < current->minDecibels || gain > current->maxDecibels)
    throw std::out_of_range("equalizer gain outside the band's range");
  current->bands[index].gain = gain;
}

void EqualizerEffect::activate(EqualizerParameters parameters) {
  // Only the first activation counts. The values are written into the existing shared object,
  // which waiting calls already hold, and before completion wakes them.
  if (ready_.isCompleted()) return;
  *current_ = std::move(parameters);
  ready_.complete();
}

}  // namespace sorvella::platform
