// Editing a tag as a user does: a row selected in the tracks table, "Edit tags", a new title
// typed into its field, and the program closed at once. The edit reaches the file and the
// catalogue although the writing queue had not flushed yet when the window closed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "db/tables/app_state_persistence_table.h"
#include "db/tables/tracks_table.h"
#include "tests/e2e/desktop_session.h"
#include "tests/harness/unprivileged.h"

namespace sorvella::e2e {
namespace {

TEST_F(DesktopTest, ATitleTypedInTheTagEditorReachesTheFileAlsoWhenTheProgramQuitsAtOnce) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);
  const auto stored = [&](const char* column) {
    const auto rows = session().queryCatalogue(
        QStringLiteral("SELECT %1 FROM tracks WHERE id = ?").arg(column), {ids.front()});
    return rows.isEmpty() ? QVariant() : rows.front().value(0);
  };
  const QString path = stored("path").toString();
  const QString before = stored("title").toString();
  ASSERT_FALSE(before.isEmpty());
  session().start();
  session().waitForWindow();

  session().clickAt(session().waitForControlContaining(before));
  session().clickControl("Edit tags");
  // The tracks table under the editor has a "Title" column header too, still shown while the
  // editor slides in.
  session().clickControl("Title", 1, "text");
  session().key("ctrl+a");
  session().type("Renamed by hand");
  session().screenshot("typed");
  // Closed well within the three seconds the queue waits for more keys.
  EXPECT_EQ(session().quit(), 0);

  EXPECT_EQ(stored("title").toString(), "Renamed by hand");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("TITLE=Renamed by hand")) << "the file does not hold the new title";
}

// A year too large for the files is refused, and the editor says so in words a user reads; the
// message belongs to the track it failed on: the editor of a track of another album does not
// show it, the failed track's editor does.
TEST_F(DesktopTest, ARefusedYearIsToldOnlyWithTheTrackItWasTypedFor) {
  const std::vector<qint64> ids = session().seedLibrary({"tagged.flac", "bare.flac"});
  session().writeCatalogue([&](platform::Connection& c) {
    TracksCompanion other;
    other.album = QStringLiteral("Other Album");
    db::Tracks::update(c, other, QStringLiteral("id = ?"), {ids[1]});
  });
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("tracks");
  session().seedSettings(settings);
  session().start();
  session().waitForWindow();
  const QString message = QStringLiteral("The year 99999999999 is too large.");
  const auto openEditorOf = [&](const QString& row) {
    session().clickAt(session().waitForControlContaining(row));
    session().clickControl("Edit tags");
    session().waitForControl("Year", kLongWait, "text");
  };
  const auto closeEditor = [&] {
    session().clickControl("Back", 1, "push button");
    session().waitForControlGone("Year");
  };

  openEditorOf("01 tagged");
  session().clickControl("Year", 1, "text");
  session().key("ctrl+a");
  session().type("99999999999");
  // After the queue's three quiet seconds.
  session().waitForControl(message);
  session().screenshot("refused");
  EXPECT_FALSE(session().controlContainingShows("Field.year")) << "developer words were shown";
  EXPECT_FALSE(session().controlContainingShows("4294967295"));
  closeEditor();

  openEditorOf("02 bare");
  EXPECT_FALSE(DesktopSession::poll([&] { return session().controlShows(message); }, 3s))
      << "another album's editor shows the failure";
  session().screenshot("other-album");
  closeEditor();

  openEditorOf("01 tagged");
  session().waitForControl(message);
  const auto rows = session().queryCatalogue("SELECT year FROM tracks WHERE id = ?", {ids[0]});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_NE(rows.front().value(0).toLongLong(), 99999999999LL);
  EXPECT_EQ(session().quit(), 0);
}

// An edit of a whole album where one file is read-only: the editor names that file and says
// why, its row keeps the old title, the other files and rows take the new one. Run as a user
// whom the file's mode stops.
using LockedFileTest = LateDesktopTest;

