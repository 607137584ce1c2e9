// The track action menu: its entries per group of tracks, every command reaching the play
// queue, the catalogue file and the section navigator, ratings of mixed selections, and the
// menu as the tracks table and the now-playing view open it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtTest/QTest>

#include "features/root/root_navigation.h"
#include "features/shared/track_actions.h"
#include "state/albums_filter.h"
#include "tests/app/features/player/player_qml_fixture.h"

namespace sorvella {
namespace {

using test::await;
using test::drainEvents;
using test::findByName;
using test::waitUntil;

// Builds a track in memory only, with no database row. The title follows from the id, so track(7)
// is "T7", and genre, label and rating stay null unless given.
Track track(qint64 id, std::optional<QString> genre = {}, std::optional<QString> label = {},
            std::optional<qint64> rating = {}, QString artist = QStringLiteral("Artist")) {
  Track t;
  t.id = id;
  t.title = QStringLiteral("T%1").arg(id);
  t.artist = artist;
  t.genre = genre;
  t.label = label;
  t.rating = rating;
  return t;
}

// Turns entries into their action names in menu order, so one comparison checks both which entries
// exist and how they are sorted.
QStringList actionsOf(const QList<TrackActionEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << nameOf(e.action);
  return out;
}

// The result points into the caller's list, so that list must outlive it. An action without an
// entry gives null, which is why callers assert before reading the page.
const TrackActionEntry* entryOf(const QList<TrackActionEntry>& entries, TrackAction action) {
  for (const auto& e : entries)
    if (e.action == action) return &e;
  return nullptr;
}

// One row of the table below. albumPage is passed on as the second menu option; when it is false,
// "goToAlbum" is expected to be absent.
struct MenuCase {
  const char* name;
  std::vector<Track> tracks;
  bool albumPage;
  QStringList actions;
};

TEST(BuildAlbumMenuItems, EntriesPerGroupOfTracks) {
  // The entries of a single track without label or genre. "shuffle" is not among them, as it takes
  // at least two tracks.
  const QStringList always{"play",        "playNext",  "playLast",   "rating",
                           "collections", "goToAlbum", "goToArtist", "reveal"};
  const std::vector<MenuCase> cases{
      {"no tracks", {}, true, {}},
      {"one track", {track(1)}, true, always},
      {"two tracks shuffle",
       {track(1), track(2)},
       true,
       {"play", "shuffle", "playNext", "playLast", "rating", "collections", "goToAlbum",
        "goToArtist", "reveal"}},
      {"label and genre of the first",
       {track(1, "Rock", "Label")},
       true,
       {"play", "playNext", "playLast", "rating", "collections", "goToAlbum", "goToArtist",
        "goToLabel", "goToGenre", "reveal"}},
      {"blank genre and label of the first, others have them",
       {track(1, "  ", ""), track(2, "Rock", "Label")},
       true,
       {"play", "shuffle", "playNext", "playLast", "rating", "collections", "goToAlbum",
        "goToArtist", "reveal"}},
      {"no album page yet",
       {track(1)},
       false,
       {"play", "playNext", "playLast", "rating", "collections", "goToArtist", "reveal"}},
  };
  for (const MenuCase& c : cases) {
    // The first option is the separator for multi-valued texts. With nullopt here, no genre or
    // artist is split in these cases.
    EXPECT_EQ(actionsOf(buildAlbumMenuItems(c.tracks, {std::nullopt, c.albumPage})), c.actions)
        << c.name;
  }
}

TEST(BuildAlbumMenuItems, LabelsIconsAndTheAlbumGridsOpened) {
  // With ";" as separator the artists "A; B" and "C" give the three names A, B and C. The blank
  // after the separator must be trimmed, or the filter would hold " B".
  const std::vector<Track> tracks{track(1, "Rock; Jazz", "Blue", {}, "A; B"),
                                  track(2, "Pop", {}, {}, "C")};
  const auto entries = buildAlbumMenuItems(tracks, {QStringLiteral(";"), true});
  const QStringList labels = [&] {
    QStringList l;
    for (const auto& e : entries) l << e.label;
    return l;
  }();
  EXPECT_EQ(labels, QStringList({"Play", "Shuffle", "Play next", "Play last", "", "Collections",
                                 "Go to album", "Go to artist", "Go to label", "Go to genre",
                                 "Reveal in finder"}));
  EXPECT_EQ(entries.front().icon, 0xE037);
  EXPECT_TRUE(entries.front().filledIcon);

  const auto* artist = entryOf(entries, TrackAction::goToArtist);
  ASSERT_TRUE(artist);
  EXPECT_EQ(artist->page.value("title").toString(), "A, B, C");
  const auto filterOf = [](const TrackActionEntry* e) {
    return albumsFilterFromVariant(e->page.value("filter"));
  };
  // The fields not named in the expected filter keep their defaults, so the equality also shows
  // that the artist page sets no genre or label restriction.
  EXPECT_EQ(filterOf(artist), AlbumsFilter{.artists = TextSet::of({"A", "B", "C"})});
  EXPECT_FALSE(artist->page.value("showSortButton").toBool());
  EXPECT_FALSE(artist->page.value("groupByYear").toBool());

  // Titled with the first track's genre as stored, filtered by every track's genres.
  const auto* genre = entryOf(entries, TrackAction::goToGenre);
  ASSERT_TRUE(genre);
  EXPECT_EQ(genre->page.value("title").toString(), "Rock; Jazz");
  EXPECT_EQ(filterOf(genre), AlbumsFilter{.genres = TextSet::of({"Rock", "Jazz", "Pop"})});

  const auto* label = entryOf(entries, TrackAction::goToLabel);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->page.value("title").toString(), "Blue");
  // A label is one text taken from the first track, not a set gathered over the selection as
  // artists and genres are.
  EXPECT_EQ(filterOf(label), AlbumsFilter{.label = QString("Blue")});
}

// One shared track is enough for a mark. Collection 7 holds 1 and 9 and the selection is 1, 2, 3,
// so track 1 marks it; collection 3 holds only 9 and stays unmarked. The choices keep the order of
// the collections, 7, 3, 5, and are not sorted by id.
TEST(CollectionChoices, MarkedWhenTheCollectionHoldsAnyOfTheTracks) {
  auto collection = [](qint64 id, const char* title, std::vector<qint64> ids) {
    Playlist p;
    p.id = id;
    p.title = QString::fromUtf8(title);
    std::vector<Track> members;
    for (qint64 t : ids) members.push_back(track(t));
    return PlaylistWithTracks::of(p, members);
  };
  const PlaylistsMap collections(
      {collection(7, "A", {1, 9}), collection(3, "B", {9}), collection(5, "C", {})});
  const std::vector<Track> selected{track(1), track(2), track(3)};
  EXPECT_EQ(collectionChoices(collections, selected),
            QList<CollectionChoice>({{7, "A", true}, {3, "B", false}, {5, "C", false}}));
  EXPECT_TRUE(collectionChoices(PlaylistsMap(), selected).isEmpty());
}

// stored holds raw catalogue ratings, where one star is 51 (153 is 3 stars, 255 is 5). shown,
// clicked and stores count stars, and a stores of nullopt means the click clears the rating.
struct RatingCase {
  const char* name;
  std::vector<std::optional<qint64>> stored;
  int shown;
  int clicked;
  std::optional<int> stores;
};

TEST(TrackRating, ShownValueAndWhatAClickStores) {
  // The shown value is a mean over the tracks, cut down to whole stars: 5 and 2 give 3.5 and show
  // 3, while 3 and unrated give 1.5 and show 1, so unrated counts as 0. A single raw value is
  // rounded instead: 230 / 51 is about 4.5 and shows 5. A click clears only if each track already
  // has the clicked rating; a mean that happens to equal it still sets it.
  const std::vector<RatingCase> cases{
      {"none", {}, 0, 3, 3},
      {"5 and 2 show 3; a click on 3 sets 3", {255, 102}, 3, 3, 3},
      {"5 and 2, a click on 4 sets 4", {255, 102}, 3, 4, 4},
      {"both 3, a click on 3 clears", {153, 153}, 3, 3, std::nullopt},
      {"one track of 3, a click on 3 clears", {153}, 3, 3, std::nullopt},
      {"3 and unrated, a click on 3 sets", {153, std::nullopt}, 1, 3, 3},
      {"stored 20 is 0 stars", {20}, 0, 1, 1},
      {"stored 230 rounds to 5", {230}, 4 + 1, 5, std::nullopt},
  };
  for (const RatingCase& c : cases) {
    std::vector<Track> tracks;
    // The size is read before the new track is added, so the ids run from 1 upwards.
    for (const auto& r : c.stored) tracks.push_back(track(qint64(tracks.size() + 1), {}, {}, r));
    EXPECT_EQ(shownRating(tracks), c.shown) << c.name;
    EXPECT_EQ(ratingAfterClick(tracks, c.clicked), c.stores) << c.name;
  }
}

// A navigator as SectionNavigator.qml offers it, recording what is pushed.
class RecordingNavigator : public QObject {
  Q_OBJECT
 public:
  // One pair per push, in call order: the page's address as text and the properties it was opened
  // with.
  QList<QPair<QString, QVariantMap>> pushed;
  // Invokable and with QVariant parameters, because that is how a function written in QML appears
  // to C++ callers that go through the meta-object.
  Q_INVOKABLE void pushPage(const QVariant& page, const QVariant& properties) {
    pushed.append({page.toString(), properties.toMap()});
  }
  Q_INVOKABLE void popToFirst() { ++popsToFirst; }
  int popsToFirst = 0;
};

// Runs the real menu against the player fixture's database, container and queue. Only the edges
// are replaced: revealing files and the two navigators write down what they are asked to do.
class TrackActionsTest : public test::PlayerQmlTest {
 protected:
  // The catalogue rows are changed before start(), so what is loaded afterwards already has these
  // genres and ratings. Tracks 1 and 2 get 255 and 102, which is 5 and 2 stars; the mixed-rating
  // tests below count on that pair.
  void SetUp() override {
    // Genres, labels and ratings of the fixture's tracks 1 to 6 (all "Artist", "Album").
    await(db->run([](platform::Connection& c) {
      auto set = [&c](qint64 id, std::optional<QString> genre, std::optional<qint64> rating) {
        TracksCompanion change;
        change.genre = platform::ColumnValue<QString>::of(genre);
        change.rating = platform::ColumnValue<qint64>::of(rating);
        db::Tracks::update(c, change, QStringLiteral("\"id\" = ?"), {platform::SqlValue(id)});
      };
      set(1, QStringLiteral("Rock"), 255);
      set(2, QStringLiteral("Jazz"), 102);
      set(3, std::nullopt, std::nullopt);
    }));
    // Replaces the service that shows files, so that no file manager opens during a test. Each
    // call appends one list, which makes the length of revealed the number of calls.
    start({platform::overrideWithValue(trackRevealProvider,
                                       RevealFiles([this](QStringList paths) -> QCoro::Task<void> {
                                         revealed.append(paths);
                                         co_return;
                                       }))});
    platform::ProviderContainer::setRoot(container.get());
    // navigator stands for the home section and topLevel for the window-wide one, so a test can
    // tell a page pushed inside the section from dialogs being closed above it.
    NavigatorRegistry::instance().setSectionNavigator(NavigationKey::home, &navigator);
    NavigatorRegistry::instance().setGlobalNavigator(&topLevel);
  }
  void TearDown() override {
    // The registry was given the addresses of members of this fixture, so it is emptied before
    // they are destroyed.
    NavigatorRegistry::instance().clear();
    test::PlayerQmlTest::TearDown();
  }

