// The album page offscreen over a real catalogue file, with covers embedded in the files and
// beside them, and the play queue on an engine that plays nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <functional>

#include "core/paths.h"
#include "features/album_view/album_view_state.h"
#include "features/library/cover_image_provider.h"
#include "features/root/root_navigation.h"
#include "features/tracks_table/held_modifiers.h"
#include "providers/app_state_persistence.h"
#include "src/bridge/api/tag_bridge.h"
#include "tests/app/features/player/player_qml_fixture.h"
#include "tests/harness/app_folders.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

// Drives the album page offscreen through a real database, container and QML engine. SetUp builds
// two albums by one artist, so that each has the other as its related album. Tests that show the
// page call openPage, which fills the page and state members, then act through QML items or the
// page's state and wait for the result. The tile tests load an AlbumTile in their own StackView
// and leave both members null.
class AlbumPageTest : public PlayerQmlTest {
 protected:
  void SetUp() override {
    // "Symphonies": a work over two tracks of disc 1, then a track without a work on disc 2;
    // its files carry an embedded cover (red). "Later", by the same orchestra, has a blue
    // cover.jpg beside its file.
    const QString later = dir.mkdir("music/Later");
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(QColor(20, 40, 220));
    // Saving is asserted because a missing cover would otherwise show up much later, as a wait for
    // the related album's picture that finds nothing. JPEG is lossy, so the test compares the blue
    // channel with a limit of 180 instead of the exact 220.
    ASSERT_TRUE(blue.save(later + "/cover.jpg", "JPG"));
    dir.copyFixture("audio/bare.flac", "music/Later/01.flac");
    // Produces 1.flac to 3.flac in music/Sym. The database rows below point at these same names,
    // so the copies and the add calls must be changed together.
    for (int i = 1; i <= 3; ++i)
      dir.copyFixture("audio/tagged.flac", QStringLiteral("music/Sym/%1.flac").arg(i));
    // The rows go straight into the database before the base SetUp runs, so nothing has to be
    // reloaded for the catalogue to include them.
    await(db->run([this](platform::Connection& c) {
      const auto add = [&](const QString& album, const QString& file, const QString& title,
                           const std::function<void(TracksCompanion&)>& more) {
        TracksCompanion t;
        t.title = title;
        t.album = album;
        t.artist = QStringLiteral("Orchestra");
        t.format = QStringLiteral("flac");
        t.path = dir.filePath(file);
        t.location = MediaLocation::external;
        t.lastModified = QDateTime::fromSecsSinceEpoch(1700000000);
        t.duration = 100.0;
        t.bitrate = 900;
        t.size = 2048;
        // Runs after the shared defaults and just before the insert, so a caller can both add
        // fields and override any default set above.
        more(t);
        db::Tracks::insert(c, t);
      };
      // Returns a callback that keeps the track number by value, since the outer call has ended by
      // the time add runs it. Both movements get the same work, composer and disc, which puts them
      // under one heading.
      const auto symphony = [](qint64 number) {
        return [number](TracksCompanion& t) {
          t.discNumber = 1;
          t.trackNumber = number;
          t.work = QStringLiteral("Symphony No. 5");
          t.composer = QStringLiteral("Beethoven");
          t.year = 1963;
        };
      };
      add("Symphonies", "music/Sym/1.flac", "Symphony No. 5: I. Allegro", symphony(1));
      add("Symphonies", "music/Sym/2.flac", "Symphony No. 5: II. Andante", symphony(2));
      add("Symphonies", "music/Sym/3.flac", "Encore", [](TracksCompanion& t) {
        t.discNumber = 2;
        t.trackNumber = 1;
        t.genre = QStringLiteral("Classical");
        t.comment = QStringLiteral("Live");
      });
      add("Later", "music/Later/01.flac", "Only", [](TracksCompanion& t) { t.year = 1970; });
    }));
    // Covers are read from the files through libquillon and cached under the support folder.
    if (!TagBridge::instance().isInitialized()) await(TagBridge::instance().init());
    // The folders are redirected into the temporary directory before setupPaths runs, so the paths
    // it sets up belong to this test.
    useFoldersUnder(dir.path());
    await(Paths::setupPaths());
    useCoverCacheUnder(dir.path());
    // Drops the cover cache state an earlier test in the same process may have left, so that
    // covers are looked up under this test's folder.
    CoverImageCacheManger::resetForTesting();
    PlayerQmlTest::SetUp();
    // Waits for the persisted app state to load, so that a test starts from settled values and its
    // first toggle does not race with the initial read.
    await(container->readFuture(appStatePersistenceProvider));
  }
  void TearDown() override {
    // A test's source may capture one of its local variables by reference, so it is removed before
    // the base teardown can cause anything to ask for the modifiers.
    setHeldModifiersSource({});
    PlayerQmlTest::TearDown();
    CoverImageCacheManger::resetForTesting();
    Paths::resetForTesting();
  }