TEST_F(LockedFileTest, AnAlbumEditNamesTheFileThatCouldNotBeWrittenAndKeepsItsRow) {
  if (test::rerunUnprivileged()) return;
  const std::vector<qint64> ids =
      session().seedLibrary({"tagged.flac", "tagged.flac", "tagged.flac"});
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = QStringLiteral("albums");
  session().seedSettings(settings);
  const auto row = [&](qint64 id) {
    const auto rows = session().queryCatalogue(
        QStringLiteral("SELECT path, title FROM tracks WHERE id = ?"), {id});
    return rows.isEmpty() ? QVariantList() : rows.front();
  };
  const QString locked = row(ids[1]).value(0).toString();
  const QString oldTitle = row(ids[1]).value(1).toString();
  ASSERT_NE(oldTitle, "Sung Again");
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
  const auto bytesOf = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray lockedBefore = bytesOf(locked);

  session().start();
  session().waitForWindow();
  session().clickAt(session().waitForControl("Seeded Album", kLongWait, "push button"));
  session().clickControl("Edit tags");
  session().clickControl("Title", 1, "text");
  session().key("ctrl+a");
  session().type("Sung Again");
  // The queue writes three seconds after the last key.
  const QString name = QFileInfo(locked).fileName();
  session().waitForControl(
      QStringLiteral("Could not write Title into 1 of 3 files: %1 (Permission denied).").arg(name));

  EXPECT_EQ(row(ids[1]).value(1).toString(), oldTitle);
  EXPECT_EQ(bytesOf(locked), lockedBefore);
  for (qint64 id : {ids[0], ids[2]}) {
    const QVariantList written = row(id);
    EXPECT_EQ(written.value(1).toString(), "Sung Again") << id;
    EXPECT_TRUE(bytesOf(written.value(0).toString()).contains("TITLE=Sung Again"))
        << written.value(0).toString().toStdString() << " does not hold the new title";
  }
  EXPECT_EQ(session().quit(), 0);
  // The program's quit wrote nothing more: the rows still agree with the files.
  EXPECT_EQ(row(ids[1]).value(1).toString(), oldTitle);
  EXPECT_EQ(bytesOf(locked), lockedBefore);
}

// The editor of a four-track album, opened from its page in a window short enough that the last
// fields lie far below the track chips; the first track is current.
class TagEditorPageTest : public DesktopTest {
 protected:
  // Room for a window taller than the page's first view.
  QSize screenSize() const override { return {1280, 1100}; }
  void openEditor() {
    const std::vector<qint64> ids =
        session().seedLibrary({"tagged.flac", "tagged.flac", "tagged.flac", "tagged.flac"});
    session().writeCatalogue([&](platform::Connection& c) {
      for (size_t i = 0; i < ids.size(); ++i) {
        TracksCompanion numbered;
        numbered.trackNumber = qint64(i + 1);
        db::Tracks::update(c, numbered, QStringLiteral("id = ?"), {ids[i]});
      }
    });
    AppStatePersistenceCompanion settings = DesktopSession::lightWindow({1024, 600});
    settings.lastActiveRootSection = QStringLiteral("albums");
    window_ = session().startWithWindow(settings);
    session().clickAt(session().waitForControl("Seeded Album", kLongWait, "push button"));
    session().clickControl("Edit tags");
    session().clickControl("1", 1, "push button");
    session().waitForControl("Track 1");
    // The page's scrolling area, once the page has slid in; its fields are 16 pixels in.
    page_ = session().waitForControlAtRest("Tags", "panel");
  }
  // Every showing control of that name with its role and place, and the page's bounds: what a
  // failed check was looking at.
  std::string placesOf(const char* name) {
    QStringList out;
    const QString wanted = QString::fromUtf8(name);
    for (const AccessibleControl& c :
         session().controls([&](const QString& n) { return n == wanted; })) {
      out << QStringLiteral("%1 at %2,%3 %4x%5")
                 .arg(c.role)
                 .arg(c.extents.left())
                 .arg(c.extents.top())
                 .arg(c.extents.width())
                 .arg(c.extents.height());
    }
    return QStringLiteral("\"%1\": [%2]; the page from y %3 to %4")
        .arg(QString::fromUtf8(name), out.join(QStringLiteral("; ")))
        .arg(page_.top())
        .arg(page_.bottom())
        .toStdString();
  }
  // Whether the control shows whole in the page's visible area.
  bool inPage(const char* name, const char* role) {
    const std::optional<QRect> r = session().controlExtents(name, role);
    return r && r->top() >= page_.top() && r->bottom() <= page_.bottom();
  }
  // The wheel over the page's left margin, where no field lies, until `done`.
  bool wheelPageUntil(int notches, const std::function<bool()>& done) {
    const QPoint margin(page_.left() + 6, page_.top() + 120);
    return DesktopSession::poll(
        [&] {
          session().wheelAt(margin, notches);
          return done();
        },
        kLongWait, 300ms);
  }

  QRect window_;
  QRect page_;
};

