// Browsing while music plays: each track that starts counts a play, and the list the user has
// scrolled down stays where it is. The album grid, an album page, the artists list and the
// tracks table keep the same row at the same place on screen when the playing track changes; the
// works list keeps it too when a file brings a work of its own; the queue list scrolled to its
// end stays there when a row is swiped away.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class KeptPlaceTest : public DesktopTest {
 protected:
  // `count` tracks of a tone long enough to keep playing, each on an album and by an artist
  // of its own ("Album 07" by "Artist 07"), or all on the album `oneAlbum` by "Long Artist".
  std::vector<qint64> seedTones(int count, const QString& oneAlbum = {}) {
    return seedNumbered(QStringList(count, session().toneFile(30)), oneAlbum);
  }

  // One track per file of `files`, numbered as seedTones numbers them (with three digits from
  // a hundred tracks on, so that the names sort as the numbers do).
  std::vector<qint64> seedNumbered(const QStringList& files, const QString& oneAlbum = {}) {
    const std::vector<qint64> ids = session().seedLibrary(files);
    const int digits = files.size() >= 100 ? 3 : 2;
    session().writeCatalogue([&](platform::Connection& c) {
      for (size_t i = 0; i < ids.size(); ++i) {
        const QString n = QStringLiteral("%1").arg(i + 1, digits, 10, QChar('0'));
        c.execute(
            QStringLiteral("UPDATE tracks SET album = ?, artist = ?, track_number = ?, "
                           "duration = 30 WHERE id = ?"),
            {platform::SqlValue(oneAlbum.isEmpty() ? "Album " + n : oneAlbum),
             platform::SqlValue(oneAlbum.isEmpty() ? "Artist " + n : QStringLiteral("Long Artist")),
             platform::SqlValue(qint64(i + 1)), platform::SqlValue(ids[i])});
      }
    });
    return ids;
  }

  qint64 playCount(qint64 id) {
    const auto rows = session().queryCatalogue("SELECT play_count FROM tracks WHERE id = ?", {id});
    return rows.isEmpty() ? -1 : rows.front().value(0).toLongLong();
  }

  // A control matching `pattern` shown whole inside the list, between the page's top bar and
  // the player bar: the row the user looks at after scrolling.
  AccessibleControl shownRow(const QRegularExpression& pattern) {
    const QRect window = session().windowGeometry();
    std::optional<AccessibleControl> found;
    EXPECT_TRUE(DesktopSession::poll([&] {
      for (const AccessibleControl& c : session().controls(
               [&](const QString& name) { return pattern.match(name).hasMatch(); })) {
        if (c.extents.top() > window.top() + 90 && c.extents.bottom() < window.bottom() - 140) {
          found = c;
          return true;
        }
      }
      return false;
    })) << "no row matching "
        << pattern.pattern().toStdString() << " in view";
    return found.value_or(AccessibleControl{});
  }

  // Starts the queue's current track and waits until its play is counted in the catalogue,
  // then for the screen to settle.
  void countAPlay(qint64 id) {
    const qint64 before = playCount(id);
    session().mprisCall("Play");
    ASSERT_TRUE(DesktopSession::poll([&] { return playCount(id) == before + 1; }))
        << "the play was not counted";
    session().settledScreenImage();
  }

  void keepsItsPlaceOnAPlay(const QString& section, const QString& first, const QString& role,
                            const QRegularExpression& rows);

  AccessibleControl scrolledTracksTable(const QString& first, int notches);

  void expectInPlace(const AccessibleControl& row) {
    const std::optional<QRect> now = session().controlExtents(row.name);
    ASSERT_TRUE(now) << row.name.toStdString() << " is no longer shown";
    EXPECT_EQ(*now, row.extents) << row.name.toStdString() << " moved";
  }
};

