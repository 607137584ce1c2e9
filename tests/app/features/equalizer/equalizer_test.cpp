// The equalizer: the band label, the preset's forms, and the screen on the real effect, both as
// the section builds it (no player activates it) and activated by hand.
#include "features/equalizer/equalizer.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include "state/library_sync_state.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella::test {
namespace {

// Each row is the hertz value divided by 1000 and rounded to two decimals: 31.25 gives 0.03125 and
// so "0.03 kHz", 250.5 gives 0.2505 and so "0.25 kHz". Low bands therefore lose detail in the
// label, and zero still gets its decimals.
TEST(EqualizerLabel, IsKilohertzWithTwoDecimals) {
  const struct {
    double hertz;
    const char* text;
  } cases[] = {{60, "0.06 kHz"}, {1000, "1.00 kHz"},   {12800, "12.80 kHz"}, {31.25, "0.03 kHz"},
               {0, "0.00 kHz"},  {16000, "16.00 kHz"}, {250.5, "0.25 kHz"}};
  for (const auto& c : cases) EXPECT_EQ(frequencyToKilohertz(c.hertz), c.text) << c.hertz;
}

TEST(EqualizerPresetForms, DefaultJsonTextAndEquality) {
  const EqualizerPreset preset;
  // The default lists differ in length, 7 values against 8 frequencies, so code that pairs them
  // index by index would run past the shorter one.
  EXPECT_EQ(preset.bandValues.size(), 7);
  EXPECT_EQ(preset.frequencies.size(), 8);
  // Both texts are pinned to the character, key order included. They differ in how they write
  // whole numbers: JSON has 100 where toString() has 100.0.
  EXPECT_EQ(preset.toJson(),
            "{\"bandValues\":[0.5,0.5,0.5,0.5,0.5,0.5,0.5],"
            "\"frequencies\":[100,200,400,800,1600,3200,6400,12800]}");
  EXPECT_EQ(preset.toString(),
            "EqualizerPreset(bandValues: [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5], frequencies: [100.0, "
            "200.0, 400.0, 800.0, 1600.0, 3200.0, 6400.0, 12800.0])");
  EXPECT_EQ(EqualizerPreset::fromJson(preset.toJson()), preset);

  // Two values and one frequency, so the round trip is also checked for lists that have neither
  // the default lengths nor equal ones.
  EqualizerPreset other;
  other.bandValues = {0.5, 0.25};
  other.frequencies = {60};
  EXPECT_NE(other, preset);
  EXPECT_EQ(other.toString(), "EqualizerPreset(bandValues: [0.5, 0.25], frequencies: [60.0])");
  EXPECT_EQ(EqualizerPreset::fromJson(other.toJson()), other);
  // The same values in another order are another preset.
  EqualizerPreset swapped = other;
  swapped.bandValues = {0.25, 0.5};
  EXPECT_NE(swapped, other);
}

TEST(EqualizerPresetForms, ReadingJson) {
  // A missing key falls back to the default, but a key that is present with the wrong type throws,
  // as do a wrong element inside the list, a top-level array and text that is no JSON. The failing
  // rows leave bandValues empty because it is not compared for them.
  const struct {
    const char* json;
    bool fails;
    QList<double> bandValues;
  } cases[] = {
      {"{\"bandValues\":[1,2.5],\"frequencies\":[10]}", false, {1, 2.5}},
      {"{\"frequencies\":[10]}", false, EqualizerPreset().bandValues},  // missing: the default
      {"{\"bandValues\":\"1,2\"}", true, {}},
      {"{\"bandValues\":[1,\"2\"]}", true, {}},
      {"[0.5]", true, {}},
      {"not json", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.fails) {
      EXPECT_THROW(EqualizerPreset::fromJson(c.json), JsonTypeError);
    } else {
      EXPECT_EQ(EqualizerPreset::fromJson(c.json).bandValues, c.bandValues);
    }
  }
}

// The container is made the root so that the QML page and the test's own reads share one equalizer
// effect. TearDown() clears the root before the container, a member, is destroyed, which leaves no
// dangling pointer behind for the next test.
class EqualizerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ProviderContainer::setRoot(&container); }
  void TearDown() override { platform::ProviderContainer::setRoot(nullptr); }

  // The gains start at 1.5 rather than 0, so that a reset has something to change in every band.
  static platform::EqualizerParameters fiveBands() {
    platform::EqualizerParameters p;
    p.minDecibels = -12;
    p.maxDecibels = 12;
    for (double hz : {60.0, 230.0, 910.0, 3600.0, 14000.0}) p.bands.append({hz, 1.5});
    return p;
  }
  // A helper that returns a value cannot use ASSERT, so a failed load is only recorded here with
  // the QML errors, and the callers stop on the null page.
  QObject* load(QmlLoader& loader) {
    QObject* page = loader.create("import QtQuick\nimport Sorvella\nEqualizerControls {}");
    EXPECT_NE(page, nullptr) << loader.errors().toStdString();
    drainEvents();
    return page;
  }
  // Gives null both for a name that is not found and for an object that is not a visual item.
  QQuickItem* item(QObject* root, const char* name) {
    return qobject_cast<QQuickItem*>(findByName(root, name));
  }

  platform::ProviderContainer container;
};

