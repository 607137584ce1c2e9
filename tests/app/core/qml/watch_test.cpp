#include <gtest/gtest.h>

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
