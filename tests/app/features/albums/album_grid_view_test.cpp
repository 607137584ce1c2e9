// The album grid, the aggregate lists and the works list offscreen over a real catalogue file.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "features/albums/album_grid_model.h"
#include "features/library/cover_image_provider.h"
#include "platform/channels/services.h"
#include "providers/track_art.h"
#include "tests/app/providers/catalogue_fixture.h"
#include "tests/harness/qml_loader.h"
#include "tests/harness/wait.h"

using namespace sorvella;
using namespace sorvella::test;

namespace {

class AlbumViewsTest : public CatalogueProvidersTest {
 protected:
  void SetUp() override {
    CatalogueProvidersTest::SetUp();
    const auto genre = [](const char* g) {
      return [g](TracksCompanion& c) { c.genre = QString(g); };
    };
    insertTrack("Blue Train", "Coltrane", "One", {}, MediaLocation::external,
                [](TracksCompanion& c) {
                  c.genre = QString("Jazz");
                  c.year = 1958;
                });
    insertTrack("Giant Steps", "Coltrane", "Two", {}, MediaLocation::external,
                [](TracksCompanion& c) {
                  c.genre = QString("Jazz");
                  c.year = 1960;
                });
    insertTrack("Untitled", "Nobody", "Three", {}, MediaLocation::external, genre("Rock"));
    catalogue();
    settingsRow();
    // Covers are cached in this test's own folder (the index service is global: each test
    // sets its own, so none opens files in the folder of a test that is gone).
    platform::registerCoverCacheIndexService(platform::desktopCoverCacheIndexService(
        [support = dir.filePath("support")] { return support; }));
    CoverImageCacheManger::resetForTesting();
    platform::ProviderContainer::setRoot(container.get());
    loader = std::make_unique<QmlLoader>();
  }
  void TearDown() override {
    loader.reset();
    CoverImageCacheManger::resetForTesting();
    platform::ProviderContainer::setRoot(nullptr);
    CatalogueProvidersTest::TearDown();
  }

  QAbstractItemModel* rowsOf(QObject* page, const char* listName) {
    auto* list = findByName(page, listName);
    return list ? list->property("model").value<QAbstractItemModel*>() : nullptr;
  }

  std::unique_ptr<QmlLoader> loader;
};

}  // namespace

TEST_F(AlbumViewsTest, AlbumGridGroupsByYearUntilTheFilterHasText) {
  QObject* page = loader->create("import Sorvella\nAlbumGrid {}", {}, {800, 600});
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(rowsOf(page, "albumGridRows"));
  ASSERT_TRUE(grid);
  // The rows follow once the page has its width.
  waitUntil([&] { return grid->albumCount() == 3 && grid->rowCount() > 0; });
  // 1960, 1958, then the album without a year under 0.
  QStringList headers;
  for (int i = 0; i < grid->rowCount(); ++i) {
    const QModelIndex ix = grid->index(i);
    if (grid->data(ix, AlbumGridModel::HeaderRole).toBool())
      headers << grid->data(ix, AlbumGridModel::YearRole).toString();
  }
  EXPECT_EQ(headers, (QStringList{"1960", "1958", "0"}));
  EXPECT_EQ(page->property("title").toString(), "Albums");

  QMetaObject::invokeMethod(grid, "setFilter", Q_ARG(QString, "giant"));
  waitUntil([&] { return grid->albumCount() == 1; });
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_FALSE(grid->data(grid->index(0), AlbumGridModel::HeaderRole).toBool());

  QMetaObject::invokeMethod(grid, "setFilter", Q_ARG(QString, ""));
  waitUntil([&] { return grid->albumCount() == 3; });
  EXPECT_EQ(grid->rowCount(), 6);
}

