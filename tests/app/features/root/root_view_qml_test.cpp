/*
 * Loads small QML scenes built around the root components, drives them with key and mouse events
 * or with changes to the stored row, and reads the result from properties and named objects. The
 * fixture makes its container the root one, which ties the scenes to the FakeShell. State that
 * must be present from the start is set before the scene is created; later effects need drained
 * events or a wait. The start-up tests also swap in their own steps for just as long as the scene
 * is being created.
 */
#include <gtest/gtest.h>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "core/theme/theme.h"
#include "features/root/file_watch_shell.h"
#include "features/root/root_navigation.h"
#include "features/root/startup_sequence.h"
#include "features/root/window_restore.h"
#include "tests/app/features/root/fake_shell.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

// The fake is declared before the container because the container is built from its overrides; it
// is also destroyed after it.
struct RootQmlTest : ::testing::Test {
  test::FakeShell fake;
  platform::ProviderContainer container{fake.overrides()};
  void SetUp() override { platform::ProviderContainer::setRoot(&container); }
  // The registry and the root pointer outlive a single test, so both are reset here. Otherwise the
  // next test could find navigators of this one or a pointer to a destroyed container. The loaders
  // are locals of the test bodies, so their scenes are already gone.
  void TearDown() override {
    NavigatorRegistry::instance().clear();
    platform::ProviderContainer::setRoot(nullptr);
  }
};

// Items get active focus only in an active window, and activation is asynchronous, so keys sent
// before this wait could miss their target.
void activate(QQuickWindow* window) {
  window->requestActivate();
  test::waitUntil([&] { return window->isActive(); });
}

// Mouse events are sent in window coordinates, which match the scene's. The middle is therefore
// mapped from the item first: the 200 wide field at x 400 is clicked at x 500.
QPoint centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

TEST_F(RootQmlTest, SpaceTogglesPlaybackUnlessModifiedOrTypedIntoAField) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import QtQuick.Controls
    import Sorvella
    Item {
      RootView { id: view; anchors.fill: parent; title: "Music" }
      TextField { objectName: "field"; parent: view; x: 400; y: 300; width: 200 }
      Button { objectName: "button"; parent: view; x: 400; y: 400; text: "b"; focusPolicy: Qt.NoFocus }
    })",
                                {}, QSize(1024, 768));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  auto* window = loader.window();
  activate(window);
  test::drainEvents();

  QTest::keyClick(window, Qt::Key_Space);
  // An expected effect is waited for. An effect that must not happen is checked after draining, as
  // with Shift below, since there is nothing to wait for.
  test::waitUntil([&] { return fake.playPauseToggles == 1; });
  QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
  test::drainEvents();
  EXPECT_EQ(fake.playPauseToggles, 1);

  // Typed into a text field, Space is a blank.
  auto* field = qobject_cast<QQuickItem*>(test::findByName(root, "field"));
  ASSERT_NE(field, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(field));
  test::waitUntil([&] { return field->hasActiveFocus(); });
  // Letters on both sides show that the blank arrived, and in its place: the field must read "a b"
  // while the toggle count stays at 1.
  QTest::sendKeyEvent(QTest::Click, window, Qt::Key_A, 'a', Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Space, ' ', Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, window, Qt::Key_B, 'b', Qt::NoModifier);
  test::drainEvents();
  EXPECT_EQ(field->property("text").toString(), "a b");
  EXPECT_EQ(fake.playPauseToggles, 1);

  // After a click on a button, Space still reaches the root.
  field->setFocus(false);
  // The lookup has no name, so it takes the first item found below the root. Declaring another
  // item ahead of RootView could change which one gets the focus.
  root->findChild<QQuickItem*>()->forceActiveFocus();
  auto* button = qobject_cast<QQuickItem*>(test::findByName(root, "button"));
  // The button's focus policy is Qt.NoFocus, so the click leaves the focus where it was and the
  // next Space does not press the button.
  QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(button));
  test::drainEvents();
  QTest::keyClick(window, Qt::Key_Space);
  test::waitUntil([&] { return fake.playPauseToggles == 2; });
}

