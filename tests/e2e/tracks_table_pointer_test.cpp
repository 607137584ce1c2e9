// The tracks table driven with the real pointer (XTEST pointer events through xdotool): a column
// separator follows a drag, a header dragged after the long press moves its column, and the
// column chooser opens at the pointer inside a short window and scrolls there.
#include <gtest/gtest.h>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <algorithm>
#include <optional>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

// Three columns of equal flex width, so every separator line has a place of its own.
constexpr const char* kThreeColumns =
    R"({"columns":[{"column":"title","width":1000},{"column":"artist","width":1000},)"
    R"({"column":"album","width":1000}],"sort":[{"column":"title","mode":"asc"}]})";

// The colour of the table's separator lines and header border in the light theme.
constexpr QRgb kLineColour = 0xFFE0E0E0;

// A separator as the screen shows it: a vertical line from the header's top down the rows.
struct SeparatorLine {
  int x = 0;
  int top = 0;
  int length = 0;
};

// The separator lines inside `area`: columns of line-coloured pixels at least `minLength` long
// (the header and several rows), left to right.
std::vector<SeparatorLine> separatorLines(const QImage& screen, const QRect& area, int minLength) {
  std::vector<SeparatorLine> lines;
  for (int x = area.left(); x <= area.right(); ++x) {
    int runTop = -1, bestTop = -1, best = 0;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
      const bool on = y <= area.bottom() && screen.pixel(x, y) == kLineColour;
      if (on && runTop < 0) runTop = y;
      if (!on && runTop >= 0) {
        if (y - runTop > best) best = y - runTop, bestTop = runTop;
        runTop = -1;
      }
    }
    if (best >= minLength) lines.push_back({x, bestTop, best});
  }
  return lines;
}

// The table's separators among them: the lines that start where the rightmost one starts, at the
// header's top (the rail's border, left of the table, runs from the menu bar down).
std::vector<SeparatorLine> tableSeparators(const QImage& screen, const QRect& window) {
  std::vector<SeparatorLine> lines = separatorLines(screen, window, 26 * 5);
  if (lines.empty()) return lines;
  const int headerTop = lines.back().top;
  std::erase_if(lines, [&](const SeparatorLine& l) { return l.top != headerTop; });
  return lines;
}

std::string describe(const std::vector<SeparatorLine>& lines) {
  std::string out;
  for (const SeparatorLine& l : lines)
    out += " x=" + std::to_string(l.x) + " top=" + std::to_string(l.top) +
           " length=" + std::to_string(l.length);
  return out;
}

// The smallest rectangle holding the rows and columns in which many pixels differ between two
// captures: an opened popup, without the blinking text cursor of a focused field.
QRect changedArea(const QImage& before, const QImage& after, int atLeast = 40) {
  std::vector<int> rows(before.height()), columns(before.width());
  for (int y = 0; y < before.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < before.width(); ++x)
      if (p[x] != q[x]) ++rows[y], ++columns[x];
  }
  const auto first = [&](const std::vector<int>& v) {
    return int(std::find_if(v.begin(), v.end(), [&](int n) { return n >= atLeast; }) - v.begin());
  };
  const auto last = [&](const std::vector<int>& v) {
    return int(v.rend() - std::find_if(v.rbegin(), v.rend(), [&](int n) { return n >= atLeast; })) -
           1;
  };
  const int left = first(columns), top = first(rows);
  if (left >= int(columns.size()) || top >= int(rows.size())) return {};
  return QRect(QPoint(left, top), QPoint(last(columns), last(rows)));
}

class TracksTablePointerTest : public DesktopTest {
 protected:
  // Ten rows in the tracks section, the three columns, the light theme, a window of this size.
  void startOnTheTracksTable(int width, int height) {
    session().seedLibrary({"tagged.flac", "bare.flac", "tagged.m4a", "bare.m4a", "bare.mp3",
                           "tagged_v23.mp3", "tagged_v24.mp3", "tagged.flac", "bare.flac",
                           "tagged.m4a"});
    auto settings = DesktopSession::lightWindow({width, height});
    settings.lastActiveRootSection = QStringLiteral("tracks");
    settings.tracksTableState = QString::fromLatin1(kThreeColumns);
    window = session().startWithWindow(settings);
  }

  // The two separators of the three columns, once the table shows its rows.
  std::vector<SeparatorLine> waitForSeparators() {
    std::vector<SeparatorLine> lines;
    DesktopSession::poll([&] {
      lines = tableSeparators(session().settledScreenImage(), window);
      return lines.size() == 2;
    });
    return lines;
  }