// A page being placed passes through several widths in one turn; rows made for each would
// each fill the list with tiles. None are made before there is a width, one set after.
TEST_F(AlbumViewsTest, GridRowsWaitForTheWidthAndFollowOnlyItsLastValueInATurn) {
  QObject* object = loader->create("import Sorvella\nAlbumGridModel { groupByYear: false }");
  ASSERT_TRUE(object) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(object);
  ASSERT_TRUE(grid);
  waitUntil([&] { return grid->albumCount() == 3; });
  EXPECT_EQ(grid->rowCount(), 0);

  QSignalSpy resets(grid, &QAbstractItemModel::modelReset);
  for (const auto& [window, view] :
       {std::pair{221.0, 0.0}, {221.0, 189.0}, {1280.0, 189.0}, {1280.0, 1248.0}}) {
    grid->setWindowWidth(window);
    grid->setViewWidth(view);
  }
  EXPECT_EQ(resets.count(), 0);
  drainEvents();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(grid->columns(), 5);
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->data(grid->index(0), AlbumGridModel::AlbumsRole).toList().size(), 3);
}

TEST_F(AlbumViewsTest, ChosenSortIsStoredAndUsedByTheNextGrid) {
  QObject* page = loader->create("import Sorvella\nAlbumGrid {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(rowsOf(page, "albumGridRows"));
  ASSERT_TRUE(grid);
  QMetaObject::invokeMethod(grid, "setSort", Q_ARG(QString, "year"));
  EXPECT_EQ(grid->sortOrder(), "asc");
  QMetaObject::invokeMethod(grid, "setSort", Q_ARG(QString, "album"));
  EXPECT_EQ(grid->sortField(), "album");
  EXPECT_EQ(grid->sortOrder(), "desc");
  EXPECT_FALSE(grid->sortedByYear());
  waitUntil([&] { return settingsRow().lastAlbumSortField == QString("album"); });
  EXPECT_EQ(settingsRow().lastAlbumSortOrder, QString("desc"));

  // A grid without a sort menu, opened from an artist link.
  QmlLoader other;
  QObject* artistPage = other.create(
      "import Sorvella\nAlbumGrid { title: \"Coltrane\"; filter: ({artists: [\"coltrane\"], limit: "
      "5}); showSortButton: "
      "false; "
      "groupByYear: false }");
  ASSERT_TRUE(artistPage) << other.errors().toStdString();
  auto* artistGrid = qobject_cast<AlbumGridModel*>(rowsOf(artistPage, "albumGridRows"));
  ASSERT_TRUE(artistGrid);
  EXPECT_EQ(artistGrid->sortField(), "album");
  waitUntil([&] { return artistGrid->albumCount() == 2; });
  EXPECT_EQ(artistGrid->search().artists, TextSet::of({"coltrane"}));
  EXPECT_EQ(artistGrid->search().limit, 5);
}

TEST_F(AlbumViewsTest, AggregateListRowsAndTheirFilter) {
  QObject* page = loader->create("import Sorvella\nGenresList {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  EXPECT_EQ(page->property("title").toString(), "Genres");
  QAbstractItemModel* rows = rowsOf(page, "aggregateRows");
  ASSERT_TRUE(rows);
  waitUntil([&] { return rows->rowCount() == 2; });
  const auto role = [&](const char* name) { return rows->roleNames().key(name); };
  EXPECT_EQ(rows->data(rows->index(0, 0), role("value")).toString(), "Jazz");
  EXPECT_EQ(rows->data(rows->index(0, 0), role("albumCount")).toInt(), 2);
  QMetaObject::invokeMethod(rows, "setFilter", Q_ARG(QString, "r"));
  waitUntil([&] { return rows->rowCount() == 1; });
  EXPECT_EQ(rows->data(rows->index(0, 0), role("value")).toString(), "Rock");
}

TEST_F(AlbumViewsTest, WorksListShowsItsTextWhenNoTrackHasAWork) {
  QObject* page = loader->create("import Sorvella\nWorksList {}");
  ASSERT_TRUE(page) << loader->errors().toStdString();
  QObject* text = findByName(page, "noWorksText");
  ASSERT_TRUE(text);
  waitUntil([&] { return text->property("visible").toBool(); });
  EXPECT_EQ(text->property("text").toString(),
            "Tag your classical albums with works for works to appear here.");
}

// The tile's cover comes from the picture beside the track, through the providers registered at
// start-up (no other cover element has been created in this engine before the grid).
TEST_F(AlbumViewsTest, AlbumTileShowsTheCoverBesideItsTrack) {
  const QString folder = dir.mkdir("music/Cover Album");
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 40));
  ASSERT_TRUE(picture.save(folder + "/cover.jpg", "JPG"));
  insertTrack("Cover Album", "Painter", "Only", folder + "/only.mp3", MediaLocation::external,
              [](TracksCompanion& c) { c.year = 2001; });
  restart();
  catalogue();
  platform::ProviderContainer::setRoot(container.get());

  QObject* page = loader->create("import Sorvella\nAlbumGrid {}", {}, {800, 600});
  ASSERT_TRUE(page) << loader->errors().toStdString();
  // Delegates hang in the item tree, not below the page as objects.
  QObject* shown = nullptr;
  const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
    if (item->objectName() == "coverImage" && item->property("status").toInt() == 1) shown = item;
    for (QQuickItem* child : item->childItems()) look(child);
  };
  waitUntil([&] {
    look(qobject_cast<QQuickItem*>(page));
    return shown != nullptr;
  });
  ASSERT_TRUE(shown) << "no tile shows a cover";
  const QString file = CoverImageProvider::fileOf(shown->property("source").toUrl().toString());
  QImage cached(file);
  ASSERT_FALSE(cached.isNull()) << file.toStdString();
  EXPECT_NEAR(qRed(cached.pixel(16, 16)), 200, 12);
  EXPECT_NEAR(qGreen(cached.pixel(16, 16)), 30, 12);
}

