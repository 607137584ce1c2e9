// A collection exported to an M3U file and imported back, as a user does it: the collection
// opened from the collections list, "Export m3u" with a file name typed into the real save
// chooser, then "Import" with that file picked in the real open chooser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <functional>

#include "db/playlists_store.h"
#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ACollectionExportedToM3uComesBackAsANewCollection) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "tagged_v24.mp3"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("collections");
  session().seedSettings(settings);
  session().writeCatalogue([&](platform::Connection& c) {
    const qint64 id = db::insertPlaylist(c, QStringLiteral("Road trip"));
    db::replacePlaylistTracks(c, id, {ids[1], ids[0]});
  });
  const QString exported = session().home() + "/Documents/Road trip export.m3u";
  session().start();
  session().waitForWindow();

  session().clickControl("Road trip");
  session().clickControl("Export m3u");
  // The save chooser starts with its name field focused (keys typed before it has built its
  // controls are lost); a whole path may be typed there.
  const QString saving = session().waitForWindowOfClass("zenity");
  session().waitForControl("Name:");
  session().keyIn(saving, "ctrl+a");
  session().typeIn(saving, exported);
  session().clickControl("OK");
  QByteArray written;
  ASSERT_TRUE(DesktopSession::poll([&] {
    QFile f(exported);
    if (!f.open(QIODevice::ReadOnly)) return false;
    written = f.readAll();
    return written.contains("tagged.flac") && written.contains("tagged_v24.mp3");
  })) << "no playlist file was written: "
      << written.toStdString();
  // In the collection's order.
  EXPECT_LT(written.indexOf("tagged_v24.mp3"), written.indexOf("tagged.flac"));
  session().screenshot("exported");

  session().clickControl("Back");
  session().clickControl("Import");
  const QString opening = session().waitForWindowOfClass("zenity");
  // Keys typed before the chooser has built its controls are lost; the folder's listing comes
  // last, so the file's row showing means the chooser takes keys.
  session().waitForControl("OK");
  session().waitForControl("Road trip export.m3u");
  // ctrl+L opens the open chooser's location field.
  session().keyIn(opening, "ctrl+l");
  session().typeIn(opening, exported);
  session().clickControl("OK");
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto rows = session().queryCatalogue(
        "SELECT t.track_id FROM playlists p JOIN playlists_tracks t ON t.playlist_id = p.id "
        "WHERE p.title = 'Road trip export' ORDER BY t.sort_order");
    return rows.size() == 2 && rows[0].value(0).toLongLong() == ids[1] &&
           rows[1].value(0).toLongLong() == ids[0];
  })) << "the file did not come back as a collection of its two tracks";
  session().waitForControl("Road trip export");
  session().screenshot("imported");
  EXPECT_EQ(session().quit(), 0);
}

// Files that are no list are refused with a message while the window goes on answering: a FIFO
// that nobody writes to (it used to hold the window until something did) and a file over 50 MB.
TEST_F(DesktopTest, ImportingAFifoOrAHugeFileIsRefusedWithAMessageAndTheWindowAnswers) {
  session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("collections");
  session().seedSettings(settings);
  const QString fifo = session().home() + "/Documents/pipe.m3u";
  const QString huge = session().home() + "/Documents/huge.m3u";
  QDir().mkpath(session().home() + "/Documents");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#EXTM3U\n");
    ASSERT_TRUE(f.resize(60 * 1024 * 1024));  // sparse: costs no disk
  }
  // The open chooser answers with the path the test puts into `answer`.
  const QString answer = session().home() + "/answer";
  session().installProgram("zenity", ("#!/bin/sh\ncat '" + answer + "'\n").toUtf8());
  const auto choose = [&](const QString& path) {
    QFile f(answer);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(path.toUtf8() + "\n");
  };
  session().start();
  session().waitForWindow();

  // The message shows for a few seconds at the foot of the page, and goes to the log as well.
  choose(fifo);
  session().clickControl("Import");
  EXPECT_TRUE(session().waitForOutput(
      ("Cannot import " + fifo + ": it is not a regular file.").toUtf8(), 20s))
      << session().programErrors().toStdString();
  session().screenshot("fifo-refused");
  // The window still answers: a new collection is made and listed.
  session().clickControl("Create New");
  session().waitForControl("Collection 1");

  choose(huge);
  session().clickControl("Import");
  EXPECT_TRUE(session().waitForOutput("it is larger than 50 MB.", 20s))
      << session().programErrors().toStdString();
  session().screenshot("huge-refused");
  EXPECT_EQ(session().queryCatalogue("SELECT id FROM playlists").size(), 1u);
  EXPECT_EQ(session().quit(), 0);
}

