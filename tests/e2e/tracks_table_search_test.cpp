// The tracks table's search as a user types it: a key at a time, the rows narrow with each key
// (the search grows), widen again as keys are taken back, and show every track once the field
// is empty; a new word finds its own rows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sorvella::e2e