  // Does what opening a menu does: the ids are set first, then build() takes a snapshot of their
  // tracks. A menu made here keeps that snapshot until it is built again, so a test that wants
  // fresh data makes a new one.
  std::unique_ptr<TrackActions> menuFor(QVariantList ids) {
    auto actions = std::make_unique<TrackActions>(container.get());
    actions->setTrackIds(ids);
    actions->build();
    return actions;
  }
  // Reads the database itself rather than a provider, so it shows what was really stored. A
  // missing row and an unrated track both give nullopt.
  std::optional<qint64> storedRating(qint64 id) {
    return await(db->run([id](platform::Connection& c) {
      const auto row = db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE id = ?", {id});
      return row ? row->rating : std::nullopt;
    }));
  }

  // The menu lives in the window's overlay, outside the loaded item.
  QObject* windowItem() { return loader->window()->contentItem(); }

  // The collections as the menu sees them once their load has settled.
  PlaylistsMap settledCollections(int count) {
    // A provider can still hold its old value while it reloads, so a value of the right size is
    // not enough: the load must be over as well.
    waitUntil([&] {
      const auto& v = container->read(playlistsProvider);
      return v.value() && v.value()->size() == count && !v.isLoading();
    });
    // Returned as a copy, so the caller's map stays as it is when the provider changes later.
    return *container->read(playlistsProvider).value();
  }
  // An empty list can mean three things: nothing loaded, no such collection, or a collection
  // without tracks. Tests that wait for emptiness first make sure that the collection exists.
  QList<qint64> membersOf(qint64 id) {
    QList<qint64> out;
    const auto& v = container->read(playlistsProvider);
    if (!v.value()) return out;
    if (const PlaylistWithTracks* p = v.value()->find(id))
      for (const Track& t : p->tracks) out << t.id;
    return out;
  }

