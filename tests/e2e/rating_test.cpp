// Stars given to a track in its action menu (a right click on its row of the tracks table) are
// stored, show in the table's rating column, and are still there after a restart; a click on
// the stars the track already has clears them.
#include <gtest/gtest.h>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

QVariant ratingOf(DesktopSession& s, qint64 id) {
  const auto rows = s.queryCatalogue("SELECT rating FROM tracks WHERE id = ?", {id});
  return rows.isEmpty() ? QVariant() : rows.front().value(0);
}

TEST_F(DesktopTest, StarsFromTheTrackMenuSurviveARestartAndClearAgain) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "bare.flac"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  settings.tracksTableState = QStringLiteral(
      R"({"columns":[{"column":"title","width":5000},{"column":"rating","width":1000}],)"
      R"("sort":[{"column":"title","mode":"asc"}]})");
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();

  // The row's name is its cells: the title alone while it has no rating.
  session().clickAt(session().waitForControl("02 bare"), 3);
  session().clickControl("4 stars");
  EXPECT_TRUE(DesktopSession::poll([&] { return ratingOf(session(), ids[1]) == 204; }))
      << "stored " << ratingOf(session(), ids[1]).toString().toStdString();
  session().key("Escape");
  session().waitForControl("02 bare, 4");
  EXPECT_TRUE(ratingOf(session(), ids[0]).isNull()) << "the other track got a rating";
  session().screenshot("rated");
  EXPECT_EQ(session().quit(), 0);

  session().start();
  session().waitForWindow();
  session().waitForControl("02 bare, 4");
  EXPECT_EQ(ratingOf(session(), ids[1]), 204);

  session().clickAt(session().waitForControl("02 bare, 4"), 3);
  session().clickControl("4 stars");
  EXPECT_TRUE(DesktopSession::poll([&] { return ratingOf(session(), ids[1]).isNull(); }));
  session().key("Escape");
  session().waitForControl("02 bare");
  session().screenshot("cleared");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
