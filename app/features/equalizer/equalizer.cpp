/*
 * Supplies the shared equalizer effect, the preset's conversion to and from JSON and text, and the
 * state object behind the equalizer controls. That object reads the effect once, in its
 * constructor, and keeps the last parameters it received; the QML properties are answered from
 * that copy. Gain changes go to the effect first, are awaited, and then the parameters are fetched
 * again, so the page shows what the effect reports and not what was asked for. Each coroutine
 * guards against the page closing while it waits.
 */
#include "features/equalizer/equalizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <cmath>

#include "platform/channels/crash_reports.h"
#include "platform/reactive/qml_container.h"
#include "state/library_sync_state.h"

namespace sorvella {

// The Ref goes unused, so no other provider's change rebuilds the effect. It is shared because the
// screen's state and its running coroutines each hold it.
std::shared_ptr<platform::EqualizerEffect> Equalizer::build(platform::Ref&) {
  auto effect = std::make_shared<platform::EqualizerEffect>();
  effect->setEnabled(true);
  return effect;
}

// ------------------------------------------------------------------------------------ preset

namespace {

QJsonArray toArray(const QList<double>& values) {
  QJsonArray out;
  for (double v : values) out.append(v);
  return out;
}

// A missing key gives the fallback, but a present one must be an array of numbers only: [0.5, "1"]
// throws at the string and no partial list gets out. An empty array is accepted and gives an empty
// list.
QList<double> numbersAt(const QJsonObject& object, const QString& key, QList<double> fallback) {
  if (!object.contains(key)) return fallback;
  const QJsonValue value = object.value(key);
  if (!value.isArray()) throw JsonTypeError(("\"" + key + "\" is not a list").toStdString());
  QList<double> numbers;
  for (const QJsonValue& item : value.toArray()) {
    if (!item.isDouble()) throw JsonTypeError(("\"" + key + "\" holds a non-number").toStdString());
    numbers.append(item.toDouble());
  }
  return numbers;
}

// A real as a list shows it: whole values keep one decimal ("100.0"), others their shortest
// exact form ("0.5").
QString realText(double v) {
  // NaN and the infinities are handled first because QString::number would write them as "nan" and
  // "inf".
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (v == std::trunc(v) && std::fabs(v) < 1e21) return QString::number(v, 'f', 0) + ".0";
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString listText(const QList<double>& values) {
  QStringList parts;
  for (double v : values) parts << realText(v);
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace

// The parentheses matter: braces would make a two-element list of 7 and 0.5. Doubling a double is
// exact here, so the <= test does reach 12800 itself.
EqualizerPreset::EqualizerPreset() : bandValues(7, 0.5) {
  for (double hz = 100; hz <= 12800; hz *= 2) frequencies.append(hz);
}

QByteArray EqualizerPreset::toJson() const {
  QJsonObject object;
  object.insert(QStringLiteral("bandValues"), toArray(bandValues));
  object.insert(QStringLiteral("frequencies"), toArray(frequencies));
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

EqualizerPreset EqualizerPreset::fromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    throw JsonTypeError("an equalizer preset is a JSON object");
  const QJsonObject object = document.object();
  // Starting from the defaults lets numbersAt fall back to them key by key, so {"bandValues":[1]}
  // changes the bands and leaves the frequencies alone.
  EqualizerPreset preset;
  preset.bandValues = numbersAt(object, QStringLiteral("bandValues"), preset.bandValues);
  preset.frequencies = numbersAt(object, QStringLiteral("frequencies"), preset.frequencies);
  return preset;
}

QString EqualizerPreset::toString() const {
  return QStringLiteral("EqualizerPreset(bandValues: ") + listText(bandValues) +
         QStringLiteral(", frequencies: ") + listText(frequencies) + u')';
}

QString frequencyToKilohertz(double hertz) {
  return QString::number(hertz / 1000, 'f', 2) + QStringLiteral(" kHz");
}

// ------------------------------------------------------------------------------------ screen

EqualizerControlsState::EqualizerControlsState(QObject* parent,
                                               platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  // Without a container effect_ stays null: ready() remains false, and applyGain and resetAll
  // return at once. showParameters does not test effect_, so call it only once effect_ is set.
  if (!container_) return;
  effect_ = container_->read(equalizerProvider);
  platform::runDetached(showParameters(), QStringLiteral("Equalizer"));
}

QVariantList EqualizerControlsState::bands() const {
  QVariantList out;
  if (!parameters_) return out;
  for (const platform::EqualizerBand& band : parameters_->bands) {
    out.append(QVariantMap{{QStringLiteral("label"), frequencyToKilohertz(band.centerFrequency)},
                           {QStringLiteral("gain"), band.gain},
                           {QStringLiteral("gainText"), QString::number(band.gain, 'f', 1)}});
  }
  return out;
}

QCoro::Task<void> EqualizerControlsState::showParameters() {
  // The page can close while the effect is still waiting for a player.
  QPointer<EqualizerControlsState> self(this);
  // The local copy keeps the effect alive across the wait even if this object is destroyed; after
  // the wait, members may be touched only once self has been checked.
  const auto effect = effect_;
  auto parameters = effect->parameters();
  platform::EqualizerParameters value = co_await std::move(parameters);
  if (!self) co_return;
  parameters_ = std::move(value);
  emit changed();
}

void EqualizerControlsState::setGain(int band, double gain) {
  platform::runDetached(applyGain(band, gain), QStringLiteral("Equalizer band"));
}

void EqualizerControlsState::reset() {
  platform::runDetached(resetAll(), QStringLiteral("Equalizer reset"));
}

QCoro::Task<void> EqualizerControlsState::applyGain(int band, double gain) {
  if (!effect_) co_return;
  QPointer<EqualizerControlsState> self(this);
  const auto effect = effect_;
  // The gain goes to the effect only; parameters_ keeps the old value until showParameters
  // replaces it.
  auto set = effect->setBandGain(band, gain);
  co_await std::move(set);
  if (!self) co_return;
  auto shown = showParameters();
  co_await std::move(shown);
}

QCoro::Task<void> EqualizerControlsState::resetAll() {
  if (!effect_) co_return;
  QPointer<EqualizerControlsState> self(this);
  const auto effect = effect_;
  auto parameters = effect->parameters();
  const platform::EqualizerParameters value = co_await std::move(parameters);
  // Bands are addressed by their position in the list, each awaited before the next. The loop uses
  // only locals, so a reset already under way finishes even when the page closes; only the refresh
  // is skipped.
  for (int i = 0; i < value.bands.size(); ++i) {
    auto set = effect->setBandGain(i, 0);
    co_await std::move(set);
  }
  if (!self) co_return;
  auto shown = showParameters();
  co_await std::move(shown);
}

}  // namespace sorvella
