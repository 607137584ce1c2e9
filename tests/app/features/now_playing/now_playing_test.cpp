// The now-playing view and its play queue, on the play queue with an engine that plays nothing;
// QML loaded offscreen.
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "features/now_playing/play_queue_model.h"
#include "tests/app/features/player/player_qml_fixture.h"
#include "tests/harness/model_mirror.h"

namespace sorvella::test {
namespace {

class NowPlayingTest : public PlayerQmlTest {
 protected:
  QObject* load(const QByteArray& qml) { return PlayerQmlTest::load(qml, {1200, 800}); }
  QStringList rowTitles(const PlayQueueModel& model) {
    QStringList titles;
    for (int i = 0; i < model.rowCount(); ++i)
      titles << model.data(model.index(i), PlayQueueModel::TitleRole).toString();
    return titles;
  }
  QList<bool> rowsCurrent(const PlayQueueModel& model) {
    QList<bool> current;
    for (int i = 0; i < model.rowCount(); ++i)
      current << model.data(model.index(i), PlayQueueModel::CurrentRole).toBool();
    return current;
  }
  // The model's commands run without being waited for.
  void settle() { drainEvents(10); }
};

TEST_F(NowPlayingTest, RowsAreEntriesWithTheirOwnIds) {
  PlayQueueModel model(container.get());
  EXPECT_EQ(model.count(), 0);
  await(app->setTracks(tracks({1, 2, 1, 3})));
  settle();
  EXPECT_EQ(rowTitles(model), (QStringList{"Title 1", "Title 2", "Title 1", "Title 3"}));
  // Both rows of the playing track are highlighted.
  EXPECT_EQ(rowsCurrent(model), (QList<bool>{true, false, true, false}));
  EXPECT_NE(model.entryIdAt(0), model.entryIdAt(2));

  // Swiping one of them away leaves the other.
  model.remove(model.entryIdAt(2));
  settle();
  EXPECT_EQ(rowTitles(model), (QStringList{"Title 1", "Title 2", "Title 3"}));
  EXPECT_EQ(rowsCurrent(model), (QList<bool>{true, false, false}));
}

// Edits of the queue reach the list as the rows they touch, so a list scrolled down stays
// where it is: a swipe removes one row, a drop moves one, a new track playing changes the
// marks of two, and tracks added (one of them queued already) come in as rows.
TEST_F(NowPlayingTest, QueueEditsAreToldAsTheRowsTheyTouch) {
  PlayQueueModel model(container.get());
  await(app->setTracks(tracks({1, 2, 3, 4, 5})));
  settle();
  test::ModelMirror mirror(model, [](const QModelIndex& i) {
    return i.data(PlayQueueModel::TitleRole).toString() +
           (i.data(PlayQueueModel::CurrentRole).toBool() ? "*" : "");
  });
  struct Step {
    const char* name;
    std::function<void()> edit;
    QStringList rows;
    test::ModelMirror::Told told;
  };
  const std::vector<Step> steps = {
      {"a row swiped away",
       [&] { model.remove(model.entryIdAt(3)); },
       {"Title 1*", "Title 2", "Title 3", "Title 5"},
       {.removed = 1}},
      {"a row dropped further down",
       [&] { model.drop(1, 4); },
       {"Title 1*", "Title 3", "Title 5", "Title 2"},
       {.moved = 1}},
      {"another entry playing",
       [&] { model.play(model.entryIdAt(2)); },
       {"Title 1", "Title 3", "Title 5*", "Title 2"},
       {.changed = 2}},
      {"tracks added at the end",
       [&] {
         await(app->insertTracks(tracks({6, 1}), TrackInsertion::atEnd));
       },
       {"Title 1", "Title 3", "Title 5*", "Title 2", "Title 6", "Title 1"},
       {.inserted = 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit();
    settle();
    EXPECT_EQ(model.count(), step.rows.size());
    EXPECT_EQ(mirror.now(), step.rows);
    EXPECT_EQ(mirror.rows(), step.rows) << "the signals told another list";
    EXPECT_EQ(mirror.take(), step.told);
  }
}

TEST_F(NowPlayingTest, RowsOfDeletedTracksAreLeftOutAndCommandsStillHitTheirEntry) {
  PlayQueueModel model(container.get());
  await(app->setTracks(tracks({1, 2, 3, 4})));
  deleteTracks({2});
  await(app->insertTracks(tracks({5}), TrackInsertion::atEnd));
  settle();
  ASSERT_EQ(rowTitles(model), (QStringList{"Title 1", "Title 3", "Title 4", "Title 5"}));
  // Row 1 is the entry of track 3 (entry index 2): a tap plays it, not track 2's entry.
  model.play(model.entryIdAt(1));
  settle();
  EXPECT_EQ(playerTrackId(), 3);
  // Row 2 (track 4) swiped away: the entry of track 4 goes.
  model.remove(model.entryIdAt(2));
  settle();
  EXPECT_EQ(queueIds(), (QList<qint64>{1, 3, 5}));
  EXPECT_EQ(entryIds().size(), 4) << "the deleted track's entry stays in the player's queue";
  // Row 0 dropped after the last row goes after the last entry.
  model.drop(0, 3);
  settle();
  EXPECT_EQ(queueIds(), (QList<qint64>{3, 5, 1}));
}

TEST_F(NowPlayingTest, DroppingTheFirstRowAfterTheThirdLeavesItThird) {
  PlayQueueModel model(container.get());
  await(app->setTracks(tracks({1, 2, 3, 4})));
  settle();
  model.drop(0, 3);
  settle();
  EXPECT_EQ(rowTitles(model), (QStringList{"Title 2", "Title 3", "Title 1", "Title 4"}));
  // Out-of-range drops change nothing.
  for (const auto& [from, gap] : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, 5}, {0, -1}})
    model.drop(from, gap);
  settle();
  EXPECT_EQ(rowTitles(model), (QStringList{"Title 2", "Title 3", "Title 1", "Title 4"}));
}

TEST_F(NowPlayingTest, ClearQueueEmptiesTheListAndShowsNothingPlaying) {
  await(app->setTracks(tracks({1, 2, 3})));
  QObject* root = load("DesktopNowPlaying { width: 1200; height: 800 }");
  auto* list = findByName(root, "playQueueList");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->property("count").toInt(), 3);
  EXPECT_FALSE(shown(root, "nothingPlaying"));
  EXPECT_TRUE(shown(root, "nowPlayingControls"));
  EXPECT_EQ(findByName(root, "nowPlayingTitle")->property("text").toString(), "Title 1");