  // Searches the object tree and not the visual one, since a popup is owned by its anchor but
  // drawn in the overlay. A popup that is not found fails the test and gives null.
  QObject* popup(QObject* root, const char* name) {
    auto* p = root->findChild<QObject*>(QLatin1String(name));
    EXPECT_TRUE(p) << name;
    return p;
  }
  // A click lands where the entry is only once the popup's opening transition is over.
  void waitOpened(QObject* root, const char* name) {
    QObject* p = popup(root, name);
    waitUntil([&] { return p && p->property("opened").toBool(); });
  }

  // Receives the pages pushed onto the home section.
  RecordingNavigator navigator;
  // Counts the calls that close the dialogs lying over the sections.
  RecordingNavigator topLevel;
  QList<QStringList> revealed;
};

// Follows one queue through the commands. After playing 3 and 1, "play next" puts 5 behind the
// current track 3, giving 3, 5, 1; "play last" appends 6 and 4 in the order given.
TEST_F(TrackActionsTest, PlayShuffleAndQueueReachThePlayQueue) {
  auto menu = menuFor({3, 1});
  await(menu->run(TrackAction::play));
  drainEvents(5);
  EXPECT_EQ(queueIds(), QList<qint64>({3, 1}));
  EXPECT_EQ(settledCurrentId(), 3);

  // The menu made in this expression lives until the whole statement ends, so it is still there
  // while the awaited command runs.
  await(menuFor({5})->run(TrackAction::playNext));
  EXPECT_EQ(queueIds(), QList<qint64>({3, 5, 1}));
  await(menuFor({6, 4})->run(TrackAction::playLast));
  EXPECT_EQ(queueIds(), QList<qint64>({3, 5, 1, 6, 4}));

  await(menuFor({1, 2, 3, 4, 5, 6})->run(TrackAction::shuffle));
  drainEvents(5);
  // The order after a shuffle is random, so the ids are sorted first. The comparison then proves
  // that each track is queued exactly once.
  QList<qint64> shuffled = queueIds();
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, QList<qint64>({1, 2, 3, 4, 5, 6}));
}