TEST_F(TagEditorPageTest, CtrlNAndCtrlPScrollThePageBackUpToTheNewTracksChip) {
  openEditor();
  struct Case {
    const char* keys;
    const char* chip;
    const char* title;
  };
  for (const Case& c : {Case{"ctrl+n", "2", "Track 2"}, Case{"ctrl+p", "1", "Track 1"}}) {
    SCOPED_TRACE(c.keys);
    // Down to Work and Movement, the chips far above.
    ASSERT_TRUE(wheelPageUntil(
        5, [&] { return inPage("Work", "text") && !inPage(c.chip, "push button"); }));
    session().key(c.keys);
    session().waitForControl(c.title);
    EXPECT_TRUE(DesktopSession::poll([&] { return inPage(c.chip, "push button"); }, 10s))
        << "the page stayed scrolled down: " << placesOf(c.chip) << "; " << placesOf("Work");
    session().screenshot(QStringLiteral("after-%1").arg(c.keys).replace('+', '-'));
  }
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(TagEditorPageTest, TheWheelOverAOneLineFieldScrollsThePage) {
  openEditor();
  // A text field that grows with its text, and a number field.
  for (const char* field : {"Track Number", "Title"}) {
    SCOPED_TRACE(field);
    const QRect before = session().waitForControl(field, kLongWait, "text");
    ASSERT_TRUE(inPage(field, "text"));
    session().wheelAt(before.center(), 2);
    EXPECT_TRUE(DesktopSession::poll(
        [&] {
          const std::optional<QRect> now = session().controlExtents(field, "text");
          return !now || now->top() < before.top() - 20;
        },
        10s))
        << "the page did not scroll under the wheel";
    // Back to the top for the next field.
    ASSERT_TRUE(wheelPageUntil(-5, [&] { return inPage("1", "push button"); }));
    session().wheelAt(before.center(), -10);
  }
  EXPECT_EQ(session().quit(), 0);
}

TEST_F(TagEditorPageTest, CompletionsOpenAboveAFieldNearTheWindowsBottomEdge) {
  // Three more artists that hold "se", on files of their own: four matches in all.
  const std::vector<qint64> others = session().seedLibrary({"bare.flac", "bare.flac", "bare.flac"});
  session().writeCatalogue([&](platform::Connection& c) {
    for (size_t i = 0; i < others.size(); ++i) {
      TracksCompanion t;
      t.album = QStringLiteral("Other Album %1").arg(i + 1);
      t.artist = QStringLiteral("Seeded Artist %1").arg(i + 1);
      db::Tracks::update(c, t, QStringLiteral("id = ?"), {others[i]});
    }
  });
  openEditor();
  struct Case {
    const char* name;
    int roomBelow;  // between the field and the window's bottom edge
    bool above;
  };
  for (const Case& c : {Case{"little room below", 60, true}, Case{"room below", 320, false}}) {
    SCOPED_TRACE(c.name);
    // The window's foot just below the field: as a short window, or a field low on the page.
    ASSERT_TRUE(wheelPageUntil(1, [&] { return inPage("Artist", "text"); }));
    const QRect artist = session().waitForControl("Artist", kLongWait, "text");
    session().resizeWindow({window_.width(), artist.bottom() + c.roomBelow - window_.top()});
    window_ = session().windowGeometry();
    page_ = session().waitForControlAtRest("Tags", "panel");
    const QRect window = window_;
    session().clickAt(session().waitForControl("Artist", kLongWait, "text"));
    session().key("ctrl+a");
    session().type("se");
    const QRect field = session().waitForControl("Artist", kLongWait, "text");
    session().waitForControl("Seeded Artist 3");
    QString fault;
    EXPECT_TRUE(DesktopSession::poll(
        [&] {
          fault.clear();
          for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("Seeded Artist %1").arg(i);
            const std::optional<QRect> r = session().controlExtents(name);
            if (!r) {
              fault = name + " does not show";
            } else if (!window.contains(*r)) {
              fault = name + " lies outside the window";
            } else if (c.above ? r->bottom() > field.top() : r->top() < field.bottom()) {
              fault = name + (c.above ? " is not above the field" : " is not below the field");
            }
            if (!fault.isEmpty()) return false;
          }
          return true;
        },
        10s, 250ms))
        << fault.toStdString();
    session().screenshot(c.above ? "completions-above" : "completions-below");
    // A text nothing matches closes the list.
    session().key("ctrl+a");
    session().type("zz");
    session().waitForControlGone("Seeded Artist 3");
  }
  EXPECT_EQ(session().quit(), 0);
}

}  // namespace
}  // namespace sorvella::e2e