namespace {

// A click on a row of a list in its section's navigator opens the album grid of that row.
TEST_F(AlbumViewsTest, AClickOnAWorkOrAValueOpensItsAlbumGrid) {
  insertTrack("Symphony 5/1", "Karajan", "Beethoven 5", {}, MediaLocation::external,
              [](TracksCompanion& c) {
                c.work = QString("Symphony No. 5");
                c.composer = QString("Beethoven");
                c.year = 1963;
              });
  container->invalidate(tracksProvider);
  catalogue();
  struct Case {
    const char* page;
    const char* rowName;
    const char* valueProperty;  // the row's value, which the grid takes as its title
    const char* title;
    int albums;
  };
  // The rows without a value ("~ No genres ~") open the albums that have none of the kind.
  for (const Case& tc : {Case{"WorksList", "workRow", "work", "Symphony No. 5", 1},
                         Case{"GenresList", "aggregateRow", "value", "Jazz", 2},
                         Case{"GenresList", "aggregateRow", "value", "", 1},
                         Case{"YearsList", "aggregateRow", "value", "", 1}}) {
    SCOPED_TRACE(tc.page);
    QmlLoader stackLoader;
    QObject* root =
        stackLoader.create(QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Sorvella\n"
                                      "StackView { initialItem: ") +
                               tc.page + " {} }",
                           {}, QSize(1024, 768));
    ASSERT_TRUE(root) << stackLoader.errors().toStdString();
    // The row of that value (the list also has rows of other values, in an order of its own).
    QQuickItem* row = nullptr;
    const std::function<QQuickItem*(QQuickItem*)> rowOf = [&](QQuickItem* item) -> QQuickItem* {
      if (item->objectName() == tc.rowName && item->isVisible() &&
          item->property(tc.valueProperty).toString() == tc.title)
        return item;
      for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = rowOf(child)) return found;
      return nullptr;
    };
    waitUntil([&] { return (row = rowOf(qobject_cast<QQuickItem*>(root))) != nullptr; });
    ASSERT_TRUE(row);
    test::drainEvents();
    QTest::mouseClick(stackLoader.window(), Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    waitUntil([&] { return root->property("depth").toInt() == 2; });
    auto* grid = qvariant_cast<QObject*>(root->property("currentItem"));
    ASSERT_TRUE(grid);
    EXPECT_TRUE(QString(grid->metaObject()->className()).contains("AlbumGrid"));
    EXPECT_EQ(grid->property("title").toString(), tc.title);
    auto* model = qvariant_cast<AlbumGridModel*>(grid->property("gridModel"));
    ASSERT_TRUE(model);
    waitUntil([&] { return model->albumCount() == tc.albums; });
    EXPECT_EQ(model->albumCount(), tc.albums);
  }
}

}  // namespace

