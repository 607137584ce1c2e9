// The track action menu: its entries per group of tracks, every command reaching the play
// queue, the catalogue file and the section navigator, ratings of mixed selections, and the
// menu as the tracks table and the now-playing view open it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QtTest/QTest>

#include "features/root/root_navigation.h"
#include "features/shared/track_actions.h"
#include "tests/app/features/player/player_qml_fixture.h"

namespace sorvella {
namespace {

using test::await;
using test::drainEvents;
using test::findByName;
using test::waitUntil;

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

QStringList actionsOf(const QList<TrackActionEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << nameOf(e.action);
  return out;
}

const TrackActionEntry* entryOf(const QList<TrackActionEntry>& entries, TrackAction action) {
  for (const auto& e : entries)
    if (e.action == action) return &e;
  return nullptr;
}

struct MenuCase {
  const char* name;
  std::vector<Track> tracks;
  bool albumPage;
  QStringList actions;
};

TEST(BuildAlbumMenuItems, EntriesPerGroupOfTracks) {
  const QStringList always{"play",      "playNext",   "playLast", "rating",
                           "goToAlbum", "goToArtist", "reveal"};
  const std::vector<MenuCase> cases{
      {"no tracks", {}, true, {}},
      {"one track", {track(1)}, true, always},
      {"two tracks shuffle",
       {track(1), track(2)},
       true,
       {"play", "shuffle", "playNext", "playLast", "rating", "goToAlbum", "goToArtist", "reveal"}},
      {"label and genre of the first",
       {track(1, "Rock", "Label")},
       true,
       {"play", "playNext", "playLast", "rating", "goToAlbum", "goToArtist", "goToLabel",
        "goToGenre", "reveal"}},
      {"blank genre and label of the first, others have them",
       {track(1, "  ", ""), track(2, "Rock", "Label")},
       true,
       {"play", "shuffle", "playNext", "playLast", "rating", "goToAlbum", "goToArtist", "reveal"}},
      {"no album page yet",
       {track(1)},
       false,
       {"play", "playNext", "playLast", "rating", "goToArtist", "reveal"}},
  };
  for (const MenuCase& c : cases) {
    EXPECT_EQ(actionsOf(buildAlbumMenuItems(c.tracks, {std::nullopt, c.albumPage})), c.actions)
        << c.name;
  }
}

TEST(BuildAlbumMenuItems, LabelsIconsAndTheAlbumGridsOpened) {
  const std::vector<Track> tracks{track(1, "Rock; Jazz", "Blue", {}, "A; B"),
                                  track(2, "Pop", {}, {}, "C")};
  const auto entries = buildAlbumMenuItems(tracks, {QStringLiteral(";"), true});
  const QStringList labels = [&] {
    QStringList l;
    for (const auto& e : entries) l << e.label;
    return l;
  }();
  EXPECT_EQ(labels,
            QStringList({"Play", "Shuffle", "Play next", "Play last", "", "Go to album",
                         "Go to artist", "Go to label", "Go to genre", "Reveal in finder"}));
  EXPECT_EQ(entries.front().icon, 0xE037);
  EXPECT_TRUE(entries.front().filledIcon);

  const auto* artist = entryOf(entries, TrackAction::goToArtist);
  ASSERT_TRUE(artist);
  EXPECT_EQ(artist->page.value("title").toString(), "A, B, C");
  EXPECT_EQ(artist->page.value("artists").toStringList(), QStringList({"A", "B", "C"}));
  EXPECT_FALSE(artist->page.value("showSortButton").toBool());
  EXPECT_FALSE(artist->page.value("groupByYear").toBool());

  // Titled with the first track's genre as stored, filtered by every track's genres.
  const auto* genre = entryOf(entries, TrackAction::goToGenre);
  ASSERT_TRUE(genre);
  EXPECT_EQ(genre->page.value("title").toString(), "Rock; Jazz");
  EXPECT_EQ(genre->page.value("genres").toStringList(), QStringList({"Rock", "Jazz", "Pop"}));

  const auto* label = entryOf(entries, TrackAction::goToLabel);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->page.value("title").toString(), "Blue");
  EXPECT_EQ(label->page.value("extractor").toString(), "labels");
  EXPECT_EQ(label->page.value("value").toString(), "Blue");
}

struct RatingCase {
  const char* name;
  std::vector<std::optional<qint64>> stored;
  int shown;
  int clicked;
  std::optional<int> stores;
};

TEST(TrackRating, ShownValueAndWhatAClickStores) {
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
    for (const auto& r : c.stored) tracks.push_back(track(qint64(tracks.size() + 1), {}, {}, r));
    EXPECT_EQ(shownRating(tracks), c.shown) << c.name;
    EXPECT_EQ(ratingAfterClick(tracks, c.clicked), c.stores) << c.name;
  }
}

// A navigator as SectionNavigator.qml offers it, recording what is pushed.
class RecordingNavigator : public QObject {
  Q_OBJECT
 public:
  QList<QPair<QString, QVariantMap>> pushed;
  Q_INVOKABLE void pushPage(const QVariant& page, const QVariant& properties) {
    pushed.append({page.toString(), properties.toMap()});
  }
  Q_INVOKABLE void popToFirst() {}
};

