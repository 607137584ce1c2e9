// The tracks table's search as a user types it: a key at a time, the rows narrow with each key
// (the search grows), widen again as keys are taken back, and show every track once the field
// is empty; a new word finds its own rows. A catalogue large enough to be read in parts on
// several connections at once starts with all of its rows, whether its ids have gaps or not: the
// search finds the rows of the first part, of the middle and of the last.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, TheTracksTableNarrowsAndWidensItsRowsAsTheSearchIsTyped) {
  // Titles "01 bare.flac" ... as seeded: file names without their extension.
  session().seedLibrary({"bare.flac", "tagged.flac", "bare.flac", "tagged.flac"});
  session().startOnSection("tracks");
  const QStringList bare = {"01 bare", "03 bare"};
  const QStringList tagged = {"02 tagged", "04 tagged"};
  for (const QString& title : bare + tagged) session().waitForControlContaining(title);

  session().clickAt(session().waitForControl("Search...", kLongWait, "text"));
  // "t", then "ta", "tag", "tagg": each key narrows what the one before found.
  session().type("t");
  session().waitForControlContaining("02 tagged");
  session().type("agg");
  for (const QString& title : bare) session().waitForControlContainingGone(title);
  for (const QString& title : tagged) session().waitForControlContaining(title);

  // Taken back key by key to the empty search: every row again.
  for (int i = 0; i < 4; ++i) session().key("BackSpace");
  for (const QString& title : bare + tagged) session().waitForControlContaining(title);

  // A word of the other rows, then one that lies in both titles' number only.
  session().type("bare");
  for (const QString& title : tagged) session().waitForControlContainingGone(title);
  for (const QString& title : bare) session().waitForControlContaining(title);
  session().key("ctrl+a");
  session().key("BackSpace");
  session().type("04");
  session().waitForControlContaining("04 tagged");
  for (const QString title : {"01 bare", "02 tagged", "03 bare"})
    session().waitForControlContainingGone(title);
  session().screenshot("tracks-table-search");
  EXPECT_EQ(session().quit(), 0);
}

// Ids one after another, which place each part's rows by their ids alone, or ids with gaps left
// by removed tracks, which have each part counted before it is read.
struct LargeCatalogue {
  const char* name;
  int removeEvery;  // every so many ids one removed (none: 0), the first and the last kept
};

class LargeCatalogueTest : public DesktopTest,
                           public ::testing::WithParamInterface<LargeCatalogue> {};

TEST_P(LargeCatalogueTest, StartsWithTheRowsOfEveryPartOfItsRead) {
  constexpr int kTracks = 48000;
  // The library folder is there but empty: its tracks count as on an unplugged disk, so the
  // start-up scan keeps them.
  ASSERT_TRUE(QDir().mkpath(session().libraryDir()));
  session().seedLibraryLocation();
  const QString folder = session().libraryDir() + QStringLiteral("/Album %1/");
  session().writeCatalogue([&](platform::Connection& c) {
    for (int i = 0; i < kTracks; ++i) {
      const QString title = i == 0             ? QStringLiteral("Opening of the whole catalogue")
                            : i == kTracks - 1 ? QStringLiteral("Closing of the whole catalogue")
                                               : QStringLiteral("Track %1").arg(i);
      c.execute(
          QStringLiteral("INSERT INTO tracks (album, artist, title, format, last_modified, "
                         "location, path) VALUES (?, ?, ?, 'flac', 1700000000, 1, ?)"),
          {platform::SqlValue(QStringLiteral("Album %1").arg(i / 12)),
           platform::SqlValue(QStringLiteral("Artist %1").arg(i / 120)), platform::SqlValue(title),
           platform::SqlValue(folder.arg(i / 12) + QStringLiteral("%1.flac").arg(i))});
    }
    if (GetParam().removeEvery > 0) {
      c.execute(QStringLiteral("DELETE FROM tracks WHERE id % ? = 3 AND title LIKE 'Track %'"),
                {platform::SqlValue(qint64(GetParam().removeEvery))});
    }
  });
  session().startOnSection("tracks");
  session().clickAt(session().waitForControl("Search...", kLongWait, "text"));
  session().type("whole catalogue");
  session().waitForControlContaining("Opening of the whole catalogue");
  session().waitForControlContaining("Closing of the whole catalogue");
  session().screenshot(QStringLiteral("large-catalogue-search-%1").arg(GetParam().name));
  // A track of the middle that is left, and one that was removed.
  session().key("ctrl+a");
  session().type("Track 24001");
  session().waitForControlContaining("Track 24001");
  if (GetParam().removeEvery > 0) {
    // Id 23999, one of those removed.
    session().key("ctrl+a");
    session().type("Track 23998");
    session().waitForControlContainingGone("Track 24001");
    EXPECT_FALSE(session().controlContainingShows("Track 23998"));
  }
  EXPECT_EQ(session().quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Startup, LargeCatalogueTest,
                         ::testing::Values(LargeCatalogue{"IdsWithoutGaps", 0},
                                           LargeCatalogue{"IdsWithGaps", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvella::e2e