// The widths lie on both sides of each limit: 599 and 600, 839 and 840. A collapsed sidebar makes
// the rail compact at 840 too but keeps 14 buttons, so the number of sections follows the width
// and not the compact look. The logo's size is checked even where the logo is hidden.
TEST_F(RootQmlTest, TheRailIsCompactBelow600AndShowsTheBigLogoFrom840) {
  const struct {
    int width;
    bool collapsed;
    bool compact;
    bool logo;
    double logoSize;
    int buttons;
  } cases[] = {
      {599, false, true, false, 48, 5},  {600, false, false, true, 48, 14},
      {839, false, false, true, 48, 14}, {840, false, false, true, 68, 14},
      {840, true, true, false, 68, 14},  {599, true, true, false, 48, 5},
  };
  for (const auto& c : cases) {
    // Set before the scene is created, so the rail finds this value when it is built.
    fake.row->collapseSidebar = c.collapsed ? 1 : 0;
    test::QmlLoader loader;
    // The rail stands alone here, so the Binding passes the real window width on to Shell, which
    // chooses the sections by it.
    QObject* root = loader.create(R"(
      import QtQuick
      import Sorvella
      Item {
        property alias rail: rail
        Binding { target: Shell; property: "windowWidth"; value: rail.Window.width }
        RootNavigationRail { id: rail; height: parent.height }
      })",
                                  {}, QSize(c.width, 800));
    ASSERT_NE(root, nullptr) << loader.errors().toStdString();
    test::drainEvents();
    // Objects given to deleteLater can survive ordinary event processing. Sending their deletion
    // explicitly keeps the lookups by name from finding a button that is on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* rail = root->property("rail").value<QObject*>();
    EXPECT_EQ(rail->property("compact").toBool(), c.compact) << c.width;
    EXPECT_EQ(rail->property("showLogo").toBool(), c.logo) << c.width;
    auto* logo = test::findByName(root, "rootViewLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->property("logoSize").toDouble(), c.logoSize) << c.width;
    int buttons = 0;
    for (const char* key :
         {"home", "collections", "albums", "search", "more", "artists", "composers", "genres",
          "interface", "labels", "library", "settings", "tracks", "works", "years"}) {
      auto* b =
          qobject_cast<QQuickItem*>(test::findByName(root, QStringLiteral("railButton_") + key));
      // A button may be absent or present but hidden, and neither counts. Fifteen names are tried,
      // and at most fourteen show at once in these cases.
      if (b && b->isVisible()) ++buttons;
    }
    EXPECT_EQ(buttons, c.buttons) << c.width;
    // The compact rail is 40 + 32 = 72 wide, the full one 136 + 32 = 168.
    EXPECT_EQ(qobject_cast<QQuickItem*>(rail)->width(), (c.compact ? 40 : 136) + 32) << c.width;
  }
}

// A theme colour that cannot be read does not stop the window: the default seed is used.
TEST_F(RootQmlTest, AnUnreadableThemeColourFallsBackToTheDefault) {
  fake.row->themeColor = QStringLiteral("not a colour");
  fake.row->theme = QStringLiteral("dark");
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item { ThemeController {} })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  // The dark theme from the same row still applies, so the bad colour costs nothing but itself.
  EXPECT_TRUE(Theme::instance()->dark());
  EXPECT_EQ(Theme::instance()->seed(), QColor::fromRgba(0xff2196f3));
  // The lambda copies the current row and changes both fields, so theme and colour arrive together
  // in one write.
  fake.set([&] {
    auto r = *fake.row;
    r.theme = QStringLiteral("light");
    r.themeColor = QStringLiteral("#ff4caf50");
    return r;
  }());
  test::drainEvents();
  EXPECT_FALSE(Theme::instance()->dark());
  // Qt reads eight hex digits as alpha first, so "#ff4caf50" is opaque and equals 0xff4caf50.
  EXPECT_EQ(Theme::instance()->seed(), QColor::fromRgba(0xff4caf50));
  EXPECT_EQ(Theme::instance()->surface(), QColor(Qt::white));
}