// The box around the pixels of `colour` in `image`; empty when there are none.
QRect boxOf(const QImage& image, const std::function<bool(QColor)>& colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (colour(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The collections list with a collection of one album (two tracks) and one of two albums, each
// album with a cover of its own colour; then the delete dialog of the first.
TEST_F(DesktopTest, PreviewGridsRepeatTheAlbumCoversAndTheDeleteDialogHasOneBackground) {
  const std::vector<qint64> ids = session().seedLibrary({"bare.flac", "bare.flac", "bare.flac"});
  const auto fill = [](QColor c) {
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(c);
    return cover;
  };
  const QDir library(session().libraryDir());
  ASSERT_TRUE(fill(QColor(220, 30, 30)).save(library.filePath("cover.jpg"), "JPG"));
  // The third track in a folder of its own, with a blue cover, on another album.
  ASSERT_TRUE(library.mkpath("blue"));
  const auto rows = session().queryCatalogue("SELECT path FROM tracks WHERE id = ?", {ids[2]});
  ASSERT_EQ(rows.size(), 1);
  const QString moved = library.filePath("blue/" + QFileInfo(rows[0][0].toString()).fileName());
  ASSERT_TRUE(QFile::rename(rows[0][0].toString(), moved));
  ASSERT_TRUE(fill(QColor(30, 40, 220)).save(library.filePath("blue/cover.jpg"), "JPG"));
  session().writeCatalogue([&](platform::Connection& c) {
    c.execute("UPDATE tracks SET album = 'Red Album'");
    c.execute("UPDATE tracks SET album = 'Blue Album', path = ? WHERE id = ?",
              {platform::SqlValue(moved), platform::SqlValue(ids[2])});
    db::replacePlaylistTracks(c, db::insertPlaylist(c, QStringLiteral("One album")),
                              {ids[0], ids[1]});
    db::replacePlaylistTracks(c, db::insertPlaylist(c, QStringLiteral("Two albums")),
                              {ids[0], ids[2], ids[1]});
  });
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("collections");
  session().startWithWindow(settings);

  const auto red = [](QColor c) { return c.red() > 170 && c.green() < 90 && c.blue() < 90; };
  const auto blue = [](QColor c) { return c.blue() > 170 && c.red() < 90 && c.green() < 100; };
  struct Case {
    const char* collection;
    QSize red, blue;  // the boxes each colour fills in the collection's image
  };
  for (const Case& c :
       {Case{"One album", {56, 56}, {0, 0}}, Case{"Two albums", {28, 56}, {28, 56}}}) {
    SCOPED_TRACE(c.collection);
    const QRect row = session().waitForControl(c.collection);
    // The image leads the row, before the title: 16 pixels in, 56 wide.
    const QRect lead(row.left(), row.top(), 80, row.height());
    QRect redBox, blueBox;
    const bool filled = DesktopSession::poll([&] {
      const QImage image = session().screenImage().copy(lead);
      redBox = boxOf(image, red);
      blueBox = boxOf(image, blue);
      const auto fits = [](const QRect& box, QSize size) {
        return std::abs(box.width() - size.width()) <= 3 &&
               std::abs(box.height() - size.height()) <= 3;
      };
      return fits(redBox, c.red) && fits(blueBox, c.blue);
    });
    EXPECT_TRUE(filled) << "red " << redBox.width() << "x" << redBox.height() << ", blue "
                        << blueBox.width() << "x" << blueBox.height();
    if (c.blue.width() > 0) {
      EXPECT_LT(redBox.left(), blueBox.left()) << "the first album's cover is not at the left";
    }
  }
  session().screenshot("preview-grids");

  session().clickControl("Edit", 1, "push button");
  session().clickControl("Delete One album", 1, "push button");
  session().waitForControl("Delete Collection?");
  // The dialog and its title label share the name: the label is the lower of the two.
  QRect title;
  for (const AccessibleControl& c :
       session().controls([](const QString& n) { return n == "Delete Collection?"; })) {
    if (title.isEmpty() || c.extents.height() < title.height()) title = c.extents;
  }
  const QRect cancel = session().waitForControl("Cancel", kLongWait, "push button");
  const QImage screen = session().settledScreenImage();
  session().screenshot("delete-dialog");
  // In the margin before the title's first letter, and in the same margin of the body, halfway
  // down to the buttons.
  const QColor strip = screen.pixelColor(title.left() + 2, title.center().y());
  const QColor body = screen.pixelColor(title.left() + 2, (title.bottom() + cancel.top()) / 2);
  EXPECT_EQ(strip.name().toStdString(), body.name().toStdString())
      << "the title strip and the body differ";
  session().clickControl("Cancel", 1, "push button");
  session().waitForControlGone("Delete Collection?");
  EXPECT_EQ(session().queryCatalogue("SELECT id FROM playlists").size(), 2u);
  EXPECT_EQ(session().quit(), 0);
}

// The collection's tracks in their stored order.
QList<qint64> storedOrder(DesktopSession& s, qint64 collection) {
  QList<qint64> out;
  for (const QVariantList& row : s.queryCatalogue(
           "SELECT track_id FROM playlists_tracks WHERE playlist_id = ? ORDER BY sort_order",
           {collection}))
    out << row.value(0).toLongLong();
  return out;
}

// The controls whose names start with `prefix`, top to bottom, as the screen shows them.
QList<AccessibleControl> shownFromTop(DesktopSession& s, const QString& prefix) {
  QList<AccessibleControl> out = s.controls([&](const QString& n) { return n.startsWith(prefix); });
  std::sort(out.begin(), out.end(), [](const AccessibleControl& a, const AccessibleControl& b) {
    return a.extents.y() < b.extents.y();
  });
  return out;
}

class CollectionEditingTest : public DesktopTest {
 protected:
  // A collection of six tracks titled "Track 1" to "Track 6", in that order, on albums
  // "Album 1" to "Album 3" (two tracks each), opened at a 1024 by 768 window.
  void openCollection() {
    ids = session().seedLibrary(
        {"tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac"});
    session().writeCatalogue([&](platform::Connection& c) {
      for (int i = 0; i < int(ids.size()); ++i) {
        c.execute("UPDATE tracks SET title = ?, album = ?, track_number = ? WHERE id = ?",
                  {platform::SqlValue(QStringLiteral("Track %1").arg(i + 1)),
                   platform::SqlValue(QStringLiteral("Album %1").arg(i / 2 + 1)),
                   platform::SqlValue(qint64(i % 2 + 1)), platform::SqlValue(ids[size_t(i)])});
      }
      collection = db::insertPlaylist(c, QStringLiteral("Road trip"));
      db::replacePlaylistTracks(c, collection, ids);
    });
    AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
    settings.lastActiveRootSection = QStringLiteral("collections");
    session().startWithWindow(settings);
    session().clickControl("Road trip");
    session().waitForControl("Track 6");
  }
  QString titleOf(qint64 id) const {
    const auto at = std::find(ids.begin(), ids.end(), id);
    return QStringLiteral("Track %1").arg(at - ids.begin() + 1);
  }
  // The edit rows' titles, top to bottom, each with its handle beside it.
  QStringList editRowsFromTop() {
    QStringList out;
    for (const AccessibleControl& c : shownFromTop(session(), "Move Track ")) out << c.name.mid(5);
    return out;
  }
  // Clicks the page's own button of that name: the rightmost, as the rail's sections share
  // the mode switcher's names ("Albums", "Tracks").
  void clickAppBarButton(const QString& name) {
    QList<AccessibleControl> found;
    ASSERT_TRUE(DesktopSession::poll([&] {
      found = session().controls([&](const QString& n) { return n == name; });
      found.erase(
          std::remove_if(found.begin(), found.end(),
                         [](const AccessibleControl& c) { return c.role != "push button"; }),
          found.end());
      return !found.isEmpty();
    })) << "no "
        << name.toStdString();
    const auto rightmost = std::max_element(
        found.begin(), found.end(), [](const AccessibleControl& a, const AccessibleControl& b) {
          return a.extents.x() < b.extents.x();
        });
    session().clickAt(rightmost->extents);
  }
  QStringList storedTitles() {
    QStringList out;
    for (qint64 id : storedOrder(session(), collection)) out << titleOf(id);
    return out;
  }

  std::vector<qint64> ids;
  qint64 collection = 0;
};

TEST_F(CollectionEditingTest, RemovingDraggingAndSwitchingModesWhileEditingKeepsEveryRow) {
  openCollection();
  session().clickControl("Edit");
  session().waitForControl("Move Track 6");

  // A row removed: the others stay listed, in order.
  session().clickControl("Remove Track 2");
  ASSERT_TRUE(DesktopSession::poll([&] { return storedOrder(session(), collection).size() == 5; }))
      << "the row was not removed";
  QStringList expected = {"Track 1", "Track 3", "Track 4", "Track 5", "Track 6"};
  EXPECT_TRUE(DesktopSession::poll([&] { return editRowsFromTop() == expected; }))
      << editRowsFromTop().join(", ").toStdString();

  // Track 5 dragged by its handle onto the first row goes first.
  const QRect handle = session().waitForControl("Move Track 5");
  const QRect top = session().waitForControl("Move Track 1");
  session().drag(handle.center(), top.center());
  expected = {"Track 5", "Track 1", "Track 3", "Track 4", "Track 6"};
  EXPECT_TRUE(DesktopSession::poll([&] { return storedTitles() == expected; }))
      << "stored: " << storedTitles().join(", ").toStdString();
  EXPECT_TRUE(DesktopSession::poll([&] { return editRowsFromTop() == expected; }))
      << editRowsFromTop().join(", ").toStdString();
  session().screenshot("dragged");

  // Albums while editing shows the albums' editable tiles; back to the tracks, the editable
  // rows again, all of them, in the stored order, each drawn once, twice over.
  for (int round = 0; round < 2; ++round) {
    clickAppBarButton("Albums");
    session().waitForControl("Move Album 3");
    EXPECT_TRUE(session().controlShows("Move Album 1"));
    clickAppBarButton("Tracks");
    EXPECT_TRUE(DesktopSession::poll([&] { return editRowsFromTop() == expected; }))
        << "round " << round << ": " << editRowsFromTop().join(", ").toStdString();
  }
  const QList<AccessibleControl> rows = shownFromTop(session(), "Move Track ");
  for (qsizetype i = 1; i < rows.size(); ++i) {
    EXPECT_GT(rows[i].extents.top(), rows[i - 1].extents.bottom()) << rows[i].name.toStdString();
  }

  // Finished, the list shows the same as the page opened afresh: nothing left over it.
  session().clickControl("Finish Editing");
  session().waitForControlGone("Move Track 1");
  const QRect window = session().windowGeometry();
  session().movePointer({window.right() - 4, window.top() + 4});
  const QImage finished = session().settledScreenImage();
  session().screenshot("finished");
  session().clickControl("Back");
  session().clickControl("Road trip");
  session().waitForControl("Track 6");
  session().movePointer({window.right() - 4, window.top() + 4});
  const QImage reopened = session().settledScreenImage();
  EXPECT_LT(DesktopSession::difference(finished, reopened), 0.001)
      << "the list after editing differs from the same list opened afresh";
  session().screenshot("reopened");
  EXPECT_EQ(session().quit(), 0);
}

// A session whose screen holds a 1400-pixel window.
class WideCollectionTest : public CollectionEditingTest {
 protected:
  QSize screenSize() const override { return {1600, 1000}; }
};

TEST_F(WideCollectionTest, TheAlbumGridFillsItsRowsAndFollowsTheGridSize) {
  ids = session().seedLibrary({"tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac",
                               "tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac",
                               "tagged.flac", "tagged.flac"});
  session().writeCatalogue([&](platform::Connection& c) {
    for (int i = 0; i < int(ids.size()); ++i) {
      c.execute("UPDATE tracks SET album = ? WHERE id = ?",
                {platform::SqlValue(QStringLiteral("Album %1").arg(i + 1)),
                 platform::SqlValue(ids[size_t(i)])});
    }
    collection = db::insertPlaylist(c, QStringLiteral("Road trip"));
    db::replacePlaylistTracks(c, collection, ids);
    db::togglePlaylistMode(c, collection);
  });
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1400, 900});
  settings.lastActiveRootSection = QStringLiteral("collections");
  const QRect window = session().startWithWindow(settings);
  session().clickControl("Road trip");
  session().waitForControl("Play Random Album");

  // The first row of tiles: how many, how wide, and the room left after the last.
  struct Row {
    int tiles = 0;
    int width = 0;
    int roomAfter = 0;
  };
  const auto firstRow = [&] {
    QList<AccessibleControl> tiles =
        session().controls([](const QString& n) { return n.startsWith("Album "); });
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                               [](const AccessibleControl& c) { return c.role != "push button"; }),
                tiles.end());
    Row row;
    if (tiles.isEmpty()) return row;
    int top = tiles.front().extents.top();
    for (const AccessibleControl& t : tiles) top = std::min(top, t.extents.top());
    int right = 0;
    for (const AccessibleControl& t : tiles) {
      if (std::abs(t.extents.top() - top) > 4) continue;
      ++row.tiles;
      row.width = t.extents.width();
      right = std::max(right, t.extents.right());
    }
    row.roomAfter = window.right() - right;
    return row;
  };
  session().waitForControl("Album 10", kLongWait, "push button");
  const Row before = firstRow();
  session().screenshot("grid-1400");
  ASSERT_GT(before.tiles, 1);
  // Only the page's own padding is left after the last tile, never room for another.
  EXPECT_LT(before.roomAfter, before.width / 2)
      << before.tiles << " tiles of " << before.width << " leave " << before.roomAfter;

  // The smallest grid size chosen in the settings: the open grid lays its tiles out anew.
  session().key("ctrl+comma");
  const QRect slider = session().waitForControl("Grid Size", kLongWait, "slider");
  // The handle sits at the stored size's place; dragged to the start, it chooses 0.
  session().drag(slider.center(), QPoint(slider.left() - 20, slider.center().y()));
  session().screenshot("settings");
  EXPECT_TRUE(DesktopSession::poll([&] { return session().storedSetting("album_grid_size") == 0; }))
      << "the grid size was not stored";
  session().clickControl("Collections", 1, "push button");
  session().waitForControl("Play Random Album");
  EXPECT_TRUE(DesktopSession::poll([&] { return firstRow().tiles > before.tiles; }))
      << "the grid kept " << firstRow().tiles << " tiles in a row";
  const Row after = firstRow();
  EXPECT_LT(after.width, before.width);
  EXPECT_LT(after.roomAfter, after.width / 2)
      << after.tiles << " tiles of " << after.width << " leave " << after.roomAfter;
  session().screenshot("grid-smallest");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
