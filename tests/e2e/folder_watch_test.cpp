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

// The start's marks, in the order the program printed them (SORVELLA_STARTUP_TIMELINE=1).
QStringList timelineOf(const QByteArray& errors) {
  QStringList marks;
  for (const QByteArray& line : errors.split('\n')) {
    const qsizetype ms = line.indexOf(" ms ");
    if (!line.startsWith("sorvella timeline:") || ms < 0) continue;
    const qsizetype boot = line.lastIndexOf(" (boot ");
    marks << QString::fromUtf8(line.mid(ms + 4, boot - ms - 4));
  }
  return marks;
}

// Nothing waits that need not: the window shows before the catalogue is loaded, and the
// once-per-start scan (here with a changed file to read) waits until the first screen, the
// tracks table with its rows, is on screen, then reads the file.
TEST_F(DesktopTest, TheStartUpScanWaitsForTheFirstScreenAndTheWindowForNoCatalogue) {
  const auto ids = session().seedLibrary({"bare.flac", "tagged.flac"});
  ASSERT_EQ(ids.size(), 2u);
  session().touchForRescan(session().libraryDir() + "/02 tagged.flac");
  session().setProgramEnvironment("SORVELLA_STARTUP_TIMELINE", "1");
  session().startOnSection("tracks");
  ASSERT_TRUE(session().waitForOutput("start-up scan done"));
  const QStringList marks = timelineOf(session().programErrors());
  const auto at = [&](const char* mark) {
    const qsizetype i = marks.indexOf(QString::fromLatin1(mark));
    EXPECT_GE(i, 0) << mark << " was not marked: " << marks.join(", ").toStdString();
    return i;
  };
  EXPECT_LT(at("window shown"), at("catalogue loaded"));
  EXPECT_LT(at("catalogue loaded"), at("root view made"));
  EXPECT_LT(at("root view on screen"), at("start-up scan started"));
  EXPECT_LT(at("first rows on screen"), at("start-up scan started"));
  EXPECT_LT(at("start-up scan started"), at("start-up scan done"));
  // The scan still did its work: the touched file's row holds its own tags now.
  session().waitForControlContaining("Tagged Title");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