// Opens `section` on a library of 80 albums by 80 artists, one of them playing, scrolls the
// list down from `first`, counts a play and checks a row in view stayed where it was.
void KeptPlaceTest::keepsItsPlaceOnAPlay(const QString& section, const QString& first,
                                         const QString& role, const QRegularExpression& rows) {
  const std::vector<qint64> ids = seedTones(80);
  session().seedQueue({ids[40], ids[41]}, ids[40], 0);
  session().startOnSection(section);
  session().waitForMpris();
  const QRect top = session().waitForControl(first, kLongWait, role);
  session().wheelAt(top.center(), 12);
  // The wheel's scrolling comes to rest before the row is looked at.
  session().settledScreenImage();
  const AccessibleControl row = shownRow(rows);
  ASSERT_FALSE(row.name.isEmpty());
  session().screenshot("scrolled");

  countAPlay(ids[40]);
  session().screenshot("after-play");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(KeptPlaceTest, TheAlbumGridKeepsItsPlaceWhenAPlayIsCounted) {
  keepsItsPlaceOnAPlay("albums", "Album 01", "push button", QRegularExpression("^Album \\d\\d$"));
}

TEST_F(KeptPlaceTest, TheArtistsListKeepsItsPlaceWhenAPlayIsCounted) {
  keepsItsPlaceOnAPlay("artists", "Artist 01", {}, QRegularExpression("^Artist \\d\\d$"));
}

TEST_F(KeptPlaceTest, AnAlbumPageKeepsItsPlaceWhenAPlayOfItsTrackIsCounted) {
  const std::vector<qint64> ids = seedTones(40, "Long Album");
  session().seedQueue({ids[30], ids[31]}, ids[30], 0);
  session().startOnSection("albums");
  session().waitForMpris();
  session().clickControl("Long Album", 1, "push button");
  session().waitForControl("Back");
  const QRect top = session().waitForControl("01 tone-30s");
  session().wheelAt(top.center(), 8);
  // The wheel's scrolling comes to rest before the row is looked at.
  session().settledScreenImage();
  const AccessibleControl row = shownRow(QRegularExpression("^\\d\\d tone-30s$"));
  ASSERT_FALSE(row.name.isEmpty());
  session().screenshot("scrolled");

  countAPlay(ids[30]);
  session().screenshot("after-play");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

// The tracks table scrolled down by `notches` from its first row, "Artist 01" (or "Artist
// 001"): a row in view, which reads its cells (the artist, the album, the title, ...).
AccessibleControl KeptPlaceTest::scrolledTracksTable(const QString& first, int notches) {
  const QRect top = session().waitForControlContaining(first);
  session().wheelAt(top.center(), notches);
  // The wheel's scrolling comes to rest before the row is looked at.
  session().settledScreenImage();
  const AccessibleControl row = shownRow(QRegularExpression("^Artist \\d+, Album \\d+, "));
  session().screenshot("scrolled");
  return row;
}

TEST_F(KeptPlaceTest, TheTracksTableKeepsItsPlaceWhenAPlayIsCounted) {
  const std::vector<qint64> ids = seedTones(80);
  session().seedQueue({ids[40], ids[41]}, ids[40], 0);
  session().startOnSection("tracks");
  session().waitForMpris();
  const AccessibleControl row = scrolledTracksTable("Artist 01", 12);
  ASSERT_FALSE(row.name.isEmpty());

  countAPlay(ids[40]);
  session().screenshot("after-play");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

// Files changed on disk while the user looks at rows far down the table: a file listed above
// them deleted, then another one above them retagged so that it sorts below them. Each time the
// rows in view stay the same tracks at the same place.
TEST_F(KeptPlaceTest, TheTracksTableKeepsItsPlaceWhenFilesAboveTheRowsInViewChangeOnDisk) {
  const std::vector<qint64> ids = seedNumbered(QStringList(300, QStringLiteral("bare.flac")));
  // The files are the watchers' to follow once the start-up scan is over.
  session().setProgramEnvironment("QT_LOGGING_RULES", "sorvella.watch.debug=true");
  session().startOnSection("tracks");
  ASSERT_TRUE(session().waitForOutput("start-up scan done"));
  const AccessibleControl row = scrolledTracksTable("Artist 001", 40);
  ASSERT_FALSE(row.name.isEmpty());
  // Well below the tracks changed: those are above the rows in view.
  ASSERT_GT(row.name.mid(7, 3).toInt(), 30) << row.name.toStdString();
  const auto stored = [&](const char* column, qint64 id) {
    return session()
        .queryCatalogue(QStringLiteral("SELECT %1 FROM tracks WHERE id = ?").arg(column), {id})
        .value(0)
        .value(0)
        .toString();
  };
  const auto pathOf = [&](qint64 id) { return stored("path", id); };
  const auto artistOf = [&](const QString& path) {
    return session()
        .queryCatalogue("SELECT artist FROM tracks WHERE path = ?", {path})
        .value(0)
        .value(0)
        .toString();
  };

  const QString deleted = pathOf(ids[4]);
  ASSERT_TRUE(QFile::remove(deleted)) << deleted.toStdString();
  ASSERT_TRUE(DesktopSession::poll([&] { return pathOf(ids[4]).isEmpty(); }))
      << "the deleted file keeps its row";
  session().settledScreenImage();
  session().screenshot("deleted");
  expectInPlace(row);

  // Rewritten beside and renamed over, as a tag editor of another program saves.
  const QString retagged = pathOf(ids[9]);
  const QString staged = session().home() + "/retagged.flac";
  ASSERT_TRUE(QFile::copy(retagged, staged));
  {
    TagLib::FileRef file(QFile::encodeName(staged).constData());
    ASSERT_FALSE(file.isNull());
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("ARTIST", TagLib::String("Artist 999"));
    file.file()->setProperties(properties);
    ASSERT_TRUE(file.save());
  }
  ASSERT_EQ(
      std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(retagged).constData()),
      0);
  ASSERT_TRUE(DesktopSession::poll([&] { return artistOf(retagged) == "Artist 999"; }))
      << "the retagged file was not read again";
  session().settledScreenImage();
  session().screenshot("retagged");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

// A track selected near the top, the table scrolled far down, and the selection's artist edited
// in the tag editor so that it sorts last: back on the table, the rows in view are where they
// were.
TEST_F(KeptPlaceTest, TheTracksTableKeepsItsPlaceWhenATrackAboveTheRowsInViewIsRetagged) {
  const std::vector<qint64> ids = seedNumbered(QStringList(300, QStringLiteral("bare.flac")));
  session().startOnSection("tracks");
  session().clickAt(session().waitForControlContaining("Artist 005, "));
  const AccessibleControl row = scrolledTracksTable("Artist 001", 40);
  ASSERT_FALSE(row.name.isEmpty());
  ASSERT_GT(row.name.mid(7, 3).toInt(), 30) << row.name.toStdString();

  session().clickControl("Edit tags");
  session().waitForControl("Back");
  // The table's header has an "Artist" too.
  session().clickControl("Artist", 1, "text");
  session().key("ctrl+a");
  session().type("Zz edited");
  // The editor writes a few seconds after the last key.
  ASSERT_TRUE(DesktopSession::poll([&] {
    const auto rows = session().queryCatalogue("SELECT artist FROM tracks WHERE id = ?", {ids[4]});
    return !rows.isEmpty() && rows.front().value(0).toString() == "Zz edited";
  })) << "the edit was not written";
  session().clickControl("Back");
  session().waitForControlGone("Back");
  session().settledScreenImage();
  session().screenshot("edited");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(KeptPlaceTest, TheWorksListKeepsItsPlaceWhenAPlayIsCountedAndAWorkArrives) {
  const std::vector<qint64> ids = seedTones(80);
  session().writeCatalogue([&](platform::Connection& c) {
    for (size_t i = 0; i < ids.size(); ++i) {
      c.execute(QStringLiteral("UPDATE tracks SET work = ?, composer = 'Composer' WHERE id = ?"),
                {platform::SqlValue(QStringLiteral("Work %1").arg(i + 1, 2, 10, QChar('0'))),
                 platform::SqlValue(ids[i])});
    }
  });
  session().seedQueue({ids[40], ids[41]}, ids[40], 0);
  session().startOnSection("works");
  session().waitForMpris();
  const QRect top = session().waitForControl("Work 01");
  session().wheelAt(top.center(), 12);
  // The wheel's scrolling comes to rest before the row is looked at.
  session().settledScreenImage();
  const AccessibleControl row = shownRow(QRegularExpression("^Work \\d\\d$"));
  ASSERT_FALSE(row.name.isEmpty());
  session().screenshot("scrolled");

  countAPlay(ids[40]);
  expectInPlace(row);

  // A file copied into the watched folder brings a work that sorts two rows below the one looked
  // at: it shows there, and the rows above it stay.
  const int below = row.name.mid(5).toInt() + 2;
  const QString arrived = QStringLiteral("Work %1 bis").arg(below, 2, 10, QChar('0'));
  const QString staged = session().home() + "/arrived.flac";
  ASSERT_TRUE(QFile::copy(test::fixturePath("audio/tagged.flac"), staged));
  {
    TagLib::FileRef file(QFile::encodeName(staged).constData());
    ASSERT_FALSE(file.isNull());
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace("WORK", TagLib::String(arrived.toStdString(), TagLib::String::UTF8));
    file.file()->setProperties(properties);
    ASSERT_TRUE(file.save());
  }
  ASSERT_TRUE(QDir().rename(staged, session().libraryDir() + "/arrived.flac"));
  session().waitForControl(arrived);
  session().settledScreenImage();
  session().screenshot("arrived");
  expectInPlace(row);
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(KeptPlaceTest, TheQueueScrolledToItsEndStaysThereWhenARowIsSwipedAway) {
  const std::vector<qint64> ids = seedTones(101);
  session().seedQueue(ids, ids[0], 0);
  session().startOnSection("artists");
  session().waitForMpris();

  // The player bar opens the queue page where it holds no control: above the title.
  const QRect bar = session().waitForControl("Now Playing", kLongWait, "push button");
  const QRect titleLink = session().waitForControl("01 tone-30s");
  session().click(titleLink.center().x(), bar.top() + 4);
  session().waitForControl("Clear Queue");
  const QRect queueRow = session().waitForControl("03 tone-30s");
  // To the end of the list.
  session().wheelAt(queueRow.center(), 150);
  session().waitForControl("101 tone-30s");
  session().settledScreenImage();
  const AccessibleControl kept = shownRow(QRegularExpression("^9\\d tone-30s$"));
  ASSERT_FALSE(kept.name.isEmpty());
  session().screenshot("at-the-end");

  // Another row near the end, swiped from its end towards its start.
  const QRect last = session().waitForControl("101 tone-30s");
  session().drag({last.right() - 60, last.center().y()}, {last.left() + 10, last.center().y()});
  session().waitForControlGone("101 tone-30s");
  session().settledScreenImage();
  session().screenshot("swiped");
  const std::optional<QRect> now = session().controlExtents(kept.name);
  ASSERT_TRUE(now) << kept.name.toStdString() << " is no longer shown: the list jumped";
  // The list may close the swiped row's gap from below or above, never go back to its top.
  EXPECT_LE(std::abs(now->top() - kept.extents.top()), last.height() + 2);
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
