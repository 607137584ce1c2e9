// The equalizer screen's parts: `Equalizer`, the notifier of `equalizerProvider` (its value the
// equalizer effect), the preset the screen is made with, the band label, and the state behind
// `EqualizerControls`.
//
// The effect is created enabled but handed to no player, so no player ever activates it and its
// parameters never become available: the screen waits for them for as long as it is shown.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/audio/equalizer_effect.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

class Equalizer : public platform::Notifier<std::shared_ptr<platform::EqualizerEffect>> {
 public:
  std::shared_ptr<platform::EqualizerEffect> build(platform::Ref& ref) override;
};

inline const auto equalizerProvider =
    platform::NotifierProvider<Equalizer>::keepAlive("equalizerProvider");

struct EqualizerPreset {
  Q_GADGET
  QML_VALUE_TYPE(equalizerPreset)

 public:
  // bandValues: seven times 0.5; frequencies: 100.0 doubling up to 12800.0.
  EqualizerPreset();

  QList<double> bandValues;
  QList<double> frequencies;

  // {"bandValues":[…],"frequencies":[…]}, compact.
  QByteArray toJson() const;
  // A missing key keeps its default; a key that is not a list of numbers throws JsonTypeError.
  static EqualizerPreset fromJson(const QByteArray& json);
  // "EqualizerPreset(bandValues: [0.5, …], frequencies: [100.0, …])"
  Q_INVOKABLE QString toString() const;

  bool operator==(const EqualizerPreset&) const = default;
};

// The frequency in kilohertz with two decimals and " kHz"
// (60 gives "0.06 kHz").
QString frequencyToKilohertz(double hertz);

// `EqualizerControls`: one row per band once the effect offers its parameters.
class EqualizerControlsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  // The effect's parameters are there; before that the page shows the busy indicator.
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(double minDecibels READ minDecibels NOTIFY changed)
  Q_PROPERTY(double maxDecibels READ maxDecibels NOTIFY changed)
  // One {label, gain, gainText} per band, in the effect's order.
  Q_PROPERTY(QVariantList bands READ bands NOTIFY changed)

 public:
  explicit EqualizerControlsState(QObject* parent = nullptr,
                                  platform::ProviderContainer* container = nullptr);

  bool ready() const { return parameters_.has_value(); }
  double minDecibels() const { return parameters_ ? parameters_->minDecibels : 0; }
  double maxDecibels() const { return parameters_ ? parameters_->maxDecibels : 0; }
  QVariantList bands() const;

  // A slider moved: sets that band's gain, waits for the effect, then shows the new values.
  Q_INVOKABLE void setGain(int band, double gain);
  // "Reset": every band's gain to 0, one after the other, then the new values.
  Q_INVOKABLE void reset();

  QCoro::Task<void> applyGain(int band, double gain);
  QCoro::Task<void> resetAll();

 signals:
  void changed();

 private:
  // Waits for the effect's parameters, then shows them.
  QCoro::Task<void> showParameters();

  platform::ProviderContainer* container_;
  std::shared_ptr<platform::EqualizerEffect> effect_;
  std::optional<platform::EqualizerParameters> parameters_;
};

}  // namespace sorvella