// The grid hands each tile its cover as a source ready to show: none while it is looked up,
// then the row is told and gives the cached copy of the picture beside the album's first
// track; an album without a picture keeps none. A cover taken anew (the audio file written
// after its copy was cached, the covers looked up again) reaches the row as a new source.
TEST_F(AlbumViewsTest, GridRowsHandTheirTilesTheCoversOnceLookedUp) {
  const struct {
    const char* album;
    QColor colour;  // invalid: no picture beside the track
  } albums[] = {{"Red Album", QColor(200, 30, 40)},
                {"Green Album", QColor(30, 190, 60)},
                {"Bare Album", QColor()}};
  for (const auto& a : albums) {
    const QString folder = dir.mkdir(QStringLiteral("music/") + a.album);
    if (a.colour.isValid()) {
      QImage picture(32, 32, QImage::Format_RGB32);
      picture.fill(a.colour);
      ASSERT_TRUE(picture.save(folder + "/cover.jpg", "JPG"));
    }
    insertTrack(a.album, "Painter", "Only", folder + "/only.mp3", MediaLocation::external,
                [](TracksCompanion& c) { c.year = 2001; });
  }
  restart();
  catalogue();
  platform::ProviderContainer::setRoot(container.get());

  QObject* page =
      loader->create("import Sorvella\nAlbumGrid { groupByYear: false }", {}, {1800, 600});
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(rowsOf(page, "albumGridRows"));
  ASSERT_TRUE(grid);
  waitUntil([&] { return grid->albumCount() == 6 && grid->rowCount() > 0; });
  ASSERT_EQ(grid->rowCount(), 1) << "all six albums in one row";
  const QModelIndex row = grid->index(0);
  QSignalSpy told(grid, &QAbstractItemModel::dataChanged);
  // The source of each album of the row by title, once every looked-up one has one.
  QMap<QString, QString> sources;
  const auto look = [&] {
    sources.clear();
    const QVariantList shown = grid->data(row, AlbumGridModel::AlbumsRole).toList();
    const QVariantList covers = grid->data(row, AlbumGridModel::CoversRole).toList();
    if (covers.size() != shown.size()) return false;
    for (qsizetype i = 0; i < shown.size(); ++i)
      sources[shown[i].value<Album>().title] = covers[i].toUrl().toString();
    return !sources.value("Red Album").isEmpty() && !sources.value("Green Album").isEmpty();
  };
  waitUntil(look);
  ASSERT_TRUE(look()) << "no covers handed to the row";
  EXPECT_FALSE(told.isEmpty()) << "the row was never told of its covers";
  for (const QList<QVariant>& signal : told)
    EXPECT_TRUE(signal.at(2).value<QList<int>>().contains(AlbumGridModel::CoversRole));
  for (const auto& a : albums) {
    SCOPED_TRACE(a.album);
    const QString source = sources.value(a.album);
    if (!a.colour.isValid()) {
      EXPECT_TRUE(source.isEmpty()) << source.toStdString();
      continue;
    }
    const QImage cached(CoverImageProvider::fileOf(source));
    ASSERT_FALSE(cached.isNull()) << source.toStdString();
    EXPECT_NEAR(qRed(cached.pixel(16, 16)), a.colour.red(), 12);
    EXPECT_NEAR(qGreen(cached.pixel(16, 16)), a.colour.green(), 12);
  }

  // The tile shows what the row hands it.
  QObject* shown = nullptr;
  const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->objectName() == "coverImage" && item->property("status").toInt() == 1 &&
        item->property("source").toString() == sources.value("Green Album"))
      shown = item;
    for (QQuickItem* child : item->childItems()) find(child);
  };
  waitUntil([&] {
    find(qobject_cast<QQuickItem*>(page));
    return shown != nullptr;
  });
  EXPECT_TRUE(shown) << "no tile shows the green cover";

  const QString redFolder = dir.filePath("music/Red Album");
  QImage blue(32, 32, QImage::Format_RGB32);
  blue.fill(QColor(20, 40, 220));
  ASSERT_TRUE(blue.save(redFolder + "/cover.jpg", "JPG"));
  {
    QFile audio(redFolder + "/only.mp3");
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.write("x");
    audio.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  }
  const QString redBefore = sources.value("Red Album");
  container->invalidate(trackArtProvider);
  waitUntil([&] { return look() && sources.value("Red Album") != redBefore; });
  const QString redAfter = sources.value("Red Album");
  ASSERT_NE(redAfter, redBefore) << "the row kept the cover from before";
  const QImage retaken(CoverImageProvider::fileOf(redAfter));
  ASSERT_FALSE(retaken.isNull()) << redAfter.toStdString();
  EXPECT_NEAR(qBlue(retaken.pixel(16, 16)), 220, 12);
  EXPECT_NEAR(qRed(retaken.pixel(16, 16)), 20, 12);
}

