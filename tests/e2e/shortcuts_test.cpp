// The menu bar's key equivalents, typed on a real keyboard (XTEST key events to the focused
// window): sections change, Back closes the full-window page, Ctrl+Q quits.
#include <gtest/gtest.h>
#include <QImage>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ShortcutsChangeSectionGoBackAndQuit) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "bare.flac"});
  session().seedQueue(ids, ids.front(), 0);
  session().start();
  session().waitForWindow();

  // Ctrl+1 … Ctrl+9 select the sections of the Go menu, whatever has the focus.
  QString previous = session().storedSetting("last_active_root_section").toString();
  for (const char* keys : {"ctrl+3", "ctrl+2", "ctrl+4"}) {
    SCOPED_TRACE(keys);
    session().key(keys);
    QString now;
    EXPECT_TRUE(DesktopSession::poll([&] {
      now = session().storedSetting("last_active_root_section").toString();
      return !now.isEmpty() && now != previous;
    })) << "the section stayed "
        << previous.toStdString();
    previous = now;
  }

  // Ctrl+\\ collapses the rail, and expands it again.
  const qint64 collapsed = session().storedSetting("collapse_sidebar").toLongLong();
  for (const qint64 expected : {1 - collapsed, collapsed}) {
    session().key("ctrl+backslash");
    EXPECT_TRUE(DesktopSession::poll(
        [&] { return session().storedSetting("collapse_sidebar").toLongLong() == expected; }));
  }

  // A tap on the player bar's cover opens the now-playing view over everything; Ctrl+[ closes it.
  const QRect window = session().windowGeometry();
  const QImage root = session().settledScreenImage();
  session().click(232, window.height() - 64);
  QImage opened;
  ASSERT_TRUE(DesktopSession::poll([&] {
    opened = session().screenImage();
    return DesktopSession::difference(root, opened) > 0.2;
  })) << "no full-window page opened";
  session().screenshot("now-playing");
  session().key("ctrl+bracketleft");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return DesktopSession::difference(root, session().settledScreenImage()) < 0.05;
  })) << "the page stayed open";
  session().screenshot("back");

  session().key("ctrl+q");
  const auto code = session().waitForExit();
  ASSERT_TRUE(code.has_value()) << "Ctrl+Q did not quit";
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace sorvella::e2e