TEST_F(RootQmlTest, SelectingTheCurrentSectionPopsItsPages) {
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item { RootContentView { anchors.fill: parent } })",
                                {}, QSize(900, 700));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  // The registry gives null for a section whose navigator has not been made, which is how the
  // checks below tell that a section is still missing.
  QObject* home = NavigatorRegistry::instance().sectionNavigator(NavigationKey::home);
  ASSERT_NE(home, nullptr);
  // Only the current section is made, "More" too.
  EXPECT_EQ(NavigatorRegistry::instance().sectionNavigator(NavigationKey::more), nullptr);
  EXPECT_EQ(NavigatorRegistry::instance().sectionNavigator(NavigationKey::tracks), nullptr);
  auto& nav = container.notifier(rootNavigationProvider);
  nav.pushView(QUrl("qrc:/Sorvella/features/root/PlaceholderPage.qml"));
  nav.pushView(QUrl("qrc:/Sorvella/features/root/PlaceholderPage.qml"));
  test::drainEvents();
  // The section's first page and the two pushed pages make a depth of 3.
  EXPECT_EQ(home->property("depth").toInt(), 3);
  const int updates = fake.updates;
  // Selecting the section that is already current goes back to its first page and writes nothing
  // to the row.
  nav.selectKey(NavigationKey::home);
  test::drainEvents();
  EXPECT_EQ(home->property("depth").toInt(), 1);
  EXPECT_EQ(fake.updates, updates);
  nav.selectKey(NavigationKey::tracks);
  test::drainEvents();
  // The index is the numeric value of the enum, so the order of NavigationKey and the order of the
  // pages in the view must agree.
  EXPECT_EQ(root->findChild<QObject*>()->property("currentIndex").toInt(),
            int(NavigationKey::tracks));
  EXPECT_NE(NavigatorRegistry::instance().sectionNavigator(NavigationKey::tracks), nullptr);
}

}  // namespace
}  // namespace sorvella

namespace sorvella {
namespace {

// A section whose screen exists shows that screen as its first page (a url-typed item would be
// dropped by the stack without a word, leaving the section blank).
TEST_F(RootQmlTest, ASectionNavigatorShowsItsSectionsScreen) {
  // "works" has a screen of its own and "sync" has none. The property called home holds the page
  // of the "sync" navigator.
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    Item {
      property var works: worksNav.currentItem
      property var home: homeNav.currentItem
      SectionNavigator { id: worksNav; key: "works"; anchors.fill: parent }
      SectionNavigator { id: homeNav; key: "sync"; visible: false }
    })");
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents(5);
  auto* works = qvariant_cast<QObject*>(root->property("works"));
  ASSERT_NE(works, nullptr) << "the works section shows nothing";
  // The class name of a type defined in QML carries a generated suffix, so the check looks for a
  // part of the name.
  EXPECT_TRUE(QString(works->metaObject()->className()).contains("WorksList"));
  EXPECT_NE(qvariant_cast<QObject*>(root->property("home")), nullptr)
      << "a section without a screen shows its placeholder";
}

}  // namespace
}  // namespace sorvella

namespace sorvella {
namespace {

// Start-up steps that do nothing but load the catalogue, which each test gives.
StartupSteps stepsAroundTheLoad() {
  // The load is left unset, so a caller must assign it before handing the steps over.
  StartupSteps steps;
  steps.setupPaths = []() -> QCoro::Task<void> { co_return; };
  steps.restoreLastRootSection = [](platform::ProviderContainer&) -> QCoro::Task<void> {
    co_return;
  };
  steps.startAudio = []() -> QCoro::Task<void> { co_return; };
  steps.setOrientation = []() -> QCoro::Task<void> { co_return; };
  return steps;
}

// A failing start-up step is shown in the shell in place of its busy indicator, with the
// step's own message (a refused catalogue names its version); the child never comes.
TEST_F(RootQmlTest, AFailedStartupShowsItsMessageInsteadOfTheBusyIndicator) {
  StartupSteps steps = stepsAroundTheLoad();
  steps.loadCatalogue = [](platform::ProviderContainer&) -> QCoro::Task<void> {
    throw std::runtime_error(
        "The catalogue database has schema version 20, but this Sorvella knows versions up to 19 "
        "only");
    // Not reached, but it makes the lambda a coroutine. Without it the exception would leave the
    // call itself instead of being kept in the returned task.
    co_return;
  };
  // The replacement is shared by the whole process. It is set before the scene is created, because
  // the shell takes its steps then, and removed straight afterwards, before a failed assertion can
  // leave the test and pass these steps on to another one.
  StartupSequence::setStepsForTesting(steps);
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    StartupShell { child: Component { Item { objectName: "child" } } })");
  StartupSequence::setStepsForTesting(std::nullopt);
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  QObject* message = test::findByName(root, "startupFailureMessage");
  ASSERT_NE(message, nullptr);
  // The message object exists from the start and is merely hidden, so the wait is for its
  // visibility and not for its creation.
  test::waitUntil([&] { return message->property("visible").toBool(); });
  EXPECT_TRUE(message->property("text").toString().contains("schema version 20"));
  EXPECT_FALSE(test::findByName(root, "startupBusyIndicator")->property("visible").toBool());
  EXPECT_EQ(test::findByName(root, "child"), nullptr);
}

}  // namespace
}  // namespace sorvella

