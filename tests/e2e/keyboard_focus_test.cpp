// The keyboard focus as a user meets it: a click on a view takes the focus out of the filter
// field that had it, so Space pauses playback instead of typing a blank into the search; and
// every control that Tab moves the focus to shows that it has it.
#include <gtest/gtest.h>
#include <QImage>
#include <QRect>
#include <QSet>

#include "db/tables/app_state_persistence_table.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

class KeyboardFocusTest : public DesktopTest {
 protected:
  // The program's stream on the null sink, paused (corked) or playing.
  enum class Stream { none, playing, corked };
  Stream stream() {
    const QString inputs = session().sinkInputs();
    if (inputs.contains("Corked: yes")) return Stream::corked;
    if (inputs.contains("Corked: no")) return Stream::playing;
    return Stream::none;
  }
  // Asks again until the restored queue is there to play.
  void startPlaying() {
    ASSERT_TRUE(DesktopSession::poll(
        [&] {
          if (stream() == Stream::playing) return true;
          session().mprisCall("Play");
          return false;
        },
        kLongWait, 500ms))
        << session().sinkInputs().toStdString();
  }
};

// The part of the screen that a typed blank would change: from below the filter field down to
// the player bar (the rows and their selection, or the grid), without the field's blinking
// cursor and the bar's play button.
QImage viewArea(const QImage& screen, const QRect& field, const QRect& bar, const QRect& window) {
  return screen.copy(
      QRect(QPoint(window.left(), field.bottom() + 4), QPoint(window.right(), bar.top() - 4)));
}

TEST_F(KeyboardFocusTest, AClickOnTheViewTakesTheFocusOutOfTheFilterFieldSoSpacePauses) {
  const QString tone = session().toneFile(120);
  const std::vector<qint64> ids = session().seedLibrary({tone, tone, tone});
  session().seedQueue(ids, ids[0], 0);
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("tracks");
  const QRect window = session().startWithWindow(settings);
  session().waitForMpris();

  // Where each view is clicked, away from the field: a row of the table (which selects it), and
  // the empty grid beside the one album's tile (a click on the tile would open its page).
  struct Case {
    const char* section;
    const char* switchKeys;
    const char* field;
    std::function<QRect()> clickTarget;
  };
  const std::vector<Case> cases{
      {"tracks", nullptr, "Search...",
       [&] { return session().waitForControlContaining("02 tone-120s"); }},
      {"albums", "ctrl+3", "Search",
       [&] {
         const QRect tile = session().waitForControl("Seeded Album", kLongWait, "push button");
         return QRect(tile.right() + 120, tile.center().y(), 2, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    if (c.switchKeys) session().key(c.switchKeys);
    ASSERT_TRUE(DesktopSession::poll([&] {
      return session().storedSetting("last_active_root_section").toString() == c.section;
    }));
    startPlaying();

    const QRect field = session().waitForControl(c.field, kLongWait, "text");
    session().clickAt(field);
    session().clickAt(c.clickTarget());
    const QRect bar = session().waitForControl("Now Playing", kLongWait, "push button");
    const QImage before = viewArea(session().settledScreenImage(), field, bar, window);
    session().screenshot(QStringLiteral("%1-clicked").arg(c.section));

    session().key("space");
    EXPECT_TRUE(DesktopSession::poll([&] { return stream() == Stream::corked; }))
        << "Space did not pause: " << session().sinkInputs().toStdString();
    const QImage after = viewArea(session().settledScreenImage(), field, bar, window);
    session().screenshot(QStringLiteral("%1-space").arg(c.section));
    EXPECT_LT(DesktopSession::difference(before, after), 0.002)
        << "the view changed: the blank went into the search";
  }
  EXPECT_EQ(session().quit(), 0);
}

// How many pixels differ between two captures in the ring of `reach` pixels just outside
// `control`: where a focus ring lies, and where a control's own state (its ripple, its colour)
// draws nothing.
int changedAround(const QImage& a, const QImage& b, const QRect& control, int reach = 6) {
  const QRect outer = control.adjusted(-reach, -reach, reach, reach).intersected(a.rect());
  int changed = 0;
  for (int y = outer.top(); y <= outer.bottom(); ++y) {
    for (int x = outer.left(); x <= outer.right(); ++x) {
      if (!control.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++changed;
    }
  }
  return changed;
}

TEST_F(KeyboardFocusTest, EveryControlTabStopsAtShowsItsFocus) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "bare.flac"});
  AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 768});
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().startWithWindow(settings);
  const QString title = session()
                            .queryCatalogue("SELECT title FROM tracks WHERE id = ?", {ids[1]})
                            .front()
                            .value(0)
                            .toString();

  // Dialogs whose buttons take the keyboard focus, opened with the pointer.
  struct Case {
    const char* name;
    std::function<void()> open;
    int stops;         // the controls Tab goes round
    QStringList read;  // texts of the dialog a screen reader reads out
  };
  const std::vector<Case> cases{
      {"delete",
       [&] {
         session().clickAt(session().waitForControlContaining(title));
         session().clickControl("Delete selected tracks");
         session().waitForControl("Delete", kLongWait, "push button");
       },
       2,
       {"Are you sure you want to delete the selected tracks?",
        "Their audio files will be deleted from disk."}},
      {"about",
       [&] {
         session().clickControl("Sorvella", 1, "menu bar");
         session().clickControl("About", 1, "menu item");
         session().waitForControl("OK", kLongWait, "push button");
       },
       1,
       {"version", "build"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    for (const QString& text : c.read)
      EXPECT_TRUE(session().controlShows(text))
          << "not on the accessibility bus: " << text.toStdString();
    const QImage unfocused = session().settledScreenImage();
    QSet<QString> seen;
    for (int stop = 0; stop < c.stops; ++stop) {
      session().key("Tab");
      std::optional<AccessibleControl> focused;
      ASSERT_TRUE(DesktopSession::poll([&] {
        focused = session().focusedControl();
        return focused && focused->role == "push button" && !seen.contains(focused->name);
      })) << "Tab did not move to another button";
      seen.insert(focused->name);
      const QImage shown = session().settledScreenImage();
      session().screenshot(QStringLiteral("%1-%2").arg(c.name, focused->name));
      EXPECT_GE(changedAround(unfocused, shown, focused->extents), 60)
          << focused->name.toStdString() << " shows no focus";
    }
    session().key("Escape");
    session().waitForControlGone(c.stops == 1 ? "OK" : "Cancel");
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