  click(root, "clearQueueButton");
  settle();
  EXPECT_EQ(list->property("count").toInt(), 0);
  EXPECT_TRUE(shown(root, "nothingPlaying"));
  EXPECT_FALSE(player->playing());
}

TEST_F(NowPlayingTest, SpaceAndEscapeInsideTheBody) {
  await(app->setTracks(tracks({1, 2, 3})));
  QObject* root = load("DesktopNowPlaying { width: 1200; height: 800 }");
  QSignalSpy closes(root, SIGNAL(closeRequested()));
  auto* list = qobject_cast<QQuickItem*>(findByName(root, "playQueueList"));
  list->forceActiveFocus();
  ASSERT_TRUE(list->hasActiveFocus());
  QTest::keyClick(loader->window(), Qt::Key_Space);
  drainEvents();
  EXPECT_FALSE(player->playing());
  QTest::keyClick(loader->window(), Qt::Key_Space);
  drainEvents();
  EXPECT_TRUE(player->playing());
  QTest::keyClick(loader->window(), Qt::Key_Space, Qt::ShiftModifier);
  drainEvents();
  EXPECT_TRUE(player->playing()) << "only Space without modifiers";
  EXPECT_EQ(closes.count(), 0);
  QTest::keyClick(loader->window(), Qt::Key_Escape);
  EXPECT_EQ(closes.count(), 1);
}

TEST_F(NowPlayingTest, ATapOnARowPlaysThatEntry) {
  await(app->setTracks(tracks({1, 2, 3}), 0, std::nullopt, false));
  QObject* root = load("DesktopNowPlaying { width: 1200; height: 800 }");
  drainEvents(5);
  click(root, "queueRow_2");
  settle();
  EXPECT_EQ(playerTrackId(), 3);
  EXPECT_TRUE(player->playing());
}

TEST_F(NowPlayingTest, ThePageSlidesAwayAndLeavesTheNavigator) {
  await(app->setTracks(tracks({1})));
  QObject* nav = load(R"(
import QtQuick.Controls
StackView {
    objectName: "globalNavigator"
    initialItem: Item {}
    function openNowPlaying() { push("qrc:/Sorvella/features/now_playing/NowPlaying.qml") }
})");
  QMetaObject::invokeMethod(nav, "openNowPlaying");
  waitUntil([&] { return nav->property("depth").toInt() == 2 && findByName(nav, "nowPlaying"); });
  QObject* page = findByName(nav, "nowPlaying");
  auto* desktop = qobject_cast<QQuickItem*>(findByName(page, "desktopNowPlaying"));
  waitUntil([&] { return desktop->y() == 0; });
  click(nav, "closeButton");
  waitUntil([&] { return nav->property("depth").toInt() == 1; });
}

}  // namespace
}  // namespace sorvella::test
