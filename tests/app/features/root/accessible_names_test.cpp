// Every control a user can press or type into, on every screen the navigation opens, has a
// name for screen readers. Sections added later are walked too: the test visits every key.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include "features/root/navigation_keys.h"
#include "features/root/root_navigation.h"
#include "tests/app/features/root/fake_shell.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

// Opens the whole shell at two window sizes, selects each navigation key in turn and walks the
// visible items for controls without an accessible name. This function picks the controls by the
// class names of Qt's own types, which covers types derived from them; text fields count only
// while they can be edited. The walk gathers a readable path for each nameless control, so one
// failure lists all those of a section.
bool pressable(QQuickItem* item) {
  for (const char* type : {"QQuickAbstractButton", "QQuickSlider", "QQuickRangeSlider",
                           "QQuickComboBox", "QQuickSpinBox", "QQuickDial"}) {
    if (item->inherits(type)) return true;
  }
  for (const char* type : {"QQuickTextInput", "QQuickTextEdit"}) {
    if (item->inherits(type)) return !item->property("readOnly").toBool();
  }
  return false;
}

// Walks up to the root but keeps only named ancestors and the item itself, for example
// "QQuickItem#bar > QQuickButton".
QString describe(QQuickItem* item) {
  QStringList path;
  for (QQuickItem* at = item; at; at = at->parentItem()) {
    const QString name = at->objectName();
    if (!name.isEmpty() || at == item) {
      path.prepend(QString::fromLatin1(at->metaObject()->className()) +
                   (name.isEmpty() ? "" : "#" + name));
    }
  }
  return path.join(" > ");
}

// A hidden or fully transparent item ends the walk for everything below it. A control without an
// accessibility interface, or with a name of blanks only, counts as nameless.
void collectNameless(QQuickItem* item, QStringList& out) {
  if (!item->isVisible() || item->opacity() == 0.0) return;
  if (item->isEnabled() && pressable(item)) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    const QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
    if (name.isEmpty()) out << describe(item);
  }
  for (QQuickItem* child : item->childItems()) collectNameless(child, out);
}

struct AccessibleNamesTest : ::testing::Test {
  test::FakeShell fake;
  platform::ProviderContainer container;
  void SetUp() override {
    QAccessible::setActive(true);
    platform::ProviderContainer::setRoot(&container);
  }
  void TearDown() override {
    // The registry outlives a test. Clearing it here also covers a test that stopped early at an
    // ASSERT.
    NavigatorRegistry::instance().clear();
    platform::ProviderContainer::setRoot(nullptr);
  }
};

TEST_F(AccessibleNamesTest, EverySectionsPressableControlsHaveNames) {
  for (const QSize size : {QSize(1024, 768), QSize(500, 700)}) {
    test::QmlLoader loader;
    QObject* root = loader.create(R"(
      import QtQuick
      import Sorvella
      Item { RootView { anchors.fill: parent; title: "Music" } })",
                                  {}, size);
    ASSERT_NE(root, nullptr) << loader.errors().toStdString();
    test::drainEvents(5);
    auto& nav = container.notifier(rootNavigationProvider);
    for (NavigationKey key : allNavigationKeys()) {
      nav.selectKey(key);
      test::drainEvents(5);
      QStringList nameless;
      collectNameless(loader.window()->contentItem(), nameless);
      EXPECT_TRUE(nameless.isEmpty())
          << "at " << size.width() << "x" << size.height() << ", section "
          << navigationLabel(key).toStdString() << ":\n  " << nameless.join("\n  ").toStdString();
    }
    // Done while the loader still lives, so the next size starts with an empty registry.
    NavigatorRegistry::instance().clear();
  }
}

}  // namespace
}  // namespace sorvella