  Album albumTitled(const QString& title) {
    const auto albums = await(container->readFuture(albumsProvider));
    for (const Album& a : albums)
      if (a.title == title) return a;
    // A missing title marks the test as failed without stopping it, and the caller goes on with
    // the null album. The tests rely on titles being unique, since the first match is returned.
    ADD_FAILURE() << "no album " << title.toStdString();
    return Album::nullAlbum();
  }

  // The page in a navigator, as a section shows it.
  QObject* openPage(const Album& album, QSize size = {1000, 800}) {
    // The StackView starts empty, so a depth of 1 means the page has been pushed. The album is
    // handed over as an initial property of the page. Callers assert on the returned stack, which
    // is null when the QML did not load.
    QObject* stack =
        load("import QtQuick.Controls\nStackView { id: s; function open(a) { s.push(\"" +
                 pageUrlOf("albumView").toUtf8() + "\", { album: a }) } }",
             size);
    if (!stack) return nullptr;
    QMetaObject::invokeMethod(stack, "open", Q_ARG(QVariant, QVariant::fromValue(album)));
    waitUntil([&] { return stack->property("depth").toInt() == 1; });
    page = qvariant_cast<QObject*>(stack->property("currentItem"));
    // The state belongs to the page and is reached through its pageState property. It stays null
    // if there is no current item, so tests check it or wait on it before reading rows.
    state = page ? qvariant_cast<AlbumViewState*>(page->property("pageState")) : nullptr;
    return stack;
  }

  // "W:work", "D:n" or the row's title, for every row.
  QStringList rowShapes() {
    // Needs a non-null state, so openPage must have succeeded first.
    auto* rows = qobject_cast<QAbstractItemModel*>(state->rows());
    QStringList out;
    // Looks the role number up by its QML name, so the test reads the same roles as the delegates.
    // QHash::key gives 0 for an unknown name, which is the display role, so a misspelt name shows
    // up as wrong text and not as a crash.
    const auto role = [&](const char* n) { return rows->roleNames().key(n); };
    for (int i = 0; i < rows->rowCount(); ++i) {
      const QModelIndex ix = rows->index(i, 0);
      const QString kind = rows->data(ix, role("kind")).toString();
      out << (kind == "work"   ? "W:" + rows->data(ix, role("work")).toString()
              : kind == "disc" ? "D:" + rows->data(ix, role("discNumber")).toString()
                               : rows->data(ix, role("title")).toString());
    }
    return out;
  }

  QObject* page = nullptr;
  AlbumViewState* state = nullptr;
};

// Searches depth first, testing an item before its children, and returns the first match or null.
// It walks the visual tree through childItems, which also reaches items whose QObject parent lies
// elsewhere.
QQuickItem* findItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& match) {
  if (match(item)) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, match)) return found;
  return nullptr;
}

}  // namespace