namespace sorvella {
namespace {

// The application is made, hidden behind the busy indicator, while the catalogue loads, and
// shows once the load is in; a load that fails after it was made takes it away again, and the
// failure shows in its place.
TEST_F(RootQmlTest, TheChildIsMadeHiddenWhileTheCatalogueLoadsAndGoesWhenTheLoadFails) {
  for (const bool loadFails : {false, true}) {
    SCOPED_TRACE(loadFails ? "the load fails" : "the load succeeds");
    // Declared before the loader, so it is destroyed after it: the suspended load refers to it as
    // long as the scene exists.
    platform::Completer<void> loaded;
    StartupSteps steps = stepsAroundTheLoad();
    steps.loadCatalogue = [&loaded, loadFails](platform::ProviderContainer&) -> QCoro::Task<void> {
      const auto done = loaded.future();
      co_await done;
      if (loadFails) throw std::runtime_error("The catalogue database is damaged");
    };
    StartupSequence::setStepsForTesting(steps);
    test::QmlLoader loader;
    QObject* root = loader.create(R"(
      import QtQuick
      import Sorvella
      StartupShell { anchors.fill: parent; child: Component { Item { objectName: "child" } } })",
                                  {}, QSize(800, 600));
    StartupSequence::setStepsForTesting(std::nullopt);
    ASSERT_NE(root, nullptr) << loader.errors().toStdString();
    QObject* busy = test::findByName(root, "startupBusyIndicator");
    QObject* message = test::findByName(root, "startupFailureMessage");
    // The child must appear although the completer is still open, which shows that its creation
    // does not wait for the catalogue.
    test::waitUntil([&] { return test::findByName(root, "child") != nullptr; });
    auto* child = qobject_cast<QQuickItem*>(test::findByName(root, "child"));
    test::drainEvents();
    // isVisible also takes the parents into account, so this holds whether the child itself or an
    // item around it is hidden.
    EXPECT_FALSE(child->isVisible());
    EXPECT_TRUE(busy->property("visible").toBool());

    loaded.complete();
    if (!loadFails) {
      test::waitUntil([&] { return child->isVisible(); });
      EXPECT_FALSE(busy->property("visible").toBool());
      EXPECT_FALSE(message->property("visible").toBool());
      continue;
    }
    test::waitUntil([&] { return message->property("visible").toBool(); });
    EXPECT_TRUE(message->property("text").toString().contains("damaged"));
    EXPECT_FALSE(busy->property("visible").toBool());
    // The QPointer becomes null when the item is deleted. The plain pointer would dangle and must
    // not be used after this point.
    QPointer<QQuickItem> made(child);
    test::drainEvents();
    // Removal may go through deleteLater, which drained events alone need not carry out, so the
    // deletion is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.isNull());
  }
}

// The library is watched (and scanned once) from the start of the application, even while the
// window restore has not finished or failed.
TEST_F(RootQmlTest, TheFileWatchShellStartsBeforeTheWindowIsRestored) {
  // Reading the settings row fails, so the window restore cannot finish and restored() stays
  // false. The watcher must be there all the same.
  fake.readSettingsRowFails = true;
  test::QmlLoader loader;
  QObject* root = loader.create(R"(
    import QtQuick
    import Sorvella
    MusicApp { anchors.fill: parent })",
                                {}, QSize(1024, 768));
  ASSERT_NE(root, nullptr) << loader.errors().toStdString();
  test::drainEvents();
  EXPECT_FALSE(root->findChild<WindowRestore*>()->restored());
  EXPECT_NE(root->findChild<FileWatchShellState*>(), nullptr);
}

}  // namespace
}  // namespace sorvella
