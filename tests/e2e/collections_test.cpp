// A collection exported to an M3U file and imported back, as a user does it: the collection
// opened from the collections list, "Export m3u" with a file name typed into the real save
// chooser, then "Import" with that file picked in the real open chooser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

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

}  // namespace
}  // namespace sorvella::e2e