TEST_F(TrackActionsTest, RatingAMixedSelectionSetsThenClearsInTheCatalogueFile) {
  // Rated 5 and 2: shown as 3; a click on 3 means "set 3" for both.
  auto menu = menuFor({1, 2});
  EXPECT_EQ(menu->rating(), 3);
  await(menu->rateTracks(3));
  // Three stars are stored as 3 * 51 = 153.
  EXPECT_EQ(storedRating(1), 153);
  EXPECT_EQ(storedRating(2), 153);
  // Now both have 3: the same click clears them.
  waitUntil([&] {
    // Each poll builds a new menu, because one built earlier would keep showing the old ratings.
    // The wait matters: a menu with stale ratings would set 3 again instead of clearing.
    const auto menu = menuFor({1, 2});
    return menu->builtTracks().size() == 2 && menu->builtTracks().front().rating == 153;
  });
  await(menuFor({1, 2})->rateTracks(3));
  EXPECT_EQ(storedRating(1), std::nullopt);
  EXPECT_EQ(storedRating(2), std::nullopt);
}

TEST_F(TrackActionsTest, GoToEntriesPushAlbumGridsOntoTheCurrentSection) {
  await(menuFor({1, 2})->run(TrackAction::goToArtist));
  await(menuFor({1, 2})->run(TrackAction::goToGenre));
  // Asserted, as the lines below index both entries.
  ASSERT_EQ(navigator.pushed.size(), 2);
  EXPECT_TRUE(navigator.pushed[0].first.endsWith("/AlbumGrid.qml"))
      << navigator.pushed[0].first.toStdString();
  const auto filterOf = [&](int i) {
    return albumsFilterFromVariant(navigator.pushed[i].second.value("filter"));
  };
  // Both tracks have the same artist, so the set holds that name once.
  EXPECT_EQ(filterOf(0), AlbumsFilter{.artists = TextSet::of({"Artist"})});
  EXPECT_EQ(navigator.pushed[1].second.value("title").toString(), "Rock");
  EXPECT_EQ(filterOf(1), AlbumsFilter{.genres = TextSet::of({"Rock", "Jazz"})});
}

