// The home screen offscreen over a real catalogue file: its states, its sections and the
// stored choice it follows.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>

#include "features/home_screen/home_screen_state.h"
#include "features/root/root_navigation.h"
#include "providers/albums_query.h"
#include "providers/scanning.h"
#include "tests/app/features/home_screen/home_screen_fixture.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

class HomeScreenViewsTest : public HomeScreenTest {
 protected:
  HomeScreenState* stateOf(QObject* page) {
    return page ? page->property("homeState").value<HomeScreenState*>() : nullptr;
  }
  // The names of the sections the page lists, once it lists them.
  QStringList shownSections(QObject* page) {
    HomeScreenState* home = stateOf(page);
    if (!home) return {};
    waitUntil([&] { return home->status() == "sections"; });
    QStringList names;
    for (const QVariant& s : home->sections()) names << s.toMap().value("name").toString();
    return names;
  }
};

}  // namespace

TEST_F(HomeScreenViewsTest, ANewSettingsRowShowsTheEightStripsOfTheCatalogue) {
  addAlbum("Blue Train", [](TracksCompanion& c) { c.year = 1958; });
  addAlbum("Giant Steps", [](TracksCompanion& c) { c.year = 1960; });
  QObject* page = show("HomeScreen");
  ASSERT_TRUE(page);
  EXPECT_EQ(shownSections(page),
            (QStringList{"recentlyAdded", "recentlyPlayed", "recentlyReleased", "recentlyUpdated",
                         "mostPlayed", "leastPlayed", "topRated", "collections"}));
  // The album strips in view hold both albums; never played albums are still listed.
  waitUntil([&] {
    const auto strips = itemsNamed(page, "homeAlbumStrip");
    return !strips.isEmpty() && std::all_of(strips.begin(), strips.end(), [](QQuickItem* s) {
      return s->property("count").toInt() == 2;
    });
  });
  QStringList headers;
  for (QQuickItem* h : itemsNamed(page, "homeSectionHeader"))
    headers << h->property("text").toString();
  EXPECT_EQ(headers.value(0), "Recently Added");
  EXPECT_EQ(headers.value(1), "Recently Played");
}

TEST_F(HomeScreenViewsTest, TheStoredChoiceGivesItsSectionsInItsOrder) {
  for (int i = 1; i <= 12; ++i) addAlbum("Album " + QString::number(i));
  storeSections("latestTracks|true,collections|true,recentlyAdded|false,mostPlayedTracks|true");
  QObject* page = show("HomeScreen");
  ASSERT_TRUE(page);
  EXPECT_EQ(shownSections(page), (QStringList{"latestTracks", "collections", "mostPlayedTracks"}));
  // Twelve tracks: ten latest. None played: the most played list has its message, and so has
  // the collections strip without collections.
  waitUntil([&] { return itemsNamed(page, "trackTile").size() == 10; });
  waitUntil([&] { return itemsNamed(page, "homeSectionEmptyText").size() == 2; });
  QStringList messages;
  for (QQuickItem* m : itemsNamed(page, "homeSectionEmptyText"))
    messages << m->property("text").toString();
  EXPECT_EQ(messages,
            (QStringList{"Your collections will appear here.", "Your tracks will appear here."}));

  // A change stored by the editor shows at once.
  storeSections("recentlyAdded|true");
  EXPECT_EQ(shownSections(page), QStringList{"recentlyAdded"});
}

TEST_F(HomeScreenViewsTest, AMalformedStoredValueStillBuildsThePage) {
  addAlbum("Blue Train");
  storeSections("topRated|true,broken,collections|true|false,,mostPlayed|true");
  QObject* page = show("HomeScreen");
  ASSERT_TRUE(page);
  EXPECT_EQ(shownSections(page), (QStringList{"topRated", "mostPlayed"}));
  // The tiles' cover lookups may log too (no tagging library here): only this page's errors.
  QStringList errors;
  for (const QString& e : log->errors())
    if (e.startsWith("Home screen sections")) errors << e;
  ASSERT_EQ(errors.size(), 1) << log->errors().join('\n').toStdString();
  EXPECT_TRUE(errors[0].contains("\"broken\"")) << errors[0].toStdString();

  // Nothing usable at all: the default sections.
  storeSections("");
  EXPECT_EQ(shownSections(page).size(), 8);
}

