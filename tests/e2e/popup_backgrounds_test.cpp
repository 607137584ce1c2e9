// Menus and dialogs cover what lies behind them, whichever scene graph draws the window (the
// end-to-end desktop has no GPU, so the program draws with the software one there): a
// background that is not drawn leaves the screen below showing through between the entries.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// Of the pixels in `area` that hold ink in `before` (text, lines: not the area's most common
// colour), the share that still shows in `after` as it was, or as it was under a modal
// backdrop of black at `dim`.
double inkShowingThrough(const QImage& before, const QImage& after, const QRect& area, double dim,
                         int* inkPixels) {
  const QRect inside = area & before.rect() & after.rect();
  QHash<QRgb, int> counts;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[before.pixel(x, y) | 0xff000000];
  QRgb common = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(common)) common = it.key();
  const auto distance = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
  };
  int ink = 0;
  int shown = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb was = before.pixel(x, y);
      if (distance(was, common) < 60) continue;
      ++ink;
      const QRgb dimmed = qRgb(int(qRed(was) * (1 - dim)), int(qGreen(was) * (1 - dim)),
                               int(qBlue(was) * (1 - dim)));
      if (distance(after.pixel(x, y), dimmed) <= 9) ++shown;
    }
  }
  *inkPixels = ink;
  return ink > 0 ? double(shown) / ink : 0;
}

// Where the entries of the open menu are, all together.
QRect menuEntries(DesktopSession& s) {
  QRect all;
  for (const AccessibleControl& c : s.controls([](const QString&) { return true; }))
    if (c.role == "menu item") all |= c.extents;
  return all;
}

TEST_F(DesktopTest, AContextMenuAndADialogCoverTheWindowBehindThem) {
  QStringList files;
  for (int i = 0; i < 24; ++i) files << QStringLiteral("tagged.flac");
  const std::vector<qint64> ids = session().seedLibrary(files);
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 720});
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().startWithWindow(settings);
  const auto titles = session().queryCatalogue("SELECT title FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_FALSE(titles.isEmpty());
  const QString title = titles.front().value(0).toString();

  // The row menu, opened with a right press on a row: it opens over the rows below it.
  const QRect row = session().waitForControlContaining(title);
  const QImage beforeMenu = session().settledScreenImage();
  session().clickAt(row, 3);
  session().waitForControl("Play next", kLongWait, "menu item");
  const QImage withMenu = session().settledScreenImage();
  session().screenshot("menu");
  const QRect menu = menuEntries(session());
  ASSERT_GT(menu.height(), 100) << "the menu's entries were not found";
  int ink = 0;
  const double menuShows = std::max(inkShowingThrough(beforeMenu, withMenu, menu, 0, &ink),
                                    inkShowingThrough(beforeMenu, withMenu, menu, 0.54, &ink));
  ASSERT_GT(ink, 200) << "the rows under the menu held too little to tell";
  EXPECT_LT(menuShows, 0.2) << "of the rows' text under the menu, " << menuShows * 100
                            << " % shows through it";
  session().key("Escape");
  session().waitForControlGone("Play next");

  // A dialog of the style's own background: the tag editor's "Apply Work?".
  session().clickAt(row);
  session().clickControl("Edit tags");
  session().waitForControl("Guess classical work");
  const QImage beforeDialog = session().settledScreenImage();
  session().clickControl("Guess classical work");
  session().waitForControl("Apply Work?");
  session().waitForControl("OK", kLongWait, "push button");
  const QImage withDialog = session().settledScreenImage();
  session().screenshot("dialog");
  // The dialog is known to the accessibility bus by its title, as is the title's label: the
  // larger of the two is the dialog.
  QRect body;
  for (const AccessibleControl& c :
       session().controls([](const QString& n) { return n == "Apply Work?"; }))
    if (c.extents.width() * c.extents.height() > body.width() * body.height()) body = c.extents;
  ASSERT_GT(body.height(), 100) << "the dialog was not found";
  const double dialogShows =
      std::max(inkShowingThrough(beforeDialog, withDialog, body, 0, &ink),
               inkShowingThrough(beforeDialog, withDialog, body, 0.54, &ink));
  ASSERT_GT(ink, 100) << "the page under the dialog held too little to tell";
  EXPECT_LT(dialogShows, 0.2) << "of the page under the dialog, " << dialogShows * 100
                              << " % shows through it";
  EXPECT_EQ(session().quit(), 0);
}

// The software scene graph draws nothing of the toolkit's ripples clipped to rounded shapes: a
// rail entry (a flat button) and an icon button still show that the pointer is over them.
TEST_F(DesktopTest, ButtonsShowThePointerOverThem) {
  session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 720});
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().startWithWindow(settings);
  const auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  };
  struct Probe {
    const char* name;
    // Where the button's own background shows, clear of its icon and label.
    std::function<QPoint(const QRect&)> spot;
  };
  const Probe probes[] = {
      {"Albums", [](const QRect& r) { return QPoint(r.left() + 5, r.center().y()); }},
      {"Play random", [](const QRect& r) { return QPoint(r.center().x(), r.top() + 4); }},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    const QRect button = session().waitForControl(probe.name);
    const QPoint spot = probe.spot(button);
    const QColor away = session().settledScreenImage().pixelColor(spot);
    session().hoverControl(probe.name);
    const QColor over = session().settledScreenImage().pixelColor(spot);
    EXPECT_GT(distance(away, over), 12)
        << "the button looks the same with the pointer over it: " << over.name().toStdString();
    session().movePointer(QPoint(600, 600));
  }
  session().screenshot("hovered");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