// Id 99 has no track and is dropped without stopping the others. The single inner list shows that
// there was one call, and its order is that of the selection, 2 before 1.
TEST_F(TrackActionsTest, RevealHandsEveryFileOverInOneCallInOrder) {
  await(menuFor({2, 1, 99})->run(TrackAction::reveal));
  EXPECT_EQ(revealed, QList<QStringList>({{trackPath(2), trackPath(1)}}));
}

TEST_F(TrackActionsTest, AnOpenMenuActsOnTheTracksAsTheyWereWhenItOpened) {
  auto open = menuFor({1, 2});
  ASSERT_EQ(open->rating(), 3);
  // Rated elsewhere meanwhile: the open menu still shows and acts on what it was built with.
  await(menuFor({1, 2})->rateTracks(1));
  // Waits with fresh menus until the new rating has reached the catalogue. Only then does the
  // unchanged value of the open menu prove anything.
  waitUntil([&] { return menuFor({1})->rating() == 1; });
  EXPECT_EQ(open->rating(), 3);
  open->build();
  EXPECT_EQ(open->rating(), 1);
  // Built again after a track left the catalogue, the menu leaves it out.
  deleteTracks({1});
  open->build();
  EXPECT_EQ(open->trackCount(), 1);
  EXPECT_EQ(open->builtTracks().front().id, 2);
  deleteTracks({2});
  open->build();
  // Without tracks there are no entries at all, as in the "no tracks" case of the table above.
  EXPECT_TRUE(open->builtEntries().isEmpty());
}

TEST_F(TrackActionsTest, CollectionEntriesAddAndRemoveAndCreateOpensTheNewCollection) {
  auto& collections = container->notifier(playlistsProvider);
  const qint64 first = await(collections.create(tracks({2}), QStringLiteral("First")));
  await(collections.create(tracks({5}), QStringLiteral("Second")));
  // The menus below read the collections when they are built, so both must have been loaded by
  // then.
  settledCollections(2);

  // Holding one of three selected tracks: marked; choosing it takes that one out.
  auto menu = menuFor({1, 2, 3});
  ASSERT_EQ(menu->builtCollections().size(), 2);
  EXPECT_TRUE(menu->builtCollections()[0].marked);
  EXPECT_FALSE(menu->builtCollections()[1].marked);
  // Marked means the selected tracks are taken out. The collection held only track 2, so nothing
  // is left in it.
  await(menu->toggleCollection(first));
  waitUntil([&] { return membersOf(first).isEmpty(); });
  // Chosen again, now unmarked: all three go in.
  auto again = menuFor({1, 2, 3});
  EXPECT_FALSE(again->builtCollections()[0].marked);
  await(again->toggleCollection(first));
  waitUntil([&] { return membersOf(first) == QList<qint64>({1, 2, 3}); });

  // Two collections exist: the new one is "Collection 3"; the dialogs close first and its page
  // opens in the current section.
  const qint64 created = await(menuFor({4, 6})->createCollectionOfTracks());
  const PlaylistsMap after = settledCollections(3);
  ASSERT_TRUE(after.find(created));
  EXPECT_EQ(after.find(created)->playlist.title, "Collection 3");
  EXPECT_EQ(membersOf(created), QList<qint64>({4, 6}));
  EXPECT_EQ(topLevel.popsToFirst, 1);
  ASSERT_EQ(navigator.pushed.size(), 1);
  EXPECT_TRUE(navigator.pushed[0].first.endsWith("/PlaylistView.qml"))
      << navigator.pushed[0].first.toStdString();
  EXPECT_EQ(navigator.pushed[0].second.value("playlistId").toLongLong(), created);
}