TEST_F(HomeScreenViewsTest, AnEmptyCatalogueInvitesToSetUpTheLibrary) {
  QObject* page = show("HomeScreen");
  ASSERT_TRUE(page);
  HomeScreenState* home = stateOf(page);
  ASSERT_TRUE(home);
  waitUntil([&] { return home->status() == "noLibrary"; });
  QObject* setup = nullptr;
  waitUntil([&] { return (setup = findByName(page, "setupLibraryButton")) != nullptr; });
  EXPECT_EQ(setup->property("text").toString(), "Setup Your Library");
  EXPECT_FALSE(findByName(page, "homePlayRandomAlbum")->property("visible").toBool() &&
               page->property("header").value<QQuickItem*>()->isVisible());

  // While a scan runs: its message and progress in place of the invitation.
  auto& scanning = container->notifier(scanningProvider);
  const auto shows = [&](const char* name) {
    auto* item = qobject_cast<QQuickItem*>(findByName(page, name));
    return item && item->isVisible();
  };
  ScanState running;
  running.isScanning = true;
  running.scanMessage = QStringLiteral("Scanning 3 of 10 files");
  scanning.setState(running);
  waitUntil([&] { return shows("homeScanProgress"); });
  EXPECT_FALSE(shows("setupLibraryButton"));
  QStringList texts;
  for (QQuickItem* label : itemsNamed(page, "homeScanMessage"))
    texts << label->property("text").toString();
  EXPECT_EQ(texts, QStringList{"Scanning 3 of 10 files"});
  scanning.setState(ScanState{});
  waitUntil([&] { return shows("setupLibraryButton"); });
  EXPECT_FALSE(shows("homeScanProgress"));

  // Wide window: the library section.
  QMetaObject::invokeMethod(setup, "clicked");
  EXPECT_EQ(container->read(rootNavigationProvider), NavigationKey::library);

  // With no album "Play Random Album" does nothing, and says nothing.
  home->playRandomAlbum();
  drainEvents(10);
  EXPECT_TRUE(container->read(appStateProvider).queue.empty());
  EXPECT_TRUE(log->errors().isEmpty()) << log->errors().join('\n').toStdString();
}

TEST_F(HomeScreenViewsTest, PlayRandomAlbumQueuesOneWholeAlbum) {
  addAlbum("Blue Train");
  insertTrack("Blue Train", "Artist of Blue Train", "Second", {}, MediaLocation::external);
  QObject* page = show("HomeScreen");
  HomeScreenState* home = stateOf(page);
  ASSERT_TRUE(home);
  waitUntil([&] { return home->status() == "sections"; });
  QMetaObject::invokeMethod(findByName(page, "homePlayRandomAlbum"), "clicked");
  waitUntil([&] { return container->read(appStateProvider).queue.size() == 2; });
  EXPECT_EQ(container->read(appStateProvider).queue.front().album, "Blue Train");
}

TEST_F(HomeScreenViewsTest, HomeSettingsOpensTheSectionEditorOnTheSameNavigator) {
  addAlbum("Blue Train");
  QObject* page = show("HomeScreen");
  ASSERT_TRUE(stateOf(page));
  waitUntil([&] { return stateOf(page)->status() == "sections"; });
  QObject* stack = page->property("navigator").value<QObject*>();
  ASSERT_TRUE(stack);
  QMetaObject::invokeMethod(findByName(page, "homeSettingsButton"), "clicked");
  waitUntil([&] { return stack->property("depth").toInt() == 2; });
  QObject* editor = stack->property("currentItem").value<QObject*>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->objectName(), "homeScreenSectionEditor");
  EXPECT_EQ(editor->property("title").toString(), "Home Screen Sections");
}

