/*
 * Loads the settings page in a window and checks it from both sides: what its items show for the
 * stored row, and what clicks and typing write back. SetUp makes the fixture's container the root
 * one before QML is loaded, because the page is handed no container of its own. Items are found by
 * object name and clicked at window coordinates, so layout and click areas are exercised as well.
 * Writes and their return to the page are asynchronous and are therefore polled for.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "tests/app/features/settings/settings_fixture.h"
#include "tests/harness/qml_loader.h"

using namespace sorvella;
using sorvella::test::findByName;
using sorvella::test::waitUntil;

namespace {

class SettingsRootQmlTest : public test::SettingsFixture {
 protected:
  void SetUp() override {
    start();
    platform::ProviderContainer::setRoot(container.get());
  }
  // The fixture destroys the container after this, so the global pointer to it has to be cleared
  // first.
  void TearDown() override { platform::ProviderContainer::setRoot(nullptr); }

  QObject* load(test::QmlLoader& loader, int width) {
    QObject* root =
        loader.create("import QtQuick\nimport Sorvella\nSettingsRoot { anchors.fill: parent }", {},
                      QSize(width, 900));
    // An ASSERT cannot be used in a function that returns a value, so the failure is noted here
    // and the callers stop on null.
    EXPECT_NE(root, nullptr) << loader.errors().toStdString();
    test::drainEvents();
    return root;
  }
  QQuickItem* item(QObject* root, const char* name) {
    auto* i = qobject_cast<QQuickItem*>(findByName(root, name));
    EXPECT_NE(i, nullptr) << name;
    return i;
  }
  void click(test::QmlLoader& loader, QQuickItem* target) {
    // The centre is computed in the item's own coordinates, while the click needs a point in the
    // window.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(loader.window(), Qt::LeftButton, {}, centre.toPoint());
  }
};

}  // namespace

TEST_F(SettingsRootQmlTest, SwatchesRadiosAndTheLastFmButtonShowAndWrite) {
  test::QmlLoader loader;
  QObject* root = load(loader, 1000);
  ASSERT_NE(root, nullptr);

  // No colour stored: no swatch marked; no theme stored: the system radio.
  for (int i = 0; i < 16; ++i) {
    auto* swatch = item(root, qPrintable(QString("swatch_%1").arg(i)));
    ASSERT_NE(swatch, nullptr);
    // At a page width of 1000 the swatches have a fixed size of 40; the narrower page further down
    // stretches them instead.
    EXPECT_DOUBLE_EQ(swatch->width(), 40);
    EXPECT_FALSE(findByName(swatch, "check")->property("visible").toBool());
  }
  EXPECT_TRUE(item(root, "theme_system")->property("checked").toBool());
  EXPECT_FALSE(item(root, "theme_dark")->property("checked").toBool());
  EXPECT_EQ(item(root, "lastFmButton")->property("text").toString(), "Authorize LastFM");
  EXPECT_FALSE(item(root, "lastFmError")->isVisible());

  auto* blue = item(root, "swatch_1");
  click(loader, blue);
  waitUntil([&] { return settings().themeColor == QString("#ff2196f3"); });
  // The row changes first and the mark follows once the change has come back to the page, hence
  // two waits.
  waitUntil([&] { return findByName(blue, "check")->property("visible").toBool(); });
  EXPECT_FALSE(findByName(item(root, "swatch_0"), "check")->property("visible").toBool());

  click(loader, item(root, "theme_dark"));
  waitUntil([&] { return settings().theme == QString("dark"); });
  waitUntil([&] { return item(root, "theme_dark")->property("checked").toBool(); });
  EXPECT_FALSE(item(root, "theme_system")->property("checked").toBool());
}

TEST_F(SettingsRootQmlTest, AtSevenHundredTheSwatchesShareTheRightColumn) {
  test::QmlLoader loader;
  QObject* root = load(loader, 700);
  ASSERT_NE(root, nullptr);
  auto* grid = item(root, "swatches");
  auto* control = grid->parentItem();
  // Eight swatches in a row have seven gaps of 6 between them: a control 400 wide would give (400
  // - 42) / 8 = 44.75.
  const double expected = (control->width() - 7 * 6) / 8;
  // Makes sure that the stretched width differs from the fixed 40, so the next check can tell the
  // two layouts apart.
  EXPECT_GT(expected, 40);
  EXPECT_NEAR(item(root, "swatch_0")->width(), expected, 0.01);
  EXPECT_NEAR(grid->width(), control->width(), 0.5);
}

TEST_F(SettingsRootQmlTest, TypedSplitCharactersAreStoredTrimmedAfterAPause) {
  test::QmlLoader loader;
  QObject* root = load(loader, 1000);
  ASSERT_NE(root, nullptr);
  // Typed keys go to the focused item of an active window, so the window is activated before the
  // field is clicked.
  loader.window()->requestActivate();
  waitUntil([&] { return loader.window()->isActive(); });
  auto* field = item(root, "splitCharacters");
  click(loader, field);
  waitUntil([&] { return field->hasActiveFocus(); });
  // Looping over a QByteArray leaves out the terminating zero, which a loop over the literal
  // itself would send as a fourth key.
  for (const char c : QByteArray(" ; ")) {
    QTest::sendKeyEvent(QTest::Click, loader.window(), c == ' ' ? Qt::Key_Space : Qt::Key_Semicolon,
                        c, Qt::NoModifier);
  }
  waitUntil([&] { return settings().splitTagsCharacters == QString(";"); });
  // Only the stored value is trimmed. The field keeps its spaces, so the text does not change
  // under the user's cursor.
  EXPECT_EQ(field->property("text").toString(), " ; ");

  // Unchecking splitting by a tap on the label.
  auto* label = item(root, "splitTags");
  click(loader, qobject_cast<QQuickItem*>(findByName(label, "checkboxLabel")));
  waitUntil([&] { return settings().splitTags == 0; });
}
