// The tracks table's actions on the selection as a user meets them when the selected row goes
// away under them: its file deleted by another program while the row is selected.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <algorithm>

#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// The darkest pixel's brightness (r + g + b) within `where` on the screen.
int darkest(const QImage& screen, const QRect& where) {
  int out = 3 * 255;
  const QRect inside = where.intersected(screen.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = screen.pixelColor(x, y);
      out = std::min(out, c.red() + c.green() + c.blue());
    }
  }
  return out;
}

// Whether the button of that name is drawn as one that takes presses: a disabled button is
// drawn faded, its icon far lighter than that of "Play random", which is always enabled.
std::optional<bool> drawnEnabled(DesktopSession& s, const QString& name) {
  const auto button = s.controls([&](const QString& n) { return n == name; });
  const auto reference = s.controls([](const QString& n) { return n == "Play random"; });
  if (button.isEmpty() || reference.isEmpty()) return std::nullopt;
  const QImage screen = s.settledScreenImage();
  const int shown = darkest(screen, button.front().extents);
  const int full = darkest(screen, reference.front().extents);
  return shown < (full + 3 * 255) / 2;
}

TEST_F(DesktopTest, ActionsOnTheSelectionTurnOffWhenTheSelectedRowIsNoLongerListed) {
  const std::vector<qint64> ids = session().seedLibrary({"bare.flac", "tagged.flac"});
  // The deleted file is the watchers' to notice once the start-up scan is over.
  session().setProgramEnvironment("QT_LOGGING_RULES", "sorvella.watch.debug=true");
  session().startOnSection("tracks");
  ASSERT_TRUE(session().waitForOutput("start-up scan done"));
  const auto row = [&](qint64 id) {
    return session().queryCatalogue("SELECT title, path FROM tracks WHERE id = ?", {id}).value(0);
  };
  const QString kept = row(ids[0]).value(0).toString();
  const QString gone = row(ids[1]).value(0).toString();
  const QString gonePath = row(ids[1]).value(1).toString();
  ASSERT_FALSE(kept.isEmpty());
  ASSERT_FALSE(gone.isEmpty());
  session().waitForControlContaining(gone);
  const QStringList actions = {"Edit tags", "Delete selected tracks"};
  for (const QString& name : actions) {
    session().waitForControl(name);
    EXPECT_EQ(drawnEnabled(session(), name), false)
        << name.toStdString() << " with nothing selected";
  }

  // A click selects the row: the actions take presses.
  session().clickAt(session().waitForControlContaining(gone));
  for (const QString& name : actions) {
    EXPECT_TRUE(DesktopSession::poll([&] { return drawnEnabled(session(), name) == true; }))
        << name.toStdString() << " stays disabled with a row selected";
  }

  // Its file deleted elsewhere: the row goes, the selection still names it, and the actions
  // would act on nothing, so they are off. "Deselect all" still clears that selection.
  ASSERT_TRUE(QFile::remove(gonePath));
  session().waitForControlContainingGone(gone);
  for (const QString& name : actions) {
    EXPECT_TRUE(DesktopSession::poll([&] { return drawnEnabled(session(), name) == false; }))
        << name.toStdString() << " stays enabled for a selection of no listed row";
  }
  EXPECT_EQ(drawnEnabled(session(), "Deselect all"), true);
  session().screenshot("selection-gone");

  // A listed row selected again turns them back on.
  session().clickAt(session().waitForControlContaining(kept));
  for (const QString& name : actions) {
    EXPECT_TRUE(DesktopSession::poll([&] { return drawnEnabled(session(), name) == true; }))
        << name.toStdString();
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