// A grid hands its tiles their texts as it makes them in C++; any other tile makes its own in
// script. Both read the same for every kind of title and artists.
TEST_F(AlbumViewsTest, GridTextsReadAsATileMakesThemForItsAlbum) {
  struct Case {
    const char* name;
    QString title;
    QStringList artists;
    QString shownTitle;
    QString shownArtists;
  };
  const QString bom(QChar(0xFEFF));
  for (const Case& tc : {
           Case{"plain", "Blue Train", {"Coltrane"}, "Blue Train", "Coltrane"},
           Case{"blank", "  \t ", {"A", "B"}, "* No Title *", "A, B"},
           Case{"empty, no artists", "", {}, "* No Title *", "* No Artist *"},
           Case{"only a byte-order mark", bom, {"C"}, "* No Title *", "C"},
           Case{"line breaks", "One\r\nTwo\nThree", {"D"}, "One  Two Three", "D"},
           Case{"blanks kept around a title", " Side A ", {"E"}, " Side A ", "E"},
       }) {
    SCOPED_TRACE(tc.name);
    Album album;
    album.title = tc.title;
    album.allArtists = CaseInsensitiveSet::of(tc.artists);
    EXPECT_EQ(albumTileTitle(album), tc.shownTitle);
    EXPECT_EQ(albumTileArtists(album), tc.shownArtists);

    QmlLoader tileLoader;
    QObject* tile = tileLoader.create("import Sorvella\nAlbumTile { width: 180; height: 240 }",
                                      {{"album", QVariant::fromValue(album)}});
    ASSERT_TRUE(tile) << tileLoader.errors().toStdString();
    EXPECT_EQ(tile->property("titleText").toString(), tc.shownTitle);
    EXPECT_EQ(tile->property("artistsText").toString(), tc.shownArtists);
  }
}

