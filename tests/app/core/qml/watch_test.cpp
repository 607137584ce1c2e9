/*
 * Loads small QML scenes whose Watch elements name a provider by the string it was declared with,
 * and checks that value and loading follow the C++ container. Each test makes a container,
 * installs it as root and registers its providers before the scene is created. The root is cleared
 * at the end because the container is a local of the test. After a change, waitUntil holds the
 * test until the scene has caught up.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "platform/reactive/reactive.h"
#include "platform/reactive/registry.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

using namespace sorvella::platform;

namespace {
class Level : public Notifier<int> {
 public:
  int build(Ref&) override { return 1; }
  void set(int v) { setState(v); }
};
const auto levelProvider = NotifierProvider<Level>::autoDispose("testLevelProvider");
// Each label watches the level as well as its own argument, so set(4) turns member 7 from "7/1"
// into "7/4" without the argument changing.
const auto labelFamily = ProviderFamily<QString, int>::autoDispose(
    "testLabelProvider", [](Ref& ref, const int& n) { return QString("%1/%2").arg(n).arg(ref.watch(levelProvider)); });
}  // namespace

TEST(WatchElement, ShowsTheValueAndFollowsChanges) {
  ProviderContainer container;
  ProviderContainer::setRoot(&container);
  registerForQml(levelProvider);
  registerForQml(labelFamily);
  sorvella::test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      property alias level: w.value
      property alias label: l.value
      Watch { id: w; provider: "testLevelProvider" }
      Watch { id: l; provider: "testLabelProvider"; argument: 7 }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  EXPECT_EQ(root->property("level").toInt(), 1);
  EXPECT_EQ(root->property("label").toString(), "7/1");
  container.notifier(levelProvider).set(4);
  sorvella::test::waitUntil([&] { return root->property("label").toString() == "7/4"; });
  EXPECT_EQ(root->property("level").toInt(), 4);
  ProviderContainer::setRoot(nullptr);
}

namespace {
const auto slowLabelFamily = FutureProviderFamily<QString, int>::autoDispose(
    "testSlowLabelProvider", [](Ref&, const int& n) -> QCoro::Task<QString> {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(10);
      // Waiting here makes the member suspend, so its value cannot be there on the first read.
      co_await qCoro(timer).waitForTimeout();
      co_return QString("slow %1").arg(n);
    });
}  // namespace

TEST(WatchElement, SettlesAnAsyncFamilyMemberWhoseArgumentIsRebound) {
  ProviderContainer container;
  ProviderContainer::setRoot(&container);
  registerForQml(slowLabelFamily);
  sorvella::test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      property int n: 3
      property alias label: w.value
      property alias loading: w.loading
      Watch { id: w; provider: "testSlowLabelProvider"; argument: n }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  sorvella::test::waitUntil([&] { return root->property("label").toString() == "slow 3"; });
  EXPECT_FALSE(root->property("loading").toBool());
  // Writing n re-evaluates the argument binding, which moves the Watch from member 3 to member 4.
  root->setProperty("n", 4);
  sorvella::test::waitUntil([&] { return root->property("label").toString() == "slow 4"; });
  ProviderContainer::setRoot(nullptr);
}
