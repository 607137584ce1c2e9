// The two order editors over a real settings row: the home screen's sections and the root
// sections of the navigation. What they list, what they store, and what survives a restart.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "features/home_screen/home_screen_section_editor_model.h"
#include "features/interface_editor/interface_editor_model.h"
#include "features/root/navigation_keys.h"
#include "tests/app/features/home_screen/home_screen_fixture.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Runs the two order editors against a real settings row, as bare models and through their pages,
// and reads the stored text back after a change. A model fills its rows from the row some time
// after it is built, so the tests wait for loaded() before they rely on its list. A change shows
// in the model first and reaches the row later, which is why stored values are polled with
// waitUntil. Restarting the program and building a fresh model then shows what was really kept.
class SectionEditorsTest : public HomeScreenTest {
 protected:
  // Values come out in row order, so comparing the result with a list checks the order as well as
  // the content.
  template <typename Model>
  QStringList column(const Model& model, int role) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << model.data(model.index(i), role).toString();
    return out;
  }
  // An empty optional means that no choice is stored, which the tests keep apart from a stored
  // text.
  std::optional<QString> storedSections() { return settingsRow().homeScreenSections; }
  std::optional<QString> storedRootSections() { return settingsRow().rootSections; }

  // Drags the handle of row `from` with the mouse to the middle of row `to`.
  void dragRow(QObject* page, int from, int to) {
    QList<QQuickItem*> handles;
    // The delegates appear over several turns; more handles than the larger index are needed
    // before both rows can be addressed.
    waitUntil([&] {
      handles = itemsNamed(page, "dragHandle");
      return handles.size() > std::max(from, to);
    });
    // The lookup promises no visual order. Sorted by their height in the scene, index 0 is the top
    // row.
    std::sort(handles.begin(), handles.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    QQuickWindow* window = loader->window();
    const auto middle = [](QQuickItem* item) {
      return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    };
    const QPoint start = middle(handles[from]);
    // The drop lands 8 pixels past the middle of the target row in the direction of the drag:
    // below it for 0 to 2, above it for 3 to 0.
    const QPoint end = middle(handles[to]) + QPoint(0, to > from ? 8 : -8);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    const int steps = 20;
    // The path is cut into 20 small moves, so the page sees a drag and not one jump. Multiplying
    // before dividing makes the last step end exactly on the drop point.
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(window, start + (end - start) * i / steps, 10);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, end, 10);
    drainEvents(5);
  }
};

// All ten sections in default order. The two track lists at the end are listed here although a new
// home screen leaves them out.
const QStringList kDefaultTitles{"Recently Added",   "Recently Played", "Recently Released",
                                 "Recently Updated", "Most Played",     "Least Played",
                                 "Top Rated",        "Collections",     "Most Played Tracks",
                                 "Latest Tracks"};

}  // namespace

