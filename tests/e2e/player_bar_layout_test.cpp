// The player bar at the widths a window takes, from the narrowest medium window up, with the
// volume slider shut and open: no part of it lies over another or outside the bar, the seek bar
// keeps a usable length, and a long title gives way without vanishing. The blank beside a short
// title is the bar's own: it opens the queue, not the album.
#include <gtest/gtest.h>

#include "db/tables/app_state_persistence_table.h"
#include "platform/persistence/connection.h"
#include "tests/e2e/desktop_session.h"

namespace sorvella::e2e {
namespace {

const QString kBarLongTitle =
    QStringLiteral("A title long enough to want more room than the bar has at any width");
const QString kLongArtist = QStringLiteral("An artist whose name runs on and on and on as well");

class PlayerBarLayoutTest : public DesktopTest {
 protected:
  QSize screenSize() const override { return {1500, 900}; }

  // A queue of 40-second tones, the first with a long title and artist, the others with the
  // seeded short ones; the program on a section with no buttons named as the bar's.
  std::vector<qint64> start(int width) {
    const QString tone = session().toneFile(40);
    const std::vector<qint64> ids = session().seedLibrary({tone, tone});
    session().writeCatalogue([&](platform::Connection& c) {
      c.execute(QStringLiteral("UPDATE tracks SET duration = 40.0"));
      c.execute(QStringLiteral("UPDATE tracks SET title = ?, artist = ? WHERE id = ?"),
                {kBarLongTitle, kLongArtist, ids[0]});
    });
    session().seedQueue(ids, ids[0], 0);
    AppStatePersistenceCompanion settings = DesktopSession::lightWindow({width, 700});
    settings.lastActiveRootSection = QStringLiteral("artists");
    session().startWithWindow(settings);
    session().waitForMpris();
    return ids;
  }

  // What is wrong with the bar as it shows now; empty when nothing is.
  QString layoutFault(int minimumSeek, bool volumeOpen) {
    struct Part {
      QString name;
      QString role;
    };
    QList<Part> parts{{"Previous", "push button"},
                      {"Play", "push button"},
                      {"Next", "push button"},
                      {"Repeat", "push button"},
                      {"Shuffle", "push button"},
                      {"Volume", "push button"},
                      {"Seek", "slider"},
                      {"00:00", {}},
                      {"00:40", {}},
                      {kBarLongTitle, "link"},
                      {kLongArtist, "link"}};
    if (volumeOpen) parts.append(Part{"Volume", "slider"});
    const QList<AccessibleControl> shown = session().controls([&](const QString& name) {
      return name == "Now Playing" ||
             std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return p.name == name; });
    });
    const auto find = [&](const Part& part) -> std::optional<QRect> {
      for (const AccessibleControl& c : shown) {
        if (c.name == part.name && (part.role.isEmpty() || c.role == part.role)) return c.extents;
      }
      return std::nullopt;
    };
    const std::optional<QRect> bar = find({"Now Playing", "push button"});
    if (!bar) return "no player bar";
    QList<std::pair<QString, QRect>> placed;
    for (const Part& part : parts) {
      const std::optional<QRect> r = find(part);
      if (!r || r->isEmpty()) return part.name + " does not show";
      if (!bar->contains(*r)) return part.name + " lies outside the bar";
      for (const auto& [other, rect] : placed) {
        if (rect.intersects(*r)) return part.name + " lies over " + other;
      }
      placed.append(std::make_pair(part.name + " (" + part.role + ")", *r));
    }
    const int seek = find({"Seek", "slider"})->width();
    if (seek < minimumSeek) return QStringLiteral("the seek bar is %1 pixels long").arg(seek);
    const int title = find({kBarLongTitle, "link"})->width();
    if (title < 100) return QStringLiteral("the title has %1 pixels").arg(title);
    return {};
  }
};

TEST_F(PlayerBarLayoutTest, NothingOverlapsAtAnyWidthAndTheSeekBarKeepsItsLength) {
  start(600);
  struct Width {
    int window;
    int seek;  // the seek slider's least length
  };
  for (const Width w : {Width{600, 180}, Width{700, 200}, Width{1024, 200}, Width{1400, 200}}) {
    SCOPED_TRACE(w.window);
    session().resizeWindow({w.window, 700});
    for (const bool volumeOpen : {false, true}) {
      SCOPED_TRACE(volumeOpen ? "volume open" : "volume shut");
      if (volumeOpen) {
        session().clickControl("Volume", 1, "push button");
        session().waitForControl("Volume", kLongWait, "slider");
      }
      // The layout follows a resize within a frame or two; the check is repeated until then.
      QString fault;
      EXPECT_TRUE(DesktopSession::poll(
          [&] {
            fault = layoutFault(w.seek, volumeOpen);
            return fault.isEmpty();
          },
          10s, 250ms))
          << fault.toStdString();
      session().screenshot(
          QStringLiteral("%1-%2").arg(w.window).arg(volumeOpen ? "volume" : "bar"));
    }
    session().clickControl("Volume", 1, "push button");
    ASSERT_TRUE(DesktopSession::poll([&] { return !session().controlShows("Volume", "slider"); }));
  }
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(PlayerBarLayoutTest, TheBlankBesideAShortTitleOpensTheQueueAndTheTitleTheAlbum) {
  start(1400);
  session().clickControl("Next", 1, "push button");
  for (const int width : {1400, 700}) {
    SCOPED_TRACE(width);
    session().resizeWindow({width, 700});
    // 200 pixels into the title's column: well past the end of its text.
    const QRect title = session().waitForControl("02 tone-40s", kLongWait, "link");
    EXPECT_LT(title.width(), 160) << "the title link reaches past its text";
    session().clickAt(QRect(QPoint(title.left() + 200, title.center().y()), QSize(1, 1)));
    session().waitForControl("Clear Queue");
    EXPECT_FALSE(session().controlShows("Edit tags")) << "the blank opened the album page";
    session().key("Escape");
    session().waitForControlGone("Clear Queue");

    // The title itself still opens the album.
    session().clickControl("02 tone-40s", 1, "link");
    session().waitForControl("Edit tags");
    EXPECT_FALSE(session().controlShows("Clear Queue"));
    session().clickControl("Back", 1, "push button");
    session().waitForControlGone("Edit tags");
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