  QStringList storedColumnOrder() {
    const auto rows =
        session().queryCatalogue("SELECT tracks_table_state FROM app_state_persistence");
    if (rows.isEmpty()) return {};
    QStringList order;
    const QJsonObject state =
        QJsonDocument::fromJson(rows.front().value(0).toString().toUtf8()).object();
    for (const QJsonValue& c : state.value("columns").toArray())
      order << c.toObject().value("column").toString();
    return order;
  }

  // Runs one xdotool command line (pointer moves, presses and pauses chained in order).
  void pointer(const QStringList& steps) {
    const ToolResult r = session().runTool("xdotool", steps);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
  }

  // A drag with the left button from `from` to `to` in `steps` moves, after holding `holdSeconds`.
  void drag(QPoint from, QPoint to, int steps, const QString& holdSeconds = "0.1") {
    session().movePointer(from);
    QStringList line{"mousedown", "1", "sleep", holdSeconds};
    QPoint last = from;
    for (int i = 1; i <= steps; ++i) {
      const QPoint p = from + (to - from) * i / steps;
      // A move to where the pointer already is would wait out xdotool's 15 s.
      if (p != last)
        line << "mousemove"
             << "--sync" << QString::number(p.x()) << QString::number(p.y());
      line << "sleep"
           << "0.03";
      last = p;
    }
    line << "sleep"
         << "0.1"
         << "mouseup"
         << "1";
    pointer(line);
  }

  QRect window;
};