TEST_F(TrackActionsTest, AnOpenMenuMarksAndActsOnTheMembershipsAsTheyAreNow) {
  auto& collections = container->notifier(playlistsProvider);
  const qint64 first = await(collections.create(tracks({1, 2}), QStringLiteral("First")));
  settledCollections(1);
  // Counts the membership rows in the database. A track added twice would show here even if the
  // providers' view hid the repetition.
  const auto storedRows = [&] {
    return await(db->run([first](platform::Connection& c) {
      qint64 n = 0;
      const std::vector<platform::SqlValue> args = {platform::SqlValue(first)};
      c.query("SELECT COUNT(*) FROM playlists_tracks WHERE playlist_id = ?", args,
              [&](const platform::Statement& s) { n = s.intAt(0); });
      return n;
    }));
  };

  auto menu = menuFor({1, 2, 3});
  // value(0) gives a default choice if the list is empty, so the marks can be read here without an
  // index check.
  ASSERT_TRUE(menu->builtCollections().value(0).marked);
  // The command's result shows as soon as it is stored, before any reload: in the menu that
  // stays open and in the collections every reader sees.
  await(menu->toggleCollection(first));
  EXPECT_TRUE(membersOf(first).isEmpty());
  EXPECT_FALSE(menu->builtCollections().value(0).marked);
  // Chosen again at once: the tracks go in once.
  await(menu->toggleCollection(first));
  EXPECT_EQ(membersOf(first), QList<qint64>({1, 2, 3}));
  EXPECT_TRUE(menu->builtCollections().value(0).marked);
  EXPECT_EQ(storedRows(), 3);

  // A change made elsewhere reaches the open menu; once closed, it no longer follows.
  await(collections.removeTracks(first, tracks({1, 2, 3})));
  EXPECT_FALSE(menu->builtCollections().value(0).marked);
  // From here on the menu stands for one that was closed: its marks freeze, but its commands still
  // work.
  menu->setWatching(false);
  await(collections.addTracks(first, tracks({3})));
  EXPECT_FALSE(menu->builtCollections().value(0).marked);
  // What a choice does follows the memberships, not the stale mark: the collection holds
  // track 3, so choosing it takes that out.
  await(menu->toggleCollection(first));
  EXPECT_TRUE(membersOf(first).isEmpty());
  EXPECT_EQ(storedRows(), 0);
}