TEST_F(AlbumPageTest, ShowsRowsFiguresTagsRelatedAlbumsAndTheEmbeddedCover) {
  ASSERT_TRUE(openPage(albumTitled("Symphonies")));
  ASSERT_TRUE(state);
  waitUntil([&] { return state->found(); });
  // The movements lose the "Symphony No. 5: " prefix because the heading above already carries it.
  // Disc 2 gets a heading before "Encore", while no heading for disc 1 is expected.
  EXPECT_EQ(rowShapes(),
            (QStringList{"W:Symphony No. 5", "I. Allegro", "II. Andante", "D:2", "Encore"}));
  EXPECT_EQ(state->title(), "Symphonies");

  QStringList figures;
  for (const QVariant& f : state->figures())
    figures << f.toMap().value("title").toString() + "=" + f.toMap().value("value").toString();
  // The totals follow from three equal tracks: 3 × 100 s is 05:00 and 3 × 2048 bytes is 6144, or
  // 6.00KB. The bit rate is 900 for each track and is not summed.
  EXPECT_EQ(figures, (QStringList{"duration=05:00", "bitrate=900 kb/s", "plays=0", "format=flac",
                                  "size=6.00KB"}));
  QStringList captions;
  for (const QVariant& b : state->footerBlocks()) captions << b.toMap().value("caption").toString();
  EXPECT_EQ(captions, (QStringList{"composer", "genre", "year"}));

  // Exactly one related album also shows that the album itself is left out, although it has the
  // same artist.
  waitUntil([&] { return state->related().size() == 1; });
  EXPECT_EQ(state->related().front().title, "Later");

  // The hero shows the picture embedded in the first track (the fixture's red PNG); the
  // related album's tile the cover beside its file (blue).
  const auto shownCover = [&](const char* within) {
    QImage image;
    // Covers load asynchronously, so the search is repeated from the named area on every poll.
    // Status 1 is Ready in Qt Quick's Image. The picture is then read from the file behind the
    // source URL, not grabbed from the window.
    waitUntil([&] {
      auto* area = qobject_cast<QQuickItem*>(findByName(page, within));
      QQuickItem* cover = area ? findItem(area,
                                          [](QQuickItem* i) {
                                            return i->objectName() == "coverImage" &&
                                                   i->property("status").toInt() == 1;
                                          })
                               : nullptr;
      if (cover)
        image = QImage(CoverImageProvider::fileOf(cover->property("source").toUrl().toString()));
      return !image.isNull();
    });
    // The centre pixel stands for the whole picture. If no cover turned up in time, the invalid
    // colour has 0 in every channel, so the checks for more than 180 fail.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  };
  EXPECT_GT(shownCover("albumViewCover").red(), 180);
  EXPECT_GT(shownCover("relatedAlbumsSection").blue(), 180);
}

TEST_F(AlbumPageTest, SelectionFeedsTheActionsAndPlayTakesTheWholeAlbum) {
  ASSERT_TRUE(openPage(albumTitled("Symphonies")));
  waitUntil([&] { return state->found(); });
  // The page's own track order is the reference for everything below: ids[0] and ids[1] are the
  // two movements and ids[2] is "Encore".
  const QList<qint64> ids = [&] {
    QList<qint64> out;
    for (const QVariant& v : state->trackIds()) out << v.toLongLong();
    return out;
  }();
  ASSERT_EQ(ids.size(), 3);
  const auto actionIds = [&] {
    QList<qint64> out;
    for (const QVariant& v : state->tracksForActionIds()) out << v.toLongLong();
    return out;
  };
  EXPECT_EQ(actionIds(), ids) << "nothing selected: every track";

  bool shift = false;
  // The source reads shift by reference, so assigning the variable later is enough to press or
  // release the key. No real key event is sent.
  setHeldModifiersSource([&] { return shift ? Qt::ShiftModifier : Qt::NoModifier; });
  state->toggleTrackSelection(ids[2]);
  shift = true;
  state->toggleTrackSelection(ids[1]);
  // The third track was toggled first and the second one after it with Shift, yet the actions
  // receive them in album order, not in the order of the clicks.
  EXPECT_EQ(actionIds(), (QList<qint64>{ids[1], ids[2]}));
  EXPECT_EQ(state->selectedCount(), 2);

  // A press on the head block clears the selection.
  auto* hero = qobject_cast<QQuickItem*>(findByName(page, "albumViewHero"));
  ASSERT_TRUE(hero);
  shift = false;
  // QTest expects window coordinates, so the middle of the block is mapped to the scene first.
  QTest::mouseClick(loader->window(), Qt::LeftButton, {},
                    hero->mapToScene(QPointF(hero->width() / 2, hero->height() / 2)).toPoint());
  waitUntil([&] { return state->selectedCount() == 0; });

  // "Play" takes the whole album, whatever is selected; a row plays from its track.
  state->toggleTrackSelection(ids[1]);
  // One track is still selected at this point. A button that followed the selection would queue
  // ids[1] alone, and the wait for all three ids would fail.
  click(page, "albumPlayButton");
  waitUntil([&] { return queueIds() == ids; });
  EXPECT_EQ(settledCurrentId(), ids[0]);
  // Starting from a row moves the current track to the third one but keeps the whole album in the
  // queue, so the earlier tracks can still be reached.
  state->playFromTrack(ids[2]);
  waitUntil([&] { return settledCurrentId() == ids[2]; });
  EXPECT_EQ(queueIds(), ids);
  // Playing a work replaces the queue with that work's two tracks, and "Encore" drops out.
  state->playWork("Symphony No. 5");
  waitUntil([&] { return queueIds() == QList<qint64>({ids[0], ids[1]}); });
}

TEST_F(AlbumPageTest, CollapsedWorksListOnlyTheirHeadingsOnEveryPage) {
  ASSERT_TRUE(openPage(albumTitled("Symphonies")));
  waitUntil([&] { return state->found(); });
  // A second state stands in for another open page. It is built outside QML, so the test calls
  // componentComplete itself after setting the album, as the QML engine does once a component's
  // initial properties are set.
  AlbumViewState other;
  other.setAlbum(QVariant::fromValue(albumTitled("Later")));
  other.componentComplete();
  waitUntil([&] { return other.found(); });

  state->toggleWorkCollapse();
  // collapseWorks is the setting, while worksCollapsed tells whether it takes effect on this
  // album. With the setting on, "Symphonies" reports true and "Later", which has no work, reports
  // false.
  waitUntil([&] { return state->collapseWorks(); });
  // Collapsing leaves the heading alone: the movements go, and so do the disc heading and
  // "Encore", although that track belongs to no work.
  EXPECT_EQ(rowShapes(), (QStringList{"W:Symphony No. 5"}));
  EXPECT_TRUE(state->worksCollapsed());
  // An album without works lists its tracks as before.
  EXPECT_FALSE(other.worksCollapsed());
  EXPECT_EQ(qobject_cast<QAbstractItemModel*>(other.rows())->rowCount(), 1);
  waitUntil(
      [&] { return await(container->readFuture(appStatePersistenceProvider)).collapseWorks == 1; });

  state->toggleWorkCollapse();
  waitUntil([&] { return !state->collapseWorks(); });
  // All five rows are back: the work heading, two movements, the disc heading and "Encore".
  EXPECT_EQ(rowShapes().size(), 5);
}

TEST_F(AlbumPageTest, AnAlbumThatLeavesTheCatalogueShowsNotFoundAndTheNarrowLayoutItsTitleAbove) {
  ASSERT_TRUE(openPage(albumTitled("Later"), {500, 800}));
  waitUntil([&] { return state->found(); });
  EXPECT_EQ(findByName(page, "albumViewBarTitle")->property("text").toString(), "Later");
  EXPECT_TRUE(findByName(page, "albumViewRows")->property("visible").toBool());

  // "Later" has a single track, so deleting it removes the whole album from the catalogue while
  // its page is still open.
  deleteTracks({albumTitled("Later").tracks.front().id});
  waitUntil([&] { return !state->found(); });
  auto* notFound = qobject_cast<QQuickItem*>(findByName(page, "notFoundScreen"));
  ASSERT_TRUE(notFound);
  EXPECT_TRUE(notFound->isVisible());
}

// The tile as the grid, the home screen and the related albums show it.
TEST_F(AlbumPageTest, TileCoverOpensThePagePlayPlaysFromTheFirstTrackAndAnOpenMenuKeepsTheOverlay) {
  // The tile sits inside the StackView's initial item, so the depth is 1 before anything is opened
  // and 2 once the album page has been pushed.
  const Album album = albumTitled("Symphonies");
  QObject* stack = load(
      "import QtQuick.Controls\nStackView { id: s; property alias tile: t\n"
      "  initialItem: Item { AlbumTile { id: t; width: 200; height: 266 } } }",
      {600, 600});
  ASSERT_TRUE(stack);
  auto* tile = qvariant_cast<QObject*>(stack->property("tile"));
  ASSERT_TRUE(tile);
  tile->setProperty("album", QVariant::fromValue(album));
  drainEvents();
  auto* cover = qobject_cast<QQuickItem*>(findByName(tile, "albumTileCover"));
  ASSERT_TRUE(cover);
  const QPoint middle = cover->mapToScene(QPointF(100, 100)).toPoint();
  // The tile is 200 wide in a window of 600, so x = 400 lies well off the tile but still inside
  // the window, and the move is delivered as an ordinary pointer move.
  const QPoint outside = cover->mapToScene(QPointF(400, 100)).toPoint();

  // The overlay shows while the pointer is over the cover, and stays while its menu is open.
  QTest::mouseMove(loader->window(), middle);
  // Waits for full opacity, so that buttons are not clicked while the overlay is still fading in.
  const auto overlayOpaque = [&] {
    return findByName(tile, "albumTileOverlay")->property("opacity").toDouble() == 1.0;
  };
  waitUntil(overlayOpaque);
  click(tile, "albumTileMenu");
  waitUntil([&] { return findByName(tile, "albumTileMenu")->property("menuOpen").toBool(); });
  QTest::mouseMove(loader->window(), outside);
  // That something stays cannot be waited for, so events are processed first to give a wrongly
  // closing overlay the chance to go.
  drainEvents(5);
  EXPECT_TRUE(tile->property("overlayShown").toBool());
  // With the pointer already outside, the open menu is the one thing holding the overlay, so
  // closing it must let the overlay go.
  QTest::keyClick(loader->window(), Qt::Key_Escape);
  waitUntil([&] { return !tile->property("overlayShown").toBool(); });

  // Play: the whole album from its first track, whatever played before.
  play();
  // The overlay has just gone, so the pointer has to bring it back before the play button on it
  // can be clicked.
  QTest::mouseMove(loader->window(), middle);
  waitUntil(overlayOpaque);
  click(tile, "albumTilePlay");
  waitUntil([&] { return queueIds() == album.trackIds(); });
  EXPECT_EQ(settledCurrentId(), album.trackIds().front());

  // A click elsewhere on the cover opens the album page.
  QTest::mouseClick(loader->window(), Qt::LeftButton, {},
                    cover->mapToScene(QPointF(60, 150)).toPoint());
  waitUntil([&] { return stack->property("depth").toInt() == 2; });
  // This local hides the fixture's page member, which stays null here because openPage was not
  // used.
  auto* page = qvariant_cast<QObject*>(stack->property("currentItem"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->objectName(), "albumView");
}

// A grid hands its tiles new albums as it scrolls: the overlay the pointer left behind on a
// cover goes with the album it was made for, while one still under the pointer or with its menu
// open stays.
TEST_F(AlbumPageTest, TileGivenAnotherAlbumKeepsItsOverlayOnlyWhileHoveredOrItsMenuIsOpen) {
  const Album first = albumTitled("Symphonies");
  const Album second = albumTitled("Later");
  QObject* stack = load(
      "import QtQuick.Controls\nStackView { id: s; property alias tile: t\n"
      "  initialItem: Item { AlbumTile { id: t; width: 200; height: 266 } } }",
      {600, 600});
  ASSERT_TRUE(stack);
  auto* tile = qvariant_cast<QObject*>(stack->property("tile"));
  ASSERT_TRUE(tile);
  tile->setProperty("album", QVariant::fromValue(first));
  drainEvents();
  auto* cover = qobject_cast<QQuickItem*>(findByName(tile, "albumTileCover"));
  ASSERT_TRUE(cover);
  const QPoint middle = cover->mapToScene(QPointF(100, 100)).toPoint();
  const QPoint outside = cover->mapToScene(QPointF(400, 100)).toPoint();
  // The overlay the tile holds now (one it let go of may still wait for its deletion).
  const auto overlay = [&] {
    // Reads the loader's current item instead of searching by name, since a search could still
    // find an overlay that is waiting to be deleted. The result is null when the loader holds
    // nothing.
    return qvariant_cast<QObject*>(findByName(tile, "albumTileOverlayLoader")->property("item"));
  };

  // Says what still holds the overlay at the moment the tile gets its new album.
  enum class Leave { pointerOver, menuOpen, nothing };
  const struct {
    const char* name;
    Leave leave;
    bool kept;
  } cases[] = {
      {"pointer still over the cover", Leave::pointerOver, true},
      {"menu open, pointer gone", Leave::menuOpen, true},
      {"pointer gone, menu closed", Leave::nothing, false},
  };
  // Flipped before each assignment, so the tile receives a different album every time: "Later",
  // then "Symphonies", then "Later". Setting the same album again would test nothing.
  bool onFirst = true;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    QTest::mouseMove(loader->window(), middle);
    waitUntil([&] { return overlay() && overlay()->property("opacity").toDouble() == 1.0; });
    if (tc.leave == Leave::menuOpen) {
      click(tile, "albumTileMenu");
      waitUntil([&] { return findByName(tile, "albumTileMenu")->property("menuOpen").toBool(); });
    }
    // The pointer leaves after the menu has opened, because the menu button lies on the overlay
    // and the overlay needs the pointer to appear.
    if (tc.leave != Leave::pointerOver) QTest::mouseMove(loader->window(), outside);
    drainEvents(5);

    onFirst = !onFirst;
    tile->setProperty("album", QVariant::fromValue(onFirst ? first : second));
    if (tc.kept) {
      drainEvents(5);
      EXPECT_TRUE(overlay());
    } else {
      // Removal may take some event rounds, so it is waited for, while the kept cases process
      // events first and then check that the overlay is still there.
      waitUntil([&] { return overlay() == nullptr; });
    }
    if (tc.leave == Leave::menuOpen) {
      EXPECT_TRUE(tile->property("overlayShown").toBool());
      // Closes the menu again, so that the next case starts without an overlay held open by this
      // one.
      QTest::keyClick(loader->window(), Qt::Key_Escape);
      waitUntil([&] { return !tile->property("overlayShown").toBool(); });
    }
  }
}