// What the grid's tiles show is what their rows hold: each tile in view names its own album,
// and a tile of a short last row shows nothing left over from the row it showed before.
TEST_F(AlbumViewsTest, GridTilesShowTheTextsOfTheirRowsAlbums) {
  QObject* page =
      loader->create("import Sorvella\nAlbumGrid { groupByYear: false }", {}, {800, 600});
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(rowsOf(page, "albumGridRows"));
  ASSERT_TRUE(grid);
  waitUntil([&] { return grid->albumCount() == 3 && grid->rowCount() == 1; });
  const QModelIndex row = grid->index(0);
  const QVariantList albums = row.data(AlbumGridModel::AlbumsRole).toList();
  ASSERT_EQ(albums.size(), 3);
  EXPECT_EQ(row.data(AlbumGridModel::CountRole).toInt(), 3);
  QStringList expected;
  for (const QVariant& v : albums) {
    const Album a = v.value<Album>();
    expected << albumTileTitle(a) + " / " + albumTileArtists(a);
  }
  EXPECT_EQ(row.data(AlbumGridModel::TitlesRole).toStringList().size(), 3);
  EXPECT_EQ(row.data(AlbumGridModel::ArtistsRole).toStringList().size(), 3);

  const auto shownTiles = [&] {
    QStringList shown;
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName() == "albumTile") {
        QObject* title = findByName(item, "albumTileTitle");
        QObject* artists = findByName(item, "albumTileArtists");
        shown << (title ? title->property("text").toString() : "?") + " / " +
                     (artists ? artists->property("text").toString() : "?");
        return;
      }
      for (QQuickItem* child : item->childItems()) look(child);
    };
    look(qobject_cast<QQuickItem*>(page));
    return shown;
  };
  waitUntil([&] { return shownTiles().size() == 3; });
  QStringList shown = shownTiles();
  shown.sort();
  expected.sort();
  EXPECT_EQ(shown, expected);

  // A filter leaves one album: the reused row shows it alone.
  QMetaObject::invokeMethod(grid, "setFilter", Q_ARG(QString, "giant"));
  waitUntil([&] { return grid->albumCount() == 1 && shownTiles().size() == 1; });
  EXPECT_EQ(shownTiles(), QStringList{"Giant Steps / Coltrane"});
}

// The first fast scroll after the grid opens finds rows kept for it: it hands the tiles it
// shows new albums rather than making tiles while it scrolls.
TEST_F(AlbumViewsTest, AFastScrollAfterTheGridOpensMakesNoTiles) {
  for (int i = 0; i < 60; ++i)
    insertTrack(QString("Album %1").arg(i, 2, 10, QChar('0')), "Band", "Only");
  container->invalidate(tracksProvider);
  catalogue();
  QObject* page =
      loader->create("import Sorvella\nAlbumGrid { groupByYear: false }", {}, {800, 600});
  ASSERT_TRUE(page) << loader->errors().toStdString();
  auto* grid = qobject_cast<AlbumGridModel*>(rowsOf(page, "albumGridRows"));
  auto* list = qobject_cast<QQuickItem*>(findByName(page, "albumGridRows"));
  ASSERT_TRUE(grid && list);
  waitUntil([&] { return grid->albumCount() == 63 && grid->rowCount() > 10; });
  const std::function<int(QQuickItem*)> tiles = [&](QQuickItem* item) {
    int n = item->objectName() == "albumTile" ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += tiles(child);
    return n;
  };
  const double page0 = list->height();
  const double cache = list->property("cacheBuffer").toDouble();
  // The spare rows are made soon after the grid shows, then let go: the list is back to its
  // own cache, with more tiles than it holds in view and cache.
  const auto buffer = [&] { return list->property("cacheBuffer").toDouble(); };
  bool grew = false;
  try {
    waitUntil(
        [&] {
          grew = grew || buffer() > cache;
          return grew && buffer() == cache;
        },
        std::chrono::milliseconds(3000));
  } catch (const WaitTimeout&) {
    ADD_FAILURE() << "the list made no spare rows";
  }
  EXPECT_EQ(buffer(), cache);
  const auto showFrame = [&] {
    QSignalSpy swapped(loader->window(), &QQuickWindow::frameSwapped);
    loader->window()->update();
    swapped.wait(2000);
  };
  showFrame();
  const int made = tiles(list);
  for (int frame = 0; frame < 4; ++frame) {
    list->setProperty("contentY", list->property("contentY").toDouble() + page0);
    showFrame();
  }
  EXPECT_EQ(tiles(list), made) << "the scroll made tiles";
}
