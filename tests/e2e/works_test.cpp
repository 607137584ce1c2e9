// The works list as a user meets it: the works of the scanned files; one
// typed letter still lists them all, a second narrows them by title; a row opens the albums of
// that work only; "Play Random Work" makes the queue one performance, which reaches the sound
// server.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <QFile>

#include "db/tables/play_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// tagged.flac is "Tagged Album", holding "Tagged Work" by "Tagged Composer".
constexpr const char* kWork = "Tagged Work";
constexpr const char* kAlbum = "Tagged Album";
constexpr const char* kSecondWork = "Second Work";
constexpr const char* kSecondAlbum = "Second Album";

void retag(const QString& path, const char* work, const char* album) {
  TagLib::FileRef file(QFile::encodeName(path).constData());
  ASSERT_FALSE(file.isNull());
  TagLib::PropertyMap properties = file.file()->properties();
  properties.replace("WORK", TagLib::String(work, TagLib::String::UTF8));
  properties.replace("ALBUM", TagLib::String(album, TagLib::String::UTF8));
  file.file()->setProperties(properties);
  ASSERT_TRUE(file.save());
}

TEST_F(DesktopTest, WorksListFiltersByTitleOpensTheWorksAlbumsAndPlaysARandomWork) {
  const QStringList files = session().copyIntoLibrary({"tagged.flac", "tagged.flac"});
  retag(files[1], kSecondWork, kSecondAlbum);
  session().seedLibraryLocation();
  session().startOnSection("works");
  // The start-up scan reads both files.
  session().waitForControl(kWork);
  session().waitForControl(kSecondWork);
  session().screenshot("listed");

  // "s" lists both; "se" only the work whose title holds it (no composer is searched).
  session().clickControl("Search", 1, "text");
  session().type("s");
  session().waitForControl(kSecondWork);
  EXPECT_TRUE(session().controlShows(kWork)) << "one letter narrowed the list";
  session().type("e");
  session().waitForControlGone(kWork);
  EXPECT_TRUE(session().controlShows(kSecondWork));
  session().screenshot("filtered");
  session().key("ctrl+a");
  session().key("BackSpace");
  session().waitForControl(kWork);

  session().clickControl(kWork);
  session().waitForControl("Back");
  session().waitForControl(kAlbum);
  EXPECT_FALSE(session().controlShows(kSecondAlbum)) << "the work's grid holds the other work";
  session().screenshot("grid");
  session().clickControl("Back");
  session().waitForControlGone("Back");

  const auto recording = session().recordSink();
  session().clickControl("Play Random Work");
  QList<qint64> queue;
  EXPECT_TRUE(DesktopSession::poll([&] {
    const auto rows =
        session().queryCatalogue("SELECT queue_track_ids FROM play_state_persistence");
    if (rows.isEmpty() || rows.front().value(0).isNull()) return false;
    queue = decodeQueueTrackIds(rows.front().value(0).toString());
    return !queue.isEmpty();
  })) << "no queue was stored";
  // Each work has one performance of one track.
  EXPECT_EQ(queue.size(), 1);
  EXPECT_TRUE(recording->heard()) << session().sinkInputs().toStdString();
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
