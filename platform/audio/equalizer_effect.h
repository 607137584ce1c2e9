// An equalizer effect of the audio player: a set of gain bands that a player applies once it
// uses the effect. Its parameters (the gain range and the bands) exist only from the moment a
// player that uses the effect has become active; until then every wait for them goes on.
#pragma once

#include <QList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/async/completer.h"

namespace sorvella::platform {

struct EqualizerBand {
  double centerFrequency = 0;  // hertz
  double gain = 0;             // decibels, the last value set
  bool operator==(const EqualizerBand&) const = default;
};

struct EqualizerParameters {
  double minDecibels = 0;
  double maxDecibels = 0;
  QList<EqualizerBand> bands;
  bool operator==(const EqualizerParameters&) const = default;
};

class EqualizerEffect {
 public:
  EqualizerEffect();

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // The parameters as they stand, once a player has made them available.
  QCoro::Task<EqualizerParameters> parameters() const;
  // Whether a player has made them available yet.
  bool hasParameters() const { return ready_.isCompleted(); }
  // Sets the gain of the band at `index` once the parameters are there; a band that does not
  // exist, or a gain outside the range, fails.
  QCoro::Task<void> setBandGain(int index, double gain);

  // Called by a player that uses the effect when it becomes active, with what it offers.
  void activate(EqualizerParameters parameters);

 private:
  bool enabled_ = false;
  // Shared with the coroutines that wait, so an effect dropped meanwhile leaves them valid.
  std::shared_ptr<EqualizerParameters> current_;
  Completer<void> ready_;
};

}  // namespace sorvella::platform
