// The seek bar, the player bar and their state objects, on the play queue with an engine that
// plays nothing; QML loaded offscreen.
#include <QQuickItem>
#include <QtTest/QTest>

#include "db/tables/tracks_table.h"
#include "features/player/player_bar_state.h"
#include "providers/playback/play_position.h"
#include "state/albums_filter.h"
#include "tests/app/features/player/player_qml_fixture.h"

namespace sorvella::test {
namespace {

using namespace std::chrono_literals;

// The position arithmetic is checked as a plain function over a table; the other tests drive QML
// views or their state objects. Data flows from the engine upwards: a test sets durationMs before
// play(), reports a position and drains the events before it reads what is shown. Commands flow
// the other way, from a click or a state object to the player, and engine->seeks records the seeks
// that reach the engine.
struct PositionCase {
  std::optional<double> scrub;
  std::optional<qint64> duration;
  std::optional<qint64> position;
  double fraction;
  qint64 shown;
};

// Times are whole seconds. The fraction is the pointer's while scrubbing, otherwise position /
// duration, held within 0 and 1; without a duration both results are zero, even with a pointer at
// 0.5. A duration of 0 with position 3 divides by one and is cut to 1.0, but the time shown stays
// within the real duration, 0.
TEST(PlayPosition, FollowsThePlayerOrThePointer) {
  const PositionCase cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 0.0, 0},  // nothing loaded
      {std::nullopt, std::nullopt, 40, 0.0, 0},            // no duration
      {0.5, std::nullopt, 40, 0.0, 0},
      {std::nullopt, 185, std::nullopt, 0.0, 0},  // no position yet
      {std::nullopt, 185, 62, 62.0 / 185, 62},
      {0.75, 200, 10, 0.75, 150},    // while dragging the pointer wins
      {std::nullopt, 0, 0, 0.0, 0},  // a duration below one second counts as one
      {std::nullopt, 0, 3, 1.0, 0},
      {std::nullopt, 100, 250, 1.0, 100},  // clamped
      {1.5, 100, 0, 1.0, 100},
      {std::nullopt, 3600, 3600, 1.0, 3600},
  };
  for (const auto& c : cases) {
    const PlayPosition p = playPositionOf(c.scrub, c.duration, c.position);
    EXPECT_DOUBLE_EQ(p.fraction, c.fraction);
    EXPECT_EQ(p.position.count(), c.shown);
  }
}

using PlayerViewsTest = PlayerQmlTest;

TEST_F(PlayerViewsTest, TheSeekBarShowsElapsedTimeSliderAndDuration) {
  QObject* root = load("PlayerTrackProgress { width: 600 }");
  EXPECT_EQ(text(root, "positionText"), "00:00");
  EXPECT_EQ(text(root, "durationText"), "00:00");
  EXPECT_EQ(findByName(root, "progressSlider")->property("value").toDouble(), 0.0);

  // The engine reports milliseconds: 185000 becomes 185 s, shown as 03:05, and 62000 becomes 62 s,
  // shown as 01:02. The view was loaded before the track, so it has to follow the change.
  engine->durationMs = 185000;
  play();
  engine->position(62000);
  drainEvents();
  EXPECT_EQ(text(root, "positionText"), "01:02");
  EXPECT_DOUBLE_EQ(findByName(root, "progressSlider")->property("value").toDouble(), 62.0 / 185);
  EXPECT_EQ(text(root, "durationText"), "03:05");
}

TEST_F(PlayerViewsTest, DraggingShowsThePointersTimeAndSeeksOnceOnRelease) {
  engine->durationMs = 200000;
  play();
  PlayerTrackProgressState progress(container.get());
  // Leaves only the seeks of the drag to be counted.
  engine->seeks.clear();
  progress.scrub(0.5);
  // The last scrub counts: 0.75 of 200 s is 150 s, shown as 02:30.
  progress.scrub(0.75);
  drainEvents();
  EXPECT_EQ(progress.positionText(), "02:30");
  EXPECT_DOUBLE_EQ(progress.fraction(), 0.75);
  // Without the drag this report would show 00:10.
  engine->position(10000);
  drainEvents();
  EXPECT_EQ(progress.positionText(), "02:30")
      << "the player does not move the slider while dragging";
  EXPECT_TRUE(engine->seeks.empty());
  progress.release(0.75);
  waitUntil([&] { return !engine->seeks.empty(); });
  // Two scrubs and a release make a single seek, to 0.75 * 200000 = 150000 ms.
  EXPECT_EQ(engine->seeks, (std::vector<qint64>{150000}));
  drainEvents();
  EXPECT_EQ(progress.positionText(), "02:30");  // the player is there now
  // After the release, reports move the slider again: 151 s is 02:31.
  engine->position(151000);
  drainEvents();
  EXPECT_EQ(progress.positionText(), "02:31");
}