// A counted play changes one album's value: a strip whose albums stay keeps its rows, one it
// reorders moves them, and one it brings an album into makes that one tile.
TEST_F(HomeScreenViewsTest, ACountedPlayMakesOnlyTheTilesOfAlbumsItBringsIn) {
  // 31 albums: the "Most Played" strip of 30 leaves the last one out while none is played.
  std::vector<qint64> ids;
  for (int i = 1; i <= 31; ++i) ids.push_back(addAlbum(QStringLiteral("Album %1").arg(i)));
  catalogue();
  HomeAlbumSectionModel added(nullptr, container.get());
  added.setSection("recentlyAdded");
  added.componentComplete();
  HomeAlbumSectionModel played(nullptr, container.get());
  played.setSection("mostPlayed");
  played.componentComplete();
  waitUntil([&] { return added.loaded() && played.loaded() && played.rowCount() == 30; });
  const auto titles = [](const HomeAlbumSectionModel& m) {
    QStringList out;
    for (int row = 0; row < m.rowCount(); ++row)
      out << m.data(m.index(row), HomeAlbumSectionModel::AlbumRole).value<Album>().title;
    return out;
  };
  const auto listed = [&](const HomeScreenSection section) {
    QStringList out;
    const auto list =
        await(container->readFuture(filteredAlbumsProvider(*home_screen::albumFilter(section))));
    for (const Album& a : list) out << a.title;
    return out;
  };
  const auto playsOf = [](const HomeAlbumSectionModel& m, const QString& title) {
    for (int row = 0; row < m.rowCount(); ++row) {
      const Album a = m.data(m.index(row), HomeAlbumSectionModel::AlbumRole).value<Album>();
      if (a.title == title) return a.playCount;
    }
    return qint64(-1);
  };
  // Unplayed albums of no year tie: catalogue order.
  ASSERT_EQ(titles(played).front(), "Album 1");
  ASSERT_FALSE(titles(played).contains("Album 31"));
  const int addedMade = added.rowsMade();
  const int playedMade = played.rowsMade();

  // Album 1 stays first: its row takes the new value.
  await(tracks().incrementPlayCount(ids[0]));
  waitUntil([&] { return playsOf(played, "Album 1") == 1 && playsOf(added, "Album 1") == 1; });
  EXPECT_EQ(played.rowsMade(), playedMade);

  // Album 2 moves to the top.
  await(tracks().incrementPlayCount(ids[1]));
  await(tracks().incrementPlayCount(ids[1]));
  waitUntil([&] { return titles(played).front() == "Album 2"; });
  EXPECT_EQ(played.rowsMade(), playedMade);
  EXPECT_EQ(titles(played), listed(HomeScreenSection::mostPlayed));

  // Album 31 comes in at the third place; Album 30 drops out.
  await(tracks().incrementPlayCount(ids[30]));
  waitUntil([&] { return titles(played).contains("Album 31"); });
  EXPECT_EQ(played.rowsMade(), playedMade + 1);
  EXPECT_EQ(titles(played), listed(HomeScreenSection::mostPlayed));
  EXPECT_EQ(titles(played).value(2), "Album 31");
  EXPECT_FALSE(titles(played).contains("Album 30"));
  EXPECT_EQ(played.rowCount(), 30);

  EXPECT_EQ(added.rowsMade(), addedMade);
  EXPECT_EQ(titles(added), listed(HomeScreenSection::recentlyAdded));
}

// Once "year" was chosen in some grid, "Most Played" must still open the most played albums.
TEST_F(HomeScreenViewsTest, SectionHeadersOpenTheirOwnListsInTheirOwnOrder) {
  addAlbum("Old", [](TracksCompanion& c) {
    c.year = 1950;
    c.playCount = 9;
  });
  addAlbum("New", [](TracksCompanion& c) { c.year = 2020; });
  changeSettings([](AppStatePersistenceData& r) {
    r.lastAlbumSortField = "year";
    r.lastAlbumSortOrder = "desc";
  });
  storeSections("mostPlayed|true,collections|true,latestTracks|true");
  QObject* page = show("HomeScreen");
  ASSERT_EQ(shownSections(page).size(), 3);
  QObject* stack = page->property("navigator").value<QObject*>();
  const auto headerOf = [&](const QString& title) -> QQuickItem* {
    for (QQuickItem* h : itemsNamed(page, "homeSectionHeader"))
      if (h->property("text").toString() == title) return h;
    return nullptr;
  };
  waitUntil([&] { return headerOf("Latest Tracks") != nullptr; });
  const auto back = [](QObject* navigator) {
    QQmlExpression(qmlContext(navigator), navigator, "pop()").evaluate();
    waitUntil([&] { return navigator->property("depth").toInt() == 1; });
  };

  QMetaObject::invokeMethod(headerOf("Most Played"), "tapped");
  waitUntil([&] { return stack->property("depth").toInt() == 2; });
  QObject* grid = stack->property("currentItem").value<QObject*>();
  ASSERT_EQ(grid->objectName(), "albumGrid");
  EXPECT_EQ(grid->property("title").toString(), "Most Played");
  EXPECT_FALSE(grid->property("showSortButton").toBool());
  auto* rows = grid->property("gridModel").value<QObject*>();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->property("sortField").toString(), "mostPlayed");
  EXPECT_EQ(rows->property("sortOrder").toString(), "desc");
  back(stack);

  QMetaObject::invokeMethod(headerOf("Collections"), "tapped");
  waitUntil([&] { return stack->property("depth").toInt() == 2; });
  EXPECT_EQ(stack->property("currentItem").value<QObject*>()->objectName(), "playlistsList");
  back(stack);

  QMetaObject::invokeMethod(headerOf("Latest Tracks"), "tapped");
  EXPECT_EQ(container->read(rootNavigationProvider), NavigationKey::tracks);
}
