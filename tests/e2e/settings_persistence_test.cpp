// The settings row on a real desktop: a change made while another program holds the catalogue's
// write lock reaches the row once the lock is gone, and a window moved just before Ctrl+Q comes
// back where it was moved to.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QThread>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ASettingChangedWhileAnotherProgramHoldsTheLockIsWritten) {
  session().seedLibrary({"tagged.flac"});
  session().startWithWindow(DesktopSession::lightWindow({1024, 768}));
  ASSERT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("collapse_sidebar").toLongLong() == 0; }));

  // Another program (a backup, the sqlite3 shell) takes the write lock for a moment.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(session().cataloguePath().toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  session().key("ctrl+backslash");
  // The lock is the fault under test: it is held across the program's write, then let go.
  QThread::msleep(1500);
  EXPECT_EQ(session().storedSetting("collapse_sidebar").toLongLong(), 0);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_TRUE(DesktopSession::poll(
      [&] { return session().storedSetting("collapse_sidebar").toLongLong() == 1; }, 15s))
      << session().programErrors().toStdString();
  session().screenshot("collapsed");
  EXPECT_FALSE(session().programErrors().contains("database is locked"))
      << session().programErrors().toStdString();
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(DesktopTest, AWindowMovedJustBeforeQuittingComesBackThere) {
  session().seedLibrary({"tagged.flac"});
  auto settings = DesktopSession::lightWindow({800, 600});
  settings.windowX = 40;
  settings.windowY = 30;
  session().startWithWindow(settings);
  const QString window = session().waitForWindow();
  ASSERT_TRUE(
      DesktopSession::poll([&] { return session().storedSetting("window_x").toLongLong() == 40; }));

  // The move and the quit in one go, faster than the window settles after a move.
  const ToolResult r = session().runTool(
      "xdotool",
      {"windowmove", window, "300", "200", "windowfocus", "--sync", window, "key", "ctrl+q"});
  ASSERT_TRUE(r.ok()) << r.err.toStdString();
  const auto code = session().waitForExit();
  ASSERT_TRUE(code.has_value()) << "Ctrl+Q did not quit";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(session().storedSetting("window_x").toLongLong(), 300)
      << session().programErrors().toStdString();
  EXPECT_EQ(session().storedSetting("window_y").toLongLong(), 200);

  session().start();
  QRect shown;
  EXPECT_TRUE(DesktopSession::poll([&] {
    shown = session().windowGeometry();
    return shown.topLeft() == QPoint(300, 200);
  })) << shown.x()
      << "," << shown.y();
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