TEST_F(TracksTablePointerTest, ASeparatorFollowsThePointerAcrossTheWholeDrag) {
  startOnTheTracksTable(1024, 768);
  const std::vector<SeparatorLine> before = waitForSeparators();
  session().screenshot("before");
  ASSERT_EQ(before.size(), 2u) << "the table shows no two separators:" << describe(before);
  const int headerMiddle = before[0].top + 13;

  drag({before[0].x, headerMiddle}, {before[0].x + 100, headerMiddle}, 20);
  std::vector<SeparatorLine> after;
  const bool followed = DesktopSession::poll([&] {
    after = tableSeparators(session().settledScreenImage(), window);
    return after.size() == 2 && after[0].x != before[0].x;
  });
  session().screenshot("after");
  ASSERT_TRUE(followed) << "the separator stayed at " << before[0].x;
  // Every update moves flex units measured against the whole view width (truncated), which the
  // columns share after the side padding and separators: the line keeps with the pointer to a
  // few pixels in a hundred, and the next separator stays where it was.
  const int moved = after[0].x - before[0].x;
  EXPECT_GE(moved, 85);
  EXPECT_LE(moved, 100);
  EXPECT_EQ(after[1].x, before[1].x);

  // And back by 60 in smaller steps: every update is applied, none lost.
  drag({after[0].x, headerMiddle}, {after[0].x - 60, headerMiddle}, 20);
  std::vector<SeparatorLine> back;
  DesktopSession::poll([&] {
    back = tableSeparators(session().settledScreenImage(), window);
    return back.size() == 2 && back[0].x != after[0].x;
  });
  ASSERT_EQ(back.size(), 2u);
  const int movedBack = after[0].x - back[0].x;
  EXPECT_GE(movedBack, 48);
  EXPECT_LE(movedBack, 60);
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(TracksTablePointerTest, AHeaderHeldAndDraggedMovesItsColumn) {
  startOnTheTracksTable(1024, 768);
  const std::vector<SeparatorLine> lines = waitForSeparators();
  ASSERT_EQ(lines.size(), 2u) << "the table shows no two separators:" << describe(lines);
  ASSERT_EQ(storedColumnOrder(), (QStringList{"title", "artist", "album"}));
  const int headerMiddle = lines[0].top + 13;

  // The title's header, held past the long press, then dragged onto the album's header.
  drag({lines[0].x - 40, headerMiddle}, {lines[1].x + 60, headerMiddle}, 15, "0.9");
  QStringList order;
  const bool moved = DesktopSession::poll([&] {
    order = storedColumnOrder();
    return order != QStringList{"title", "artist", "album"};
  });
  session().screenshot("moved");
  EXPECT_TRUE(moved) << "the columns stayed in their order";
  EXPECT_EQ(order, (QStringList{"artist", "album", "title"}));

  // A quick drag (no long press) moves nothing.
  drag({lines[0].x - 40, headerMiddle}, {lines[1].x + 60, headerMiddle}, 15, "0.05");
  session().settledScreenImage();
  EXPECT_EQ(storedColumnOrder(), (QStringList{"artist", "album", "title"}));
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(TracksTablePointerTest, TheColumnChooserOpensAtThePointerInsideAShortWindowAndScrolls) {
  startOnTheTracksTable(1024, 420);
  const std::vector<SeparatorLine> lines = waitForSeparators();
  ASSERT_EQ(lines.size(), 2u) << "the table shows no two separators:" << describe(lines);
  const QPoint press(window.right() - 30, lines[0].top + 13);

  const QImage closed = session().settledScreenImage();
  session().pressAndHold(press, 3, "0.08");
  QImage open;
  ASSERT_TRUE(DesktopSession::poll([&] {
    open = session().settledScreenImage();
    return DesktopSession::difference(closed, open) > 0.01;
  })) << "no chooser opened";
  session().screenshot("chooser");
  const QRect menu = changedArea(closed, open);
  // Inside the window, although its 17 entries are taller than the window, and at the pointer:
  // the pointer is over it (moved left and up only as far as the window needs).
  EXPECT_TRUE(window.contains(menu))
      << "menu at " << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height();
  EXPECT_GT(menu.height(), window.height() / 2);
  EXPECT_TRUE(menu.adjusted(-4, -4, 4, 4).contains(press));
  EXPECT_NEAR(menu.right(), window.right(), 4);

  // The wheel scrolls the entries the window cannot show.
  const QPoint inside(menu.left() + 60, menu.center().y());
  session().movePointer(inside);
  const QImage hovered = session().settledScreenImage();
  for (int i = 0; i < 6; ++i) pointer({"click", "5", "sleep", "0.05"});
  QImage scrolled;
  EXPECT_TRUE(DesktopSession::poll([&] {
    scrolled = session().settledScreenImage();
    return DesktopSession::difference(hovered.copy(menu), scrolled.copy(menu)) > 0.1;
  })) << "the chooser did not scroll";
  session().screenshot("chooser-scrolled");
  EXPECT_TRUE(window.contains(changedArea(closed, scrolled)));

  // Escape closes it (the pointer back on the header, where nothing lights up under it).
  session().movePointer({lines[0].x - 60, press.y()});
  pointer({"key", "Escape"});
  EXPECT_TRUE(DesktopSession::poll([&] {
    return DesktopSession::difference(closed.copy(menu), session().screenImage().copy(menu)) < 0.01;
  })) << "Escape left the chooser open";
  EXPECT_EQ(session().quit(), 0);
}

// A column hidden from the chooser leaves the header and the rows at once and is stored; the
// chooser stays open with its check mark gone, and the column picked again comes back at the
// right end. Nothing in between is laid out from a column that is not there (the session
// fails a test whose program logs from its QML).
TEST_F(TracksTablePointerTest, TheColumnChooserHidesAColumnAndShowsItAgainAtTheEnd) {
  startOnTheTracksTable(1024, 768);
  ASSERT_EQ(waitForSeparators().size(), 2u);
  const auto headerShows = [&](const QString& name) {
    return session().controlShows(name, "column header");
  };
  const QRect artist = session().waitForControl("Artist", kLongWait, "column header");

  session().click(artist.center().x(), artist.center().y(), 3);
  session().clickControl("Artist", 1, "menu item");
  EXPECT_TRUE(DesktopSession::poll([&] { return !headerShows("Artist"); }))
      << "the hidden column's header still shows";
  EXPECT_TRUE(DesktopSession::poll([&] {
    return storedColumnOrder() == QStringList{"title", "album"};
  }));
  EXPECT_TRUE(headerShows("Title") && headerShows("Album"));
  session().screenshot("artist-hidden");
  pointer({"key", "Escape"});
  session().waitForControlGone("Filename");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return tableSeparators(session().settledScreenImage(), window).size() == 1;
  })) << "the rows do not show the two columns left";

  const QRect title = session().waitForControl("Title", kLongWait, "column header");
  session().click(title.center().x(), title.center().y(), 3);
  session().clickControl("Artist", 1, "menu item");
  EXPECT_TRUE(DesktopSession::poll([&] {
    return storedColumnOrder() == QStringList{"title", "album", "artist"};
  }));
  pointer({"key", "Escape"});
  session().waitForControlGone("Filename");
  const QRect album = session().waitForControlAtRest("Album", "column header");
  const QRect back = session().waitForControlAtRest("Artist", "column header");
  EXPECT_GT(back.left(), album.left()) << "the column shown again is not at the right end";
  EXPECT_EQ(waitForSeparators().size(), 2u);
  session().screenshot("artist-back");
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
