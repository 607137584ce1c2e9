// The search screen offscreen, on the play-queue fixture's catalogue (tracks "Title 1" to
// "Title 6" by "Artist" on "Album"): typing, the type chips, the clear button, the messages,
// and a tap on a track result.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtTest/QTest>

#include "features/global_search/global_search_state.h"
#include "providers/global_search.h"
#include "tests/app/features/player/player_qml_fixture.h"

namespace sorvella {
namespace {

using test::drainEvents;
using test::findByName;
using test::waitUntil;

// Keeps the search view inside a StackView, so that a result can push its page on top. loadView()
// has to succeed first: state() and type() go through the `view` pointer that it sets.
class GlobalSearchViewTest : public test::PlayerQmlTest {
 protected:
  QObject* loadView() {
    QObject* root = load(R"(
      import QtQuick.Controls
      StackView {
        width: 800; height: 600
        function find() { Shell.activateSearch() }
        initialItem: GlobalSearchView { objectName: "view" }
      })",
                         {800, 600});
    if (root) view = findByName(root, "view");
    return root;
  }
  GlobalSearchState* state() {
    return qvariant_cast<GlobalSearchState*>(view->property("searchState"));
  }
  // The keys go to the window, which hands them to the focused item, so the field takes the focus
  // first. Nothing is cleared beforehand: a second call adds to the text already there. The
  // conversion to Latin-1 limits the text to characters of that set.
  void type(const QString& text) {
    auto* field = qobject_cast<QQuickItem*>(findByName(view, "globalSearchField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(loader->window(), c.toLatin1());
    drainEvents(5);
  }
  bool settled() {
    const auto v = container->read(globalSearchProvider);
    return v.hasData();
  }

  QObject* view = nullptr;
};

TEST_F(GlobalSearchViewTest, TypingFindsTracksAndATapPlaysTheTrackAlone) {
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("title 2");
  waitUntil([&] { return findByName(view, "searchTrack_Title 2") != nullptr; });
  // The query keeps the text as typed, in lower case and with its space, and still finds "Title
  // 2".
  EXPECT_EQ(container->read(globalSearchQueryProvider).search, "title 2");
  // A space typed in the field stays in it.
  EXPECT_FALSE(shown(view, "noMatches"));
  click(view, "searchTrack_Title 2");
  // The queue holds the tapped track's id and none of the other five tracks of the album.
  waitUntil([&] { return queueIds() == QList<qint64>({2}); });
}

// An album result opens that album's page on the search section's navigator.
TEST_F(GlobalSearchViewTest, AnAlbumResultOpensItsAlbumPage) {
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("album");
  waitUntil([&] { return findByName(view, "searchAlbum_Album") != nullptr; });
  drainEvents(5);
  click(view, "searchAlbum_Album");
  // The depth counts the pages on the stack: 1 is the search view alone, 2 means the album page
  // was pushed over it.
  waitUntil([&] { return root->property("depth").toInt() == 2; });
  auto* page = qvariant_cast<QObject*>(root->property("currentItem"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->objectName(), "albumView");
  auto* pageState = qvariant_cast<QObject*>(page->property("pageState"));
  ASSERT_TRUE(pageState);
  // The page is on the stack before its album is loaded, so the title and the count are read only
  // once `found` is set.
  waitUntil([&] { return pageState->property("found").toBool(); });
  EXPECT_EQ(pageState->property("title").toString(), "Album");
  EXPECT_EQ(pageState->property("trackCount").toInt(), 6);
}

// The field holds three spaces and then "   zzz". Blank text shows no message even with the search
// settled, and leading spaces do not make the later text count as blank.
TEST_F(GlobalSearchViewTest, NoMatchesOnlyForATextThatIsNotBlank) {
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("   ");
  waitUntil([&] { return settled(); });
  EXPECT_FALSE(shown(view, "noMatches"));
  type("zzz");
  waitUntil([&] { return settled() && shown(view, "noMatches"); });
}

TEST_F(GlobalSearchViewTest, ChipsShowOneTypeAtATimeAndTheClearButtonKeepsThem) {
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("album");
  waitUntil([&] { return findByName(view, "searchAlbum_Album") != nullptr; });
  // The chips replace one another: tracks gives [tracks], albums then gives [albums], and a second
  // tap on albums gives the empty list, which is no restriction. Tracks is chosen once more so
  // that the clear button has a choice to keep.
  click(view, "resultTypeChip_tracks");
  EXPECT_EQ(state()->resultTypes(), QStringList({"tracks"}));
  click(view, "resultTypeChip_albums");
  EXPECT_EQ(state()->resultTypes(), QStringList({"albums"}));
  click(view, "resultTypeChip_albums");
  EXPECT_TRUE(state()->resultTypes().isEmpty());
  click(view, "resultTypeChip_tracks");
  click(view, "clearSearch");
  EXPECT_EQ(state()->search(), "");
  EXPECT_EQ(findByName(view, "globalSearchField")->property("text").toString(), "");
  EXPECT_EQ(state()->resultTypes(), QStringList({"tracks"}));
  // The text is emptied at once, but the results follow from a new search and have to be waited
  // for.
  waitUntil(
      [&] { return settled() && state()->albums().isEmpty() && state()->tracks().isEmpty(); });
}

TEST_F(GlobalSearchViewTest, FindStartsAFreshFocusedSearch) {
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("title");
  click(view, "resultTypeChip_tracks");
  // Without this the field would still have the focus from typing, and the focus check below would
  // pass even if "Find" did nothing.
  QMetaObject::invokeMethod(view, "takeFocusFromField");
  // "Find" (Ctrl+F).
  QMetaObject::invokeMethod(root, "find");
  drainEvents(5);
  auto* field = qobject_cast<QQuickItem*>(findByName(view, "globalSearchField"));
  EXPECT_EQ(field->property("text").toString(), "");
  EXPECT_TRUE(field->hasActiveFocus());
  EXPECT_TRUE(state()->resultTypes().isEmpty());
  EXPECT_EQ(state()->search(), "");
}

// The search texts fail to come (the catalogue cannot be read) once `failing` is set.
class FailingSearchTest : public GlobalSearchViewTest {
 protected:
  // Replaces the index provider with one that runs the real builder unless `failing` is set. The
  // flag is read each time the provider is computed, so setting it does nothing until the index is
  // computed again.
  void SetUp() override {
    start({platform::overrideWith(
        globalSearchIndexProvider,
        std::make_shared<const platform::FutureProvider<std::shared_ptr<const GlobalSearchIndex>>>(
            "globalSearchIndexProvider", true,
            [this](platform::Ref& ref) -> QCoro::Task<std::shared_ptr<const GlobalSearchIndex>> {
              // The lambda is a coroutine because of its co_return, so this exception ends up in
              // the task and reaches the awaiting side, not the code that calls the lambda.
              if (failing) throw std::runtime_error("the catalogue cannot be read");
              auto index = buildGlobalSearchIndex(ref);
              co_return co_await std::move(index);
            }))});
    platform::ProviderContainer::setRoot(container.get());
  }
  bool failing = false;
};

// A failed search leaves the results as they were: the previous ones, or, before any came,
// none, which with a search text reads "No matches found.".
TEST_F(FailingSearchTest, AFailedSearchKeepsThePreviousResultsOrShowsNoMatches) {
  // This state works on the container without a screen. It receives all six tracks first, which
  // gives the later failure some results to keep.
  GlobalSearchState search(container.get());
  container->notifier(globalSearchQueryProvider).updateQuery(std::nullopt, QStringLiteral("title"));
  waitUntil([&] { return search.tracks().size() == 6; });
  failing = true;
  // The order matters: the flag is set before the index is invalidated, since a rebuild that
  // started earlier could still succeed.
  container->invalidate(globalSearchIndexProvider);
  waitUntil([&] { return search.failed(); });
  // The failure alone does not bring up the message: with the six earlier tracks still held there
  // is something to show.
  EXPECT_FALSE(search.noMatches());
  EXPECT_EQ(search.tracks().size(), 6);

  // The screen opened on a search that fails before any results came.
  QObject* root = loadView();
  ASSERT_TRUE(root);
  type("zzz");
  // The view has a state of its own that never received results, so the same failure leaves it
  // empty, and a text with no results reads as no matches.
  waitUntil([&] { return state()->failed(); });
  EXPECT_TRUE(state()->noMatches());
  EXPECT_TRUE(state()->tracks().isEmpty());
  waitUntil([&] { return shown(view, "noMatches"); });
}

}  // namespace
}  // namespace sorvella
