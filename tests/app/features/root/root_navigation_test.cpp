/*
 * Checks the root area's plain logic without loading QML: parsing section names, restoring and
 * storing the current section, running the start-up steps and building the menus. Tests that touch
 * stored state put a FakeShell's overrides into a ProviderContainer, act on it, and then read the
 * fake's row or its update counter, draining the event loop first where a late write could be
 * missed. The start-up tests replace the steps with small coroutines that append to a list, so the
 * order of calls can be compared as a value.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "features/root/navigation_keys.h"
#include "features/root/root_menu_model.h"
#include "features/root/root_navigation.h"
#include "features/root/shell.h"
#include "features/root/startup_sequence.h"
#include "tests/app/features/root/fake_shell.h"
#include "tests/harness/wait.h"

namespace sorvella {
namespace {

using test::FakeShell;

// Names are split at commas and matched exactly. Empty pieces and unknown names are dropped
// without failing the rest, spaces are not trimmed (" albums" is lost), case counts
// ("Home,HOME,home" gives one key), and duplicates stay in the list.
TEST(KeysFromString, Table) {
  using K = NavigationKey;
  const struct {
    QString text;
    QList<K> keys;
  } cases[] = {
      {"", {}},
      {"home", {K::home}},
      {"home,,albums", {K::home, K::albums}},
      {"home, albums", {K::home}},
      {"tracks,tracks", {K::tracks, K::tracks}},
      {"Home,HOME,home", {K::home}},
      {"files,sync,nothing", {K::files, K::sync}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigation_keys::keysFromString(c.text), c.keys) << c.text.toStdString();
  }
  // The round trip compares texts: a default key whose written name could not be parsed again
  // would be dropped and leave the second text shorter.
  const QString all = navigation_keys::keysToString(navigation_keys::defaultAll());
  EXPECT_EQ(navigation_keys::keysToString(navigation_keys::keysFromString(all)), all);
}

// "search" names a real section but is refused for restoring, unlike "more". As in the key list,
// neither case nor a leading space is forgiven.
TEST(SectionToRestore, Table) {
  const struct {
    std::optional<QString> stored;
    std::optional<NavigationKey> restored;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"search", std::nullopt},
      {"Search", std::nullopt},
      {"tracks", NavigationKey::tracks},
      {"files", NavigationKey::files},
      {"equalizer", NavigationKey::equalizer},
      {"sync", NavigationKey::sync},
      {"more", NavigationKey::more},
      {"Tracks", std::nullopt},
      {" tracks", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The "<null>" text tells a missing value from an empty one in the failure output.
    EXPECT_EQ(sectionToRestore(c.stored), c.restored) << c.stored.value_or("<null>").toStdString();
  }
}

// The last section is restored at start and stored again; "home" is stored when the
// navigation is first created.
TEST(RestoreLastRootSection, SelectsTheStoredSectionAndStoresIt) {
  const struct {
    std::optional<QString> stored;
    QString current;
  } cases[] = {{"files", "files"},
               {"search", "home"},
               {"bogus", "home"},
               {std::nullopt, "home"},
               {"albums", "albums"}};
  for (const auto& c : cases) {
    // Each case needs its own fake, because the restore overwrites the stored section: after
    // "bogus" the row holds "home".
    FakeShell fake;
    fake.row->lastActiveRootSection = c.stored;
    platform::ProviderContainer container(fake.overrides());
    test::await(restoreLastRootSection(container));
    EXPECT_EQ(nameOf(container.read(rootNavigationProvider)), c.current);
    // No events are drained after the await, so the section must already be stored when the
    // restore's task ends.
    EXPECT_EQ(fake.row->lastActiveRootSection, c.current)
        << c.stored.value_or("<null>").toStdString();
  }
}

TEST(RootNavigation, SelectingTheCurrentSectionWritesNothing) {
  FakeShell fake;
  platform::ProviderContainer container{fake.overrides()};
  auto& nav = container.notifier(rootNavigationProvider);
  // Creating the notifier stores "home", which is itself an update, so the baseline is read after
  // it. Taken earlier, it would make the later counts one too high.
  const int afterCreate = fake.updates;
  EXPECT_EQ(fake.row->lastActiveRootSection, "home");
  nav.selectKey(NavigationKey::home);
  // A write that was merely queued would escape the count below, so the loop is drained first.
  test::drainEvents();
  EXPECT_EQ(fake.updates, afterCreate);
  nav.selectKey(NavigationKey::tracks);
  test::drainEvents();
  EXPECT_EQ(fake.row->lastActiveRootSection, "tracks");
  EXPECT_EQ(fake.updates, afterCreate + 1);
  // Nothing is mounted: pushing and popping do nothing.
  EXPECT_FALSE(nav.maybePop().has_value());
}

TEST(StartupSequence, RunsEveryStepInOrderAndStopsAtAFailure) {
  // The index -1 matches no step and gives the run without a failure; 0 to 4 make one step throw
  // each.
  for (int failing = -1; failing < 5; ++failing) {
    QStringList ran;
    auto step = [&](const char* name, int index) {
      // The name and index are captured by value because the parameters of the outer lambda are
      // gone when the step runs. The name is logged before the throw, so a failing step appears in
      // the list too.
      return [&ran, name, index, failing]() -> QCoro::Task<void> {
        ran << name;
        if (index == failing) throw std::runtime_error(name);
        co_return;
      };
    };
    StartupSteps steps;
    steps.setupPaths = step("paths", 0);
    // The catalogue and section steps take the container, which the logging step does not, so each
    // is wrapped in a lambda that drops the argument. The wrapper holds its own copy of the step.
    auto catalogue = step("catalogue", 1);
    steps.loadCatalogue = [catalogue](platform::ProviderContainer&) { return catalogue(); };
    auto restore = step("section", 2);
    steps.restoreLastRootSection = [restore](platform::ProviderContainer&) { return restore(); };
    steps.startAudio = step("audio", 3);
    steps.setOrientation = step("orientation", 4);
    platform::ProviderContainer container;
    const QStringList all{"paths", "catalogue", "section", "audio", "orientation"};
    if (failing < 0) {
      EXPECT_TRUE(test::await(runStartup(container, steps)));
      EXPECT_EQ(ran, all);
    } else {
      EXPECT_THROW(test::await(runStartup(container, steps)), std::runtime_error);
      // The section is restored while the catalogue loads, so it has run when the load fails.
      EXPECT_EQ(ran, all.mid(0, (failing == 1 ? 2 : failing) + 1));
    }
  }
}

// The application may be made once the section is restored while the catalogue still loads;
// never for a failed restore, nor for a load that failed already. The load's failure is the one
// that ends the sequence.
TEST(StartupSequence, IsPreparedOnceTheSectionIsRestoredWhileTheCatalogueLoads) {
  // The flag prepared tells whether the callback given to runStartup is expected. In the "both
  // fail" case the restore throws first, yet the expected error is that of the load.
  struct Case {
    const char* name;
    bool loadFailsAtOnce, loadFailsLater, restoreFails;
    bool prepared;
    const char* error;  // none: the sequence succeeds
  };
  const Case cases[] = {
      {"loads", false, false, false, true, nullptr},
      {"load fails later", false, true, false, true, "load"},
      {"load fails at once", true, false, false, false, "load"},
      {"restore fails", false, false, true, false, "restore"},
      {"both fail", false, true, true, false, "load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the load open until the test completes it, so the state in the middle of the sequence
    // can be examined.
    platform::Completer<void> loaded;
    QStringList ran;
    StartupSteps steps;
    steps.setupPaths = []() -> QCoro::Task<void> { co_return; };
    steps.loadCatalogue = [&](platform::ProviderContainer&) -> QCoro::Task<void> {
      // QCoro tasks start running when called, so this failure is already in the task when
      // runStartup gets it back. That is what separates it from the later throw, which comes after
      // a suspension.
      if (c.loadFailsAtOnce) throw std::runtime_error("load");
      const auto done = loaded.future();
      co_await done;
      ran << "loaded";
      if (c.loadFailsLater) throw std::runtime_error("load");
    };
    steps.restoreLastRootSection = [&](platform::ProviderContainer&) -> QCoro::Task<void> {
      ran << "section";
      if (c.restoreFails) throw std::runtime_error("restore");
      co_return;
    };
    steps.startAudio = [&]() -> QCoro::Task<void> {
      ran << "audio";
      co_return;
    };
    steps.setOrientation = []() -> QCoro::Task<void> { co_return; };
    platform::ProviderContainer container;
    int prepared = 0;
    bool finished = false;
    std::exception_ptr error;
    // The lambda captures nothing and takes everything as parameters. It is a temporary that is
    // gone after this statement, while the coroutine may still be suspended, so captures would
    // dangle. The steps are copied into the coroutine; the references point to locals of the loop
    // body, which waits for the end of the run.
    auto run = [](platform::ProviderContainer& container, StartupSteps steps, int& prepared,
                  QStringList& ran, bool& finished,
                  std::exception_ptr& error) -> QCoro::Task<void> {
      try {
        auto startup = runStartup(container, std::move(steps), [&] {
          ++prepared;
          ran << "prepared";
        });
        co_await std::move(startup);
      } catch (...) {
        error = std::current_exception();
      }
      finished = true;
    }(container, steps, prepared, ran, finished, error);
    // The load is still on its way: the restore has run, and the application may be made.
    if (!c.loadFailsAtOnce) {
      EXPECT_FALSE(finished);
      EXPECT_EQ(ran.value(0), "section");
      EXPECT_EQ(prepared, c.prepared ? 1 : 0);
      loaded.complete();
    }
    test::waitUntil([&] { return finished; });
    // Checked again after the end: completing the load must not call the callback a second time,
    // nor call it late after a failed restore.
    EXPECT_EQ(prepared, c.prepared ? 1 : 0);
    if (!c.error) {
      EXPECT_FALSE(error);
      EXPECT_EQ(ran, QStringList({"section", "prepared", "loaded", "audio"}));
      continue;
    }
    // Rethrowing a null exception_ptr is undefined, so the test must stop here if no error
    // arrived.
    ASSERT_TRUE(error);
    try {
      std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_FALSE(ran.contains("audio"));
  }
}

// The window comes before the catalogue, placed from the stored row once the paths allow the
// database to be read; when the paths fail it still comes (unplaced), so the failure is seen.
TEST(StartupSequence, ShowsTheWindowBeforeTheCatalogueAndAlsoWhenThePathsFail) {
  for (const bool pathsFail : {false, true}) {
    QStringList ran;
    StartupSteps steps;
    steps.setupPaths = [&]() -> QCoro::Task<void> {
      ran << "paths";
      if (pathsFail) throw std::runtime_error("no support directory");
      co_return;
    };
    // The bool is false when the paths failed. It is logged as text, so one list shows both the
    // order of the steps and how the window was asked for.
    steps.showWindow = [&](platform::ProviderContainer&, bool placed) -> QCoro::Task<void> {
      ran << (placed ? "window placed" : "window unplaced");
      co_return;
    };
    steps.loadCatalogue = [&](platform::ProviderContainer&) -> QCoro::Task<void> {
      ran << "catalogue";
      co_return;
    };
    steps.restoreLastRootSection = [](platform::ProviderContainer&) -> QCoro::Task<void> {
      co_return;
    };
    steps.startAudio = []() -> QCoro::Task<void> { co_return; };
    steps.setOrientation = []() -> QCoro::Task<void> { co_return; };
    platform::ProviderContainer container;
    if (pathsFail) {
      EXPECT_THROW(test::await(runStartup(container, steps)), std::runtime_error);
      // The window step follows the failed paths, but the original exception still ends the
      // sequence before the catalogue.
      EXPECT_EQ(ran, QStringList({"paths", "window unplaced"}));
    } else {
      EXPECT_TRUE(test::await(runStartup(container, steps)));
      EXPECT_EQ(ran, QStringList({"paths", "window placed", "catalogue"}));
    }
  }
}

TEST(RootMenus, Table) {
  using K = NavigationKey;
  // Twelve keys are more than the nine digit shortcuts, which shows where the "Go" menu cuts its
  // list.
  const QList<K> twelve = navigation_keys::defaultAll().mid(0, 12);
  const auto menus = rootMenus(true, twelve);
  ASSERT_EQ(menus.size(), 4);
  EXPECT_EQ(menus[0].title, "Sorvella");
  QStringList appItems;
  // Joining the fields with a bar keeps an empty shortcut visible, as in "About||about".
  for (const auto& i : menus[0].items) appItems << i.label + "|" + i.shortcut + "|" + i.action;
  EXPECT_EQ(appItems, QStringList({"About||about", "Send feedback...||feedback",
                                   "Check for updates...||checkForUpdates", "Quit|Ctrl+Q|quit",
                                   "Settings|Ctrl+,|settings"}));
  EXPECT_EQ(menus[1].title, "Go");
  ASSERT_EQ(menus[1].items.size(), 10);
  // Entry 0 has Ctrl+1 and entry 8 has Ctrl+9. The last three of the twelve keys get no entry, and
  // "Back" takes index 9.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(menus[1].items[i].shortcut, QString("Ctrl+%1").arg(i + 1));
    EXPECT_EQ(menus[1].items[i].key, nameOf(twelve[i]));
    EXPECT_EQ(menus[1].items[i].label, navigationLabel(twelve[i]));
  }
  EXPECT_EQ(menus[1].items[9], (RootMenuItem{"Back", "Ctrl+[", "back", {}}));
  // The first argument of rootMenus is the collapsed state, and the label names the opposite
  // action: true gives "Expand Sidebar".
  EXPECT_EQ(menus[2].items[0], (RootMenuItem{"Expand Sidebar", "Ctrl+\\", "toggleSidebar", {}}));
  EXPECT_EQ(rootMenus(false, twelve)[2].items[0].label, "Collapse Sidebar");
  EXPECT_EQ(menus[3].items[0], (RootMenuItem{"Find", "Ctrl+F", "find", {}}));
  // A narrow window: four sections and "more", then "Back".
  const auto narrow = rootMenus(false, {K::home, K::collections, K::albums, K::search, K::more});
  ASSERT_EQ(narrow[1].items.size(), 6);
  EXPECT_EQ(narrow[1].items[4].label, "More");
  EXPECT_EQ(narrow[1].items[4].shortcut, "Ctrl+5");
}

// The settings row is written at every section switch and window move: a menu is made again
// only when what it shows changed.
TEST(ShellMenus, AMenuChangesOnlyWhenItsEntriesDo) {
  FakeShell fake;
  platform::ProviderContainer container{fake.overrides()};
  Shell shell(&container);
  // Signals from building the shell are let out before the spy exists, so they do not count as
  // changes in the first case.
  test::drainEvents();
  ASSERT_EQ(shell.menuCount(), 4);
  QSignalSpy changed(&shell, &Shell::menuChanged);
  const auto changedMenus = [&] {
    // Returns the menu indexes signalled since the last call and clears the spy. Repeats are kept,
    // so a menu made twice would give {1, 1} and fail.
    QList<int> out;
    for (const QList<QVariant>& args : changed) out << args.front().toInt();
    changed.clear();
    return out;
  };
  const auto write = [&](const std::function<void(AppStatePersistenceData&)>& change) {
    // Starts from the current row, so the cases build on each other: the sidebar collapsed in the
    // third case is still collapsed when its label is read after the loop.
    AppStatePersistenceData row = fake.row.value_or(AppStatePersistenceData{});
    change(row);
    fake.set(row);
    test::drainEvents();
  };
  const struct {
    const char* what;
    std::function<void(AppStatePersistenceData&)> change;
    QList<int> menus;
  } cases[] = {
      {"window moved", [](auto& r) { r.windowX = r.windowX.value_or(0) + 40; }, {}},
      {"section switched", [](auto& r) { r.lastActiveRootSection = QStringLiteral("tracks"); }, {}},
      {"sidebar collapsed", [](auto& r) { r.collapseSidebar = 1; }, {2}},
      {"sections reordered",
       [](auto& r) { r.rootSections = QStringLiteral("tracks,home,albums"); },
       {1}},
  };
  for (const auto& c : cases) {
    write(c.change);
    EXPECT_EQ(changedMenus(), c.menus) << c.what;
  }
  EXPECT_EQ(shell.menuItems(2).front().toMap().value("label").toString(), "Expand Sidebar");
  // A window narrower than 600 pixels offers four sections and "More".
  shell.setWindowWidth(500);
  EXPECT_EQ(changedMenus(), QList<int>{1});
  // 500 and 520 lie on the same side of the limit, so the entries stay the same and no signal may
  // come.
  shell.setWindowWidth(520);
  EXPECT_EQ(changedMenus(), QList<int>{});
}

}  // namespace
}  // namespace sorvella
