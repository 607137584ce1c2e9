// A library folder that goes away while the program runs is reported on the library screen
// (and in the log); once it is back it is watched again, and a file copied into it gets a row.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ALibraryFolderThatWentAwayIsReportedAndWatchedAgainWhenItIsBack) {
  session().seedLibrary({"bare.flac"});
  session().setProgramEnvironment("QT_LOGGING_RULES", "sorvella.watch.debug=true");
  session().startOnSection("library");
  ASSERT_TRUE(session().waitForOutput("start-up scan done"));
  const QString music = session().libraryDir();
  const QString report = music + " is not watched for changes: the folder went away";
  EXPECT_FALSE(session().controlContainingShows(report));

  const QString away = session().home() + "/Music (unplugged)";
  ASSERT_TRUE(QDir().rename(music, away));
  session().waitForControlContaining(report);
  EXPECT_TRUE(session().waitForOutput(report.toUtf8())) << "the log does not tell";
  session().screenshot("reported");

  ASSERT_TRUE(QDir().rename(away, music));
  session().waitForControlContainingGone(report);
  ASSERT_TRUE(session().waitForOutput("watching " + music.toUtf8() + " again"));
  session().screenshot("back");

  const QString added = music + "/added.flac";
  ASSERT_TRUE(QFile::copy(test::fixturePath("audio/tagged.flac"), added));
  EXPECT_TRUE(DesktopSession::poll([&] {
    return !session().queryCatalogue("SELECT id FROM tracks WHERE path = ?", {added}).isEmpty();
  })) << "the file copied in after the folder came back has no row";
  session().clickControl("Tracks", 1, "push button");
  session().waitForControlContaining("Tagged Title");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