TEST_F(EqualizerScreenTest, TheEffectIsEnabledButNoPlayerActivatesItSoThePageWaits) {
  const auto effect = container.read(equalizerProvider);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->enabled());
  EXPECT_FALSE(effect->hasParameters());

  QmlLoader loader;
  QObject* page = load(loader);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->property("title").toString(), "Equalizer");
  EXPECT_TRUE(item(page, "equalizerBusy")->isVisible());
  // The band labels do not exist at all before activation, whereas the reset button exists and is
  // merely not visible. The two checks differ for that reason.
  EXPECT_EQ(findByName(page, "bandLabel"), nullptr);
  EXPECT_EQ(findByName(page, "equalizerReset")->property("visible").toBool(), false);
  // Nothing else becomes of it while the page is shown.
  QTest::qWait(100);
  EXPECT_FALSE(effect->hasParameters());
  EXPECT_TRUE(item(page, "equalizerBusy")->isVisible());
}

TEST_F(EqualizerScreenTest, ActivatedBandsShowMoveAndReset) {
  QmlLoader loader;
  QObject* page = load(loader);
  ASSERT_NE(page, nullptr);
  const auto effect = container.read(equalizerProvider);
  // Activation comes after the page is loaded, so the bands have to reach a page that is already
  // showing its busy indicator.
  effect->activate(fiveBands());
  waitUntil([&] { return !item(page, "equalizerBusy")->isVisible(); });

  EqualizerControlsState* state = page->findChild<EqualizerControlsState*>();
  ASSERT_NE(state, nullptr);
  const QVariantList bands = state->bands();
  ASSERT_EQ(bands.size(), 5);
  EXPECT_EQ(bands[0].toMap()["label"].toString(), "0.06 kHz");
  EXPECT_EQ(bands[4].toMap()["label"].toString(), "14.00 kHz");
  EXPECT_EQ(bands[2].toMap()["gainText"].toString(), "1.5");
  auto* slider = item(page, "bandSlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_DOUBLE_EQ(slider->property("from").toDouble(), -12);
  EXPECT_DOUBLE_EQ(slider->property("to").toDouble(), 12);

  // The effect keeps the exact gain, -6.26, and only the text is rounded to one decimal, "-6.3".
  await(state->applyGain(1, -6.26));
  auto shown = effect->parameters();
  EXPECT_DOUBLE_EQ(await(std::move(shown)).bands[1].gain, -6.26);
  EXPECT_EQ(state->bands()[1].toMap()["gainText"].toString(), "-6.3");

  // Outside the range, or a band that is not there: the effect refuses and keeps its gains.
  EXPECT_THROW(await(state->applyGain(0, 40)), std::out_of_range);
  EXPECT_THROW(await(state->applyGain(9, 1)), std::out_of_range);

  auto* reset = item(page, "equalizerReset");
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->isVisible());
  // The click is sent to the window, so the button's centre has to be converted from its own
  // coordinates to those of the scene.
  const QPointF centre = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2));
  QTest::mouseClick(loader.window(), Qt::LeftButton, {}, centre.toPoint());
  waitUntil([&] {
    const QVariantList now = state->bands();
    return std::all_of(now.begin(), now.end(),
                       [](const QVariant& b) { return b.toMap()["gain"].toDouble() == 0; });
  });
  // Band 3 was never moved by applyGain() and still had its 1.5, so its "0.0" shows that the reset
  // reaches untouched bands too.
  EXPECT_EQ(state->bands()[3].toMap()["gainText"].toString(), "0.0");
}

}  // namespace
}  // namespace sorvella::test