TEST_F(SectionEditorsTest, TheSectionEditorStoresEverySwitchAndMove) {
  settingsRow();
  restartProgram();  // the row is not read yet
  HomeScreenSectionEditorModel editor(nullptr, container.get());
  // Until the row is read nothing can change.
  ASSERT_FALSE(editor.loaded());
  // Both calls come before the row is read and must be dropped: the list stays empty, and after
  // loading the defaults are unchanged with nothing stored.
  editor.toggleSection("latestTracks", true);
  editor.move(0, 10);
  EXPECT_EQ(editor.rowCount(), 0);
  waitUntil([&] { return editor.loaded(); });
  EXPECT_EQ(column(editor, HomeScreenSectionEditorModel::TitleRole), kDefaultTitles);
  EXPECT_EQ(column(editor, HomeScreenSectionEditorModel::DescriptionRole).value(0),
            "albums most recently added to your collection");
  EXPECT_EQ(storedSections(), std::nullopt);

  editor.toggleSection("latestTracks", true);
  waitUntil([&] { return storedSections().has_value(); });
  // One switch stores the whole list, not just the changed entry: the ten defaults in order, with
  // only the last flag turned on.
  QList<HomeScreenSectionEntry> expected = home_screen::defaultSections();
  expected.last().enabled = true;
  EXPECT_EQ(*storedSections(), home_screen::sectionsToString(expected));
  EXPECT_TRUE(storedSections()->endsWith("latestTracks|true"));

  // The first of ten dropped below the last goes to the end; the last dropped on top, back.
  editor.move(0, 10);
  // The target of a move is a gap in the list as it was before the move, so with ten rows 10 is
  // valid and means after the last one.
  waitUntil([&] { return storedSections()->endsWith("recentlyAdded|true"); });
  EXPECT_EQ(column(editor, HomeScreenSectionEditorModel::NameRole).value(9), "recentlyAdded");
  editor.move(9, 0);
  waitUntil([&] { return storedSections()->startsWith("recentlyAdded|true"); });
  EXPECT_EQ(*storedSections(), home_screen::sectionsToString(expected));

  editor.move(2, 1);
  // The expected text is taken from the model right after the move, with "recentlyReleased" now
  // ahead of "recentlyPlayed"; the row catches up during the wait.
  const QString stored = home_screen::sectionsToString(editor.entries());
  waitUntil([&] { return storedSections() == stored; });
  restartProgram();
  EXPECT_EQ(storedSections(), stored);
  HomeScreenSectionEditorModel reopened(nullptr, container.get());
  waitUntil([&] { return reopened.loaded(); });
  EXPECT_EQ(reopened.entries(), home_screen::parseSections(stored).entries);
}

TEST_F(SectionEditorsTest, TheSectionEditorListsWhatAMalformedValueLeaves) {
  // "oops" names no section and is dropped. "topRated" keeps its place at the front and the nine
  // sections the text does not mention are added, which gives ten rows.
  changeSettings([](AppStatePersistenceData& r) { r.homeScreenSections = "oops,topRated|true"; });
  HomeScreenSectionEditorModel editor(nullptr, container.get());
  waitUntil([&] { return editor.loaded(); });
  EXPECT_EQ(editor.rowCount(), 10);
  EXPECT_EQ(editor.entries().first(), (HomeScreenSectionEntry{true, HomeScreenSection::topRated}));
  // The first change stores a well-formed value.
  editor.toggleSection("collections", true);
  waitUntil([&] { return storedSections() != QString("oops,topRated|true"); });
  EXPECT_TRUE(home_screen::parseSections(storedSections()).malformed.isEmpty());
}

TEST_F(SectionEditorsTest, TheSectionEditorPageMovesARowDraggedByItsHandle) {
  settingsRow();
  QObject* page = show("HomeScreenSectionEditor", {800, 900});
  ASSERT_TRUE(page);
  auto* editor = page->property("editorModel").value<HomeScreenSectionEditorModel*>();
  ASSERT_TRUE(editor);
  waitUntil([&] { return editor->loaded(); });
  dragRow(page, 0, 2);
  // Nothing was stored before the drag, so any value at all shows that the drop was written.
  waitUntil([&] { return storedSections().has_value(); });
  EXPECT_EQ(column(*editor, HomeScreenSectionEditorModel::NameRole).mid(0, 3),
            (QStringList{"recentlyPlayed", "recentlyReleased", "recentlyAdded"}));

  // A click on the top row's switch stores that section's flag.
  QQuickItem* top = nullptr;
  // The topmost switch is picked by its scene position, again because lookup order is not row
  // order. After the drag that row is "recentlyPlayed", so the click must turn its flag to false.
  waitUntil([&] {
    for (QQuickItem* item : itemsNamed(page, "homeSectionSwitch"))
      if (!top || item->mapToScene({0, 0}).y() < top->mapToScene({0, 0}).y()) top = item;
    return top != nullptr;
  });
  QTest::mouseClick(loader->window(), Qt::LeftButton, {},
                    top->mapToScene({top->width() / 2, top->height() / 2}).toPoint());
  waitUntil([&] { return storedSections()->startsWith("recentlyPlayed|false"); });
}

