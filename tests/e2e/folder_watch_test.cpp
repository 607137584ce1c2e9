// The library folder is watched while the program runs: a FLAC copied into it shows in the
// tracks table without a scan being started, new tags written into it by another program show
// as its new title, and once it is deleted its row goes.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <QFile>

#include "tests/e2e/desktop_session.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::e2e {
namespace {

QString titleAt(DesktopSession& s, const QString& path) {
  const auto rows = s.queryCatalogue("SELECT title FROM tracks WHERE path = ?", {path});
  return rows.isEmpty() ? QString() : rows.front().value(0).toString();
}

TEST_F(DesktopTest, FilesAddedRetaggedAndDeletedInTheFolderReachTheTracksTable) {
  session().seedLibrary({"bare.flac"});
  // The start-up scan would find a file copied before it ran; the watchers are in place before
  // it starts, so a file copied after it ended is the watchers' alone.
  session().setProgramEnvironment("QT_LOGGING_RULES", "sorvella.watch.debug=true");
  session().startOnSection("tracks");
  ASSERT_TRUE(session().waitForOutput("start-up scan done"));
  session().waitForControlContaining("01 bare");

  const QString added = session().libraryDir() + "/added.flac";
  ASSERT_TRUE(QFile::copy(test::fixturePath("audio/tagged.flac"), added));
  session().waitForControlContaining("Tagged Title");
  EXPECT_EQ(titleAt(session(), added), "Tagged Title");
  session().screenshot("added");

  {
    TagLib::FileRef file(QFile::encodeName(added).constData());
    ASSERT_FALSE(file.isNull());
    file.tag()->setTitle(TagLib::String("Retitled Elsewhere", TagLib::String::UTF8));
    ASSERT_TRUE(file.save());
  }
  session().waitForControlContaining("Retitled Elsewhere");
  session().waitForControlContainingGone("Tagged Title");
  EXPECT_EQ(titleAt(session(), added), "Retitled Elsewhere");
  session().screenshot("retitled");

  ASSERT_TRUE(QFile::remove(added));
  EXPECT_TRUE(DesktopSession::poll([&] {
    return session().queryCatalogue("SELECT id FROM tracks WHERE path = ?", {added}).isEmpty();
  })) << "the deleted file's row stayed";
  session().waitForControlContainingGone("Retitled Elsewhere");
  EXPECT_TRUE(session().controlContainingShows("01 bare"));
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
