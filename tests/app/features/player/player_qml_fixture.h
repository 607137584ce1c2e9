// The play-queue fixture with the views on top: the container is the root one that QML
// elements follow, and components of the Sorvella module load offscreen.
#pragma once

#include <QQuickItem>
#include <QtTest/QTest>
#include <memory>

#include "tests/app/providers/playback/player_fixture.h"
#include "tests/harness/qml_loader.h"

namespace sorvella::test {

// SetUp() starts the player and makes its container the root one, then load() creates a component
// in a fresh loader, and text(), shown() and click() find items by object name below the root it
// returns. Another load() replaces the loader, so items of the earlier one must not be used
// afterwards.
class PlayerQmlTest : public PlayerTest {
 protected:
  void SetUp() override {
    start();
    platform::ProviderContainer::setRoot(container.get());
  }
  void TearDown() override {
    // The views go first and pending events run while the root container is still set.
    loader.reset();
    drainEvents();
    platform::ProviderContainer::setRoot(nullptr);
  }
  QObject* load(const QByteArray& qml, QSize size = {1000, 200}) {
    loader = std::make_unique<QmlLoader>();
    QObject* root = loader->create("import QtQuick\nimport Sorvella\n" + qml, {}, size);
    EXPECT_TRUE(root) << loader->errors().toStdString();
    drainEvents();
    return root;
  }
  QString text(QObject* root, const QString& name) {
    QObject* o = findByName(root, name);
    return o ? o->property("text").toString() : QStringLiteral("<missing>");
  }
  bool shown(QObject* root, const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(findByName(root, name));
    // A name that is not found counts as not shown.
    return item && item->isVisible();
  }
  void click(QObject* root, const QString& name) {
    auto* item = qobject_cast<QQuickItem*>(findByName(root, name));
    ASSERT_TRUE(item) << name.toStdString();
    // The click goes to the window at this point, so an item lying on top would get it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loader->window(), Qt::LeftButton, {}, centre.toPoint());
    drainEvents(5);
  }

  std::unique_ptr<QmlLoader> loader;
};

}  // namespace sorvella::test