TEST_F(SectionEditorsTest, TheInterfaceEditorShowsStoresAndResetsTheOrder) {
  settingsRow();
  {
    // With nothing stored the default order shows. The block ends this model's life before the row
    // is changed for the next one.
    InterfaceEditorModel editor(nullptr, container.get());
    waitUntil([&] { return editor.loaded(); });
    EXPECT_EQ(
        column(editor, InterfaceEditorModel::LabelRole),
        (QStringList{"Home", "Collections", "Albums", "Search", "Artists", "Composers", "Genres",
                     "Interface", "Labels", "Library", "Settings", "Tracks", "Works", "Years"}));
  }
  // A stored text may name only some sections: these two go first and the other twelve follow in
  // default order.
  changeSettings([](AppStatePersistenceData& r) { r.rootSections = "tracks,home"; });
  InterfaceEditorModel editor(nullptr, container.get());
  waitUntil([&] { return editor.loaded(); });
  EXPECT_EQ(
      column(editor, InterfaceEditorModel::KeyRole),
      (QStringList{"tracks", "home", "collections", "albums", "search", "artists", "composers",
                   "genres", "interface", "labels", "library", "settings", "works", "years"}));

  // "Home" dropped below the last row: every name stored, home last, and the rail follows.
  editor.move(1, 14);
  // The stored text grows from two names to fourteen: tracks, collections, albums, search,
  // artists, composers and so on, with home last. At width 400 the first four stay in the bar, so
  // the overflow checked below begins with artists.
  waitUntil([&] { return storedRootSections()->split(',').size() == 14; });
  EXPECT_TRUE(storedRootSections()->endsWith(",home"));
  EXPECT_EQ(primaryKeysOf(settingsRow(), 1024).last(), NavigationKey::home);
  // Narrow, the "More" page lists the rest in the same order.
  EXPECT_EQ(namesOf(overflowKeysOf(settingsRow(), 400)).mid(0, 2),
            (QStringList{"artists", "composers"}));

  restartProgram();
  EXPECT_TRUE(storedRootSections()->endsWith(",home"));
  InterfaceEditorModel reopened(nullptr, container.get());
  waitUntil([&] { return reopened.loaded(); });
  EXPECT_EQ(reopened.keys().last(), NavigationKey::home);

  // Resetting shows the defaults in the model at once and then clears the stored value instead of
  // writing the default order as text. The second restart checks that the cleared state lasts.
  reopened.reset();
  EXPECT_EQ(reopened.keys(), navigation_keys::defaultAll());
  waitUntil([&] { return !storedRootSections().has_value(); });
  restartProgram();
  EXPECT_EQ(storedRootSections(), std::nullopt);
}

TEST_F(SectionEditorsTest, TheInterfaceEditorPageReordersByDragAndResets) {
  settingsRow();
  QObject* page = show("InterfaceEditor", {800, 900});
  ASSERT_TRUE(page);
  auto* editor = page->property("editorModel").value<InterfaceEditorModel*>();
  ASSERT_TRUE(editor);
  waitUntil([&] { return editor->loaded(); });
  // Row 3 moves up past three rows, so home, collections and albums each shift down by one and
  // artists keeps its place.
  dragRow(page, 3, 0);  // "Search" to the top
  waitUntil([&] { return storedRootSections().has_value(); });
  EXPECT_TRUE(storedRootSections()->startsWith("search,home,collections,albums,artists"));

  // The button's signal is invoked directly, so this covers the page's handler and not the mouse
  // handling.
  QMetaObject::invokeMethod(findByName(page, "resetInterfaceSections"), "clicked");
  EXPECT_EQ(editor->keys(), navigation_keys::defaultAll());
  waitUntil([&] { return !storedRootSections().has_value(); });
}