// Drives the real QML. Clicks on the anchor go through the loaded item, those on entries through
// the window's content item, because the menu is drawn in the overlay.
TEST_F(TrackActionsTest, TheCollectionsSubmenuListsEveryCollectionAfterCreate) {
  QObject* root = load(R"(
    Item {
      width: 400; height: 600
      TrackActionsMenuAnchor { objectName: "anchor"; trackIds: [1] }
    })",
                       {400, 600});
  ASSERT_TRUE(root);
  // No collections: only "Create new collection".
  click(root, "anchor");
  waitOpened(root, "trackActionsMenu");
  // The submenu sits between the rating and "Go to album".
  auto* rating = qobject_cast<QQuickItem*>(findByName(windowItem(), "trackAction_rating"));
  auto* sub = qobject_cast<QQuickItem*>(findByName(windowItem(), "trackAction_collections"));
  auto* album = qobject_cast<QQuickItem*>(findByName(windowItem(), "trackAction_goToAlbum"));
  ASSERT_TRUE(rating && sub);
  // Positions are mapped to the scene, as the y of each item alone is relative to its own parent.
  EXPECT_LT(rating->mapToScene({0, 0}).y(), sub->mapToScene({0, 0}).y());
  // The album entry depends on an album page being available, so its place is checked only if it
  // is there.
  if (album) {
    EXPECT_LT(sub->mapToScene({0, 0}).y(), album->mapToScene({0, 0}).y());
  }
  click(windowItem(), "trackAction_collections");
  waitOpened(root, "trackActionsCollections");
  click(windowItem(), "trackAction_createCollection");
  const PlaylistsMap created = settledCollections(1);
  EXPECT_EQ(created.at(0).playlist.title, "Collection 1");

  // Opened again, the new collection is listed and marked; choosing it takes the track out.
  waitUntil([&] { return !popup(root, "trackActionsMenu")->property("visible").toBool(); });
  click(root, "anchor");
  waitOpened(root, "trackActionsMenu");
  click(windowItem(), "trackAction_collections");
  waitOpened(root, "trackActionsCollections");
  // Entries are named after the collection's id, which is known only once the collection has been
  // created.
  const QString entry = QStringLiteral("trackCollection_%1").arg(created.at(0).playlist.id);
  waitUntil([&] { return shown(windowItem(), entry); });
  auto* mark = findByName(findByName(windowItem(), entry), "checkMark");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->property("visible").toBool());
  click(windowItem(), entry);
  waitUntil([&] { return membersOf(created.at(0).playlist.id).isEmpty(); });
}

TEST_F(TrackActionsTest, TheAnchorOpensTheMenuAndAnEntryPlaysNext) {
  // The queue starts as 1, 2 with track 1 current, so track 4 played next must give 1, 4, 2.
  await(app->setTracks(tracks({1, 2})));
  drainEvents(5);
  QObject* root = load(R"(
    Item {
      width: 400; height: 500
      TrackActionsMenuAnchor { objectName: "anchor"; trackIds: [4] }
    })",
                       {400, 500});
  ASSERT_TRUE(root);
  auto* anchor = findByName(root, "anchor");
  click(root, "anchor");
  waitUntil([&] { return anchor->property("menuOpen").toBool(); });
  waitOpened(root, "trackActionsMenu");
  for (const char* name : {"trackAction_play", "trackAction_playNext", "trackAction_playLast",
                           "trackAction_rating", "trackAction_goToArtist", "trackAction_reveal"}) {
    EXPECT_TRUE(shown(windowItem(), name)) << name;
  }
  // The anchor has a single track, and shuffle takes at least two.
  EXPECT_FALSE(shown(windowItem(), "trackAction_shuffle"));
  click(windowItem(), "trackAction_playNext");
  waitUntil([&] { return queueIds() == QList<qint64>({1, 4, 2}); });
  // Choosing an entry also closes the menu, and the anchor's own flag has to follow.
  waitUntil([&] { return !anchor->property("menuOpen").toBool(); });
}

TEST_F(TrackActionsTest, AStarOfTheMenuRatesTheTracks) {
  QObject* root = load(R"(
    Item {
      width: 400; height: 500
      TrackActionsMenuAnchor { objectName: "anchor"; trackIds: [1, 2] }
    })",
                       {400, 500});
  ASSERT_TRUE(root);
  auto* anchor = findByName(root, "anchor");
  click(root, "anchor");
  waitUntil([&] { return anchor->property("menuOpen").toBool(); });
  waitOpened(root, "trackActionsMenu");
  auto* rating = findByName(windowItem(), "trackRating");
  ASSERT_TRUE(rating);
  // The tracks have 5 and 2 stars, so the mean of 3.5 is shown as 3.
  EXPECT_EQ(rating->property("value").toInt(), 3);
  click(windowItem(), "ratingStar4");
  // Four stars are stored as 4 * 51 = 204. Both tracks are checked, since the star rates the whole
  // selection.
  waitUntil([&] { return storedRating(1) == 204 && storedRating(2) == 204; });
}

}  // namespace
}  // namespace sorvella

#include "track_actions_test.moc"