TEST_F(PlayerViewsTest, AnHourLongTrackShowsHours) {
  engine->durationMs = 3600000;
  play();
  PlayerTrackProgressState progress(container.get());
  // 3600 s is the first duration with an hour in it; the hour has no leading zero, unlike the
  // minutes of shorter times.
  EXPECT_EQ(progress.durationText(), "1:00:00");
}

TEST_F(PlayerViewsTest, TheBarTakesNoSpaceWithoutATrack) {
  QObject* root = load("PlayerView { width: 1000 }");
  auto* bar = qobject_cast<QQuickItem*>(root);
  EXPECT_FALSE(bar->isVisible());
  // Being invisible does not by itself make an item's implicit height zero, so both are checked: a
  // parent sizing the bar by that height must leave no gap.
  EXPECT_EQ(bar->implicitHeight(), 0);
  play();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->implicitHeight(), 128);
  await(app->clearQueue());
  // The queue is cleared once the await returns, but the view learns of it through later events.
  drainEvents(10);
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(PlayerViewsTest, ANarrowBarShowsOnlyPlayPauseAndNext) {
  play();
  // The two widths on either side of the switch at 600: 599 hides the five parts compared with
  // medium below, 600 shows them.
  for (const int width : {599, 600}) {
    SCOPED_TRACE(width);
    QObject* root = load("PlayerView { anchors.fill: parent }", {width, 200});
    const bool medium = width >= 600;
    EXPECT_TRUE(shown(root, "playPauseButton"));
    EXPECT_TRUE(shown(root, "nextButton"));
    EXPECT_EQ(shown(root, "previousButton"), medium);
    EXPECT_EQ(shown(root, "loopButton"), medium);
    EXPECT_EQ(shown(root, "shuffleButton"), medium);
    EXPECT_EQ(shown(root, "volumeButton"), medium);
    EXPECT_EQ(shown(root, "artistLink"), medium);
    EXPECT_TRUE(shown(root, "titleLink"));
  }
}

// The parts of the bar as the window shows them, with their names.
QList<std::pair<QString, QRectF>> shownParts(QObject* root) {
  // The result keeps the order of the names and leaves out hidden parts. The title comes first,
  // which the layout test relies on when it takes parts.front().
  QList<std::pair<QString, QRectF>> out;
  for (const char* name : {"titleLink", "artistLink", "positionText", "progressSlider",
                           "durationText", "previousButton", "playPauseButton", "nextButton",
                           "loopButton", "shuffleButton", "playerVolumeControl", "volumeButton"}) {
    auto* item = qobject_cast<QQuickItem*>(findByName(root, name));
    if (item && item->isVisible())
      out.append({name, item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))});
  }
  return out;
}

// Tracks whose title and artist are far wider than any bar.
class PlayerBarLayoutTest : public PlayerQmlTest {
 protected:
  void SetUp() override {
    // Runs before the base SetUp() starts the player, so the queue is filled from the lengthened
    // rows. The condition 1 = 1 matches every track.
    await(db->run([](platform::Connection& c) {
      TracksCompanion longer;
      longer.title = QString(300, u'W');
      longer.artist = QString(200, u'M');
      db::Tracks::update(c, longer, QStringLiteral("1 = 1"), {});
    }));
    PlayerQmlTest::SetUp();
  }
};

TEST_F(PlayerBarLayoutTest, NoPartOfTheBarLiesOverAnotherAtAnyWidth) {
  play();
  QObject* root = load("PlayerView { anchors.fill: parent }", {1600, 200});
  auto* bar = qobject_cast<QQuickItem*>(root);
  for (const bool volumeOpen : {false, true}) {
    // Clicked once, before the second round of widths, and the slider must then stay open through
    // all of them. The first round ends at 1600 px, where the volume button is shown.
    if (volumeOpen) click(root, "volumeButton");
    // Steps of 20 from 360 land on 600 exactly, so the switch between the two layouts is among the
    // widths tried.
    for (int width = 360; width <= 1600; width += 20) {
      SCOPED_TRACE(QStringLiteral("%1 px, volume %2")
                       .arg(width)
                       .arg(volumeOpen ? "open" : "shut")
                       .toStdString());
      loader->window()->resize(width, 200);
      drainEvents(3);
      // The parts are in scene coordinates; the bar fills the window from its origin, so its own
      // size can serve as their bounds.
      const QRectF area(0, 0, bar->width(), bar->height());
      const auto parts = shownParts(root);
      // Twelve names are looked up. A wide bar shows all but the volume slider, 11, and 12 when
      // that is open. A narrow one shows 6: title, both times, progress slider, play/pause and
      // next. Checked fatally, as the code below takes elements from the list.
      ASSERT_GE(parts.size(), width >= 600 ? 11 + volumeOpen : 6);
      for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto& [name, rect] = parts[i];
        EXPECT_TRUE(area.contains(rect)) << name.toStdString() << " lies outside the bar";
        EXPECT_GT(rect.width(), 0) << name.toStdString();
        // Comparing with earlier parts alone takes each pair once. Rectangles that merely share an
        // edge do not intersect, so parts may touch.
        for (qsizetype j = 0; j < i; ++j) {
          EXPECT_FALSE(parts[j].second.intersects(rect))
              << name.toStdString() << " lies over " << parts[j].first.toStdString();
        }
      }
      const QRectF slider = std::find_if(parts.begin(), parts.end(), [](const auto& p) {
                              return p.first == "progressSlider";
                            })->second;
      // From the width a 1024-pixel window leaves the bar beside the rail.
      if (width >= 856)
        EXPECT_GE(slider.width(), 200);
      else
        EXPECT_GE(slider.width(), 80);
      const QRectF title = parts.front().second;
      EXPECT_GE(title.width(), 90) << "the title gave way to nothing";
    }
  }
}

