// Browsing a scanned library as a user does: an album tile's artists link, and each of the
// artists, composers, genres, labels and years lists, chosen on the rail, open the albums of the
// value clicked there, and only those;
// the tracks table sorts by a click on a column header, and flips with a second.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// tagged.flac holds every tag ("Tagged Album" by "Tagged Artist", composed by "Tagged
// Composer", Jazz of 1987 on "Tagged Label"); the other file only a title, artist and album.
constexpr const char* kTagged = "Tagged Album";
constexpr const char* kOther = "Ωμέγα";

struct Aggregate {
  const char* section;  // the rail button
  const char* value;    // the row that opens kTagged's grid
  bool belowTheFold;    // under the rail's logo in a window of 768 pixels: scrolled to first
};

QString storedSort(DesktopSession& s) {
  const auto rows = s.queryCatalogue("SELECT tracks_table_state FROM app_state_persistence");
  if (rows.isEmpty()) return {};
  const QJsonArray sort = QJsonDocument::fromJson(rows.front().value(0).toString().toUtf8())
                              .object()
                              .value("sort")
                              .toArray();
  QStringList keys;
  for (const QJsonValue& key : sort)
    keys << key.toObject().value("column").toString() + " " +
                key.toObject().value("mode").toString();
  return keys.join(", ");
}

// A tile of the "Albums" grid names its album and its artists; the artists link opens the
// albums of those artists, and only those, in a grid of their own.
TEST_F(DesktopTest, AnAlbumTilesArtistsLinkOpensTheAlbumsOfItsArtists) {
  session().copyIntoLibrary({"tagged.flac", "Ünïcödé 東京.flac"});
  session().seedLibraryLocation();
  session().startOnSection("albums");
  session().waitForControl(kTagged, kLongWait, "push button");
  session().waitForControl(kOther, kLongWait, "push button");
  // Its artists are the track's artist and album artist.
  const QRect link =
      session().waitForControl("Tagged Artist, Tagged Album Artist", kLongWait, "link");
  session().screenshot("grid");
  session().clickAt(link);
  session().waitForControl("Back");
  session().waitForControl(kTagged, kLongWait, "push button");
  EXPECT_FALSE(session().controlShows(kOther)) << "the artist's grid holds both albums";
  session().screenshot("artist-grid");
  session().clickControl("Back");
  session().waitForControlGone("Back");
  session().waitForControl(kOther, kLongWait, "push button");
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(DesktopTest, AggregateListsOpenTheirAlbumsAndTheTracksTableSortsByItsHeaders) {
  session().copyIntoLibrary({"tagged.flac", "Ünïcödé 東京.flac"});
  session().seedLibraryLocation();
  session().startOnSection("albums");
  // The start-up scan reads both files.
  session().waitForControl(kTagged);
  session().waitForControl(kOther);

  for (const Aggregate& a :
       {Aggregate{"Artists", "Tagged Artist", false},
        Aggregate{"Composers", "Tagged Composer", false}, Aggregate{"Genres", "Jazz", false},
        Aggregate{"Labels", "Tagged Label", false}, Aggregate{"Years", "1987", true}}) {
    SCOPED_TRACE(a.section);
    if (a.belowTheFold) {
      session().hoverControl("Works", "push button");
      for (int i = 0; i < 5; ++i) session().runTool("xdotool", {"click", "5"});
    }
    session().clickControl(a.section, 1, "push button");
    session().clickControl(a.value);
    session().waitForControl("Back");
    session().waitForControl(kTagged);
    EXPECT_FALSE(session().controlShows(kOther)) << "the grid of " << a.value << " holds both";
    session().screenshot(QString::fromLatin1(a.section).toLower());
    session().clickControl("Back");
    session().waitForControlGone("Back");
  }

  // Sorted by artist, ascending, at first: Latin before Cyrillic.
  session().clickControl("Tracks", 1, "push button");
  const auto above = [&](const QString& upper, const QString& lower) {
    return DesktopSession::poll([&] {
      return session().waitForControlContaining(upper).top() <
             session().waitForControlContaining(lower).top();
    });
  };
  EXPECT_TRUE(above("Tagged Title", "Ünïcödé"));
  struct Click {
    const char* header;
    const char* sort;
    const char* first;
    const char* second;
  };
  for (const Click& c : {Click{"Artist", "artist desc", "Ünïcödé", "Tagged Title"},
                         Click{"Title", "title asc", "Tagged Title", "Ünïcödé"},
                         Click{"Title", "title desc", "Ünïcödé", "Tagged Title"}}) {
    SCOPED_TRACE(std::string(c.header) + " -> " + c.sort);
    session().clickControl(c.header, 1, "column header");
    EXPECT_TRUE(DesktopSession::poll([&] { return storedSort(session()) == c.sort; }))
        << "stored: " << storedSort(session()).toStdString();
    EXPECT_TRUE(above(c.first, c.second));
  }
  session().screenshot("sorted");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