class TrackActionsTest : public test::PlayerQmlTest {
 protected:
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
    start({platform::overrideWithValue(trackRevealProvider,
                                       RevealFiles([this](QStringList paths) -> QCoro::Task<void> {
                                         revealed.append(paths);
                                         co_return;
                                       }))});
    platform::ProviderContainer::setRoot(container.get());
    NavigatorRegistry::instance().setSectionNavigator(NavigationKey::home, &navigator);
  }
  void TearDown() override {
    NavigatorRegistry::instance().clear();
    test::PlayerQmlTest::TearDown();
  }

  std::unique_ptr<TrackActions> menuFor(QVariantList ids) {
    auto actions = std::make_unique<TrackActions>(container.get());
    actions->setTrackIds(ids);
    actions->build();
    return actions;
  }
  std::optional<qint64> storedRating(qint64 id) {
    return await(db->run([id](platform::Connection& c) {
      const auto row = db::Tracks::selectFirst(c, "SELECT * FROM tracks WHERE id = ?", {id});
      return row ? row->rating : std::nullopt;
    }));
  }

  // The menu lives in the window's overlay, outside the loaded item.
  QObject* windowItem() { return loader->window()->contentItem(); }

  RecordingNavigator navigator;
  QList<QStringList> revealed;
};

TEST_F(TrackActionsTest, PlayShuffleAndQueueReachThePlayQueue) {
  auto menu = menuFor({3, 1});
  await(menu->run(TrackAction::play));
  drainEvents(5);
  EXPECT_EQ(queueIds(), QList<qint64>({3, 1}));
  EXPECT_EQ(settledCurrentId(), 3);

  await(menuFor({5})->run(TrackAction::playNext));
  EXPECT_EQ(queueIds(), QList<qint64>({3, 5, 1}));
  await(menuFor({6, 4})->run(TrackAction::playLast));
  EXPECT_EQ(queueIds(), QList<qint64>({3, 5, 1, 6, 4}));

  await(menuFor({1, 2, 3, 4, 5, 6})->run(TrackAction::shuffle));
  drainEvents(5);
  QList<qint64> shuffled = queueIds();
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, QList<qint64>({1, 2, 3, 4, 5, 6}));
}

TEST_F(TrackActionsTest, RatingAMixedSelectionSetsThenClearsInTheCatalogueFile) {
  // Rated 5 and 2: shown as 3; a click on 3 means "set 3" for both.
  auto menu = menuFor({1, 2});
  EXPECT_EQ(menu->rating(), 3);
  await(menu->rateTracks(3));
  EXPECT_EQ(storedRating(1), 153);
  EXPECT_EQ(storedRating(2), 153);
  // Now both have 3: the same click clears them.
  waitUntil([&] {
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
  ASSERT_EQ(navigator.pushed.size(), 2);
  EXPECT_TRUE(navigator.pushed[0].first.endsWith("/AlbumGrid.qml"))
      << navigator.pushed[0].first.toStdString();
  EXPECT_EQ(navigator.pushed[0].second.value("artists").toStringList(), QStringList({"Artist"}));
  EXPECT_EQ(navigator.pushed[1].second.value("title").toString(), "Rock");
  EXPECT_EQ(navigator.pushed[1].second.value("genres").toStringList(),
            QStringList({"Rock", "Jazz"}));
}

TEST_F(TrackActionsTest, RevealHandsEveryFileOverInOneCallInOrder) {
  await(menuFor({2, 1, 99})->run(TrackAction::reveal));
  EXPECT_EQ(revealed, QList<QStringList>({{trackPath(2), trackPath(1)}}));
}

TEST_F(TrackActionsTest, AnOpenMenuActsOnTheTracksAsTheyWereWhenItOpened) {
  auto open = menuFor({1, 2});
  ASSERT_EQ(open->rating(), 3);
  // Rated elsewhere meanwhile: the open menu still shows and acts on what it was built with.
  await(menuFor({1, 2})->rateTracks(1));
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
  EXPECT_TRUE(open->builtEntries().isEmpty());
}

TEST_F(TrackActionsTest, TheAnchorOpensTheMenuAndAnEntryPlaysNext) {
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
  for (const char* name : {"trackAction_play", "trackAction_playNext", "trackAction_playLast",
                           "trackAction_rating", "trackAction_goToArtist", "trackAction_reveal"}) {
    EXPECT_TRUE(shown(windowItem(), name)) << name;
  }
  EXPECT_FALSE(findByName(windowItem(), "trackAction_shuffle"));
  click(windowItem(), "trackAction_playNext");
  waitUntil([&] { return queueIds() == QList<qint64>({1, 4, 2}); });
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
  auto* rating = findByName(windowItem(), "trackRating");
  ASSERT_TRUE(rating);
  EXPECT_EQ(rating->property("value").toInt(), 3);
  click(windowItem(), "ratingStar4");
  waitUntil([&] { return storedRating(1) == 204 && storedRating(2) == 204; });
}

}  // namespace
}  // namespace sorvella

#include "track_actions_test.moc"