TEST_F(PlayerViewsTest, ThePlayButtonShowsStopWhilePlayingAndPauses) {
  play();
  QObject* root = load("PlayerViewControls {}");
  QObject* button = findByName(root, "playPauseButton");
  // The icon's code follows the player: 0xE047 while playing, 0xE037 once paused.
  EXPECT_EQ(button->property("code").toInt(), 0xE047);
  click(root, "playPauseButton");
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(button->property("code").toInt(), 0xE037);
  click(root, "playPauseButton");
  EXPECT_TRUE(player->playing());

  click(root, "loopButton");
  // One click takes the loop mode from its starting value to One, and the button's icon has to
  // change along with it.
  EXPECT_EQ(player->loopMode(), platform::LoopMode::One);
  EXPECT_EQ(findByName(root, "loopButton")->property("code").toInt(), 0xE041);
  click(root, "shuffleButton");
  EXPECT_TRUE(player->shuffleModeEnabled());
  EXPECT_EQ(findByName(root, "shuffleButton")->property("code").toInt(), 0xE9E1);
  click(root, "nextButton");
  waitUntil([&] { return player->position() == 0; });
}

TEST_F(PlayerViewsTest, TheVolumeButtonShowsAndHidesTheSlider) {
  play();
  QObject* root = load("PlayerViewControls {}");
  EXPECT_FALSE(shown(root, "playerVolumeControl"));
  // The same button opens and closes the slider, which starts out hidden.
  click(root, "volumeButton");
  EXPECT_TRUE(shown(root, "playerVolumeControl"));
  click(root, "volumeButton");
  EXPECT_FALSE(shown(root, "playerVolumeControl"));
}

TEST_F(PlayerViewsTest, VolumeReportsDoNotMoveADraggedSlider) {
  PlayerVolumeState volume(container.get());
  EXPECT_DOUBLE_EQ(volume.value(), 1.0);
  volume.dragStarted();
  // During a drag the new value goes to the player at once and is also kept as the value shown.
  volume.change(0.4);
  EXPECT_DOUBLE_EQ(volume.value(), 0.4);
  EXPECT_DOUBLE_EQ(player->volume(), 0.4);
  player->setVolume(0.9);  // a report from elsewhere (the media keys)
  drainEvents();
  EXPECT_DOUBLE_EQ(volume.value(), 0.4);
  // The report of 0.9 was held back, not lost: ending the drag shows the player's present volume
  // without waiting for another report.
  volume.dragEnded();
  EXPECT_DOUBLE_EQ(volume.value(), 0.9);
}

TEST_F(PlayerViewsTest, TheTitleAndArtistLinksWaitForTheAlbum) {
  PlayerBarState bar(container.get());
  EXPECT_FALSE(bar.hasTrack());
  // Without a track there is no artist to link to, and the page is an empty map.
  EXPECT_TRUE(bar.artistPage().isEmpty());
  play();
  drainEvents();
  ASSERT_TRUE(bar.hasTrack());
  EXPECT_EQ(bar.title(), "Title 1");
  EXPECT_EQ(bar.artist(), "Artist");
  // The album is loaded separately from the track, so hasTrack() can be true while album() is not
  // ready yet.
  waitUntil([&] { return bar.albumLoaded(); });
  EXPECT_EQ(bar.album().value<Album>().title, "Album");
  const QVariantMap page = bar.artistPage();
  EXPECT_EQ(page.value("title").toString(), "Artist");
  // The artist alone, latest year first.
  EXPECT_EQ(albumsFilterFromVariant(page.value("filter")),
            AlbumsFilter{.artists = TextSet::of({"Artist"})});
}

}  // namespace
}  // namespace sorvella::test
