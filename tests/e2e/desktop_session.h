// End-to-end tests of the real `sorvella` binary on real desktop services.
//
// A DesktopSession starts, in a private temporary folder, an X server (Xvfb on a free display),
// a session bus (dbus-daemon) with its accessibility bus (at-spi) and a sound server (PulseAudio
// with one null sink, "test_sink"), and gives the program a home of its own (HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR), so nothing of the machine's desktop or of
// another test is touched. All of it is stopped and removed when the session is destroyed, also
// when a test fails. Nothing listens on or reaches a network address: X, the bus and PulseAudio use
// unix sockets only.
//
// Writing a test (one file per user path, tests/e2e/<path>_test.cpp):
//
//   TEST_F(DesktopTest, RestoredQueuePlaysOnTheSoundServer) {
//     auto ids = session().seedLibrary({"tagged.flac", "bare.flac"});   // before start()
//     session().seedQueue(ids, ids.front());
//     session().start();                       // the program, waits for its root view
//     session().waitForWindow();               // its visible X window
//     session().key("ctrl+2");                 // real key events through XTEST
//     session().clickControl("Play");          // the control of that accessible name, clicked
//     session().mprisCall("Play");             // MPRIS over the private bus
//     EXPECT_TRUE(session().soundReachesSink());
//     session().screenshot("after-play");      // build/e2e-screenshots/<test>-after-play.png
//     session().quit();                        // closes the window, waits for the exit
//   }
//
// Every wait is bounded (tens of seconds, so loaded machines pass) and polls a condition; a
// wait that runs out fails the test with what the program wrote to standard error.
// `programErrors()` holds that output for checks of logged messages.
#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/e2e/accessibility.h"
#include "tests/harness/temp_dir.h"

namespace sorvella::platform {
class Connection;
}
namespace sorvella {
struct AppStatePersistenceCompanion;
}

namespace sorvella::e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kLongWait = 60s;
// The X screen of a session, unless a test asks for another.
inline constexpr QSize kScreenSize{1280, 800};

// The output of a helper tool run to its end.
struct ToolResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  bool ok() const { return exitCode == 0; }
};

class DesktopSession {
 public:
  // Starts the X server (a screen of `screen` pixels), the session bus and the sound server;
  // throws when one cannot start.
  explicit DesktopSession(QSize screen = kScreenSize);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // --- the program's folders --------------------------------------------------------------------
  QString home() const { return root_.filePath("home"); }
  // Where the fixtures of seedLibrary go; the library location of the seeded catalogue.
  QString libraryDir() const { return root_.filePath("home/Music"); }
  QString dataDir() const;        // XDG_DATA_HOME/sorvella: the support directory
  QString cataloguePath() const;  // the catalogue file the program opens

  // --- before start(): what the program finds ---------------------------------------------------
  // Copies each fixture (a name under tests/fixtures/audio, or an absolute path such as a
  // toneFile(); may repeat) into libraryDir() under a file name of its own, and stores the
  // library location and one track row per file, as a scan would; returns the track ids in the
  // order given. A track's title is its file name without the extension ("02 bare").
  std::vector<qint64> seedLibrary(const QStringList& fixtures);
  // The files of seedLibrary without their rows: copied, numbered, into libraryDir(), whose
  // location seedLibraryLocation() stores; the start-up scan then reads their own tags.
  QStringList copyIntoLibrary(const QStringList& fixtures);
  void seedLibraryLocation();
  // A FLAC file of a tone lasting `seconds`, outside the library folder (the fixtures last one
  // second: too short to seek in, or to still play when a check listens for it).
  QString toneFile(int seconds);
  // Stores the play-state row: the queue, its current track and the position in seconds.
  void seedQueue(const std::vector<qint64>& ids, std::optional<qint64> currentId = std::nullopt,
                 std::optional<qint64> positionSeconds = std::nullopt);
  // Stores the settings row (the section to open on, the window, ...); run before start().
  void seedSettings(const AppStatePersistenceCompanion& row);
  // Stores a settings row that opens on the root section `section` (a NavigationKey name),
  // starts the program and waits for its window.
  void startOnSection(const QString& section);
  // A settings row for a window of `size` at the top left of the screen, in the light theme
  // (so screenshots compare against fixed colours).
  static AppStatePersistenceCompanion lightWindow(const QSize& size);
  // Stores `settings`, starts the program and waits until its window has the stored height
  // (the window manager may first map it at another); returns the window's geometry.
  QRect startWithWindow(const AppStatePersistenceCompanion& settings);
  // Runs `write` in one transaction on the catalogue file (created with the full schema when
  // missing), for rows the other seeds do not cover.
  void writeCatalogue(const std::function<void(platform::Connection&)>& write);
  // Extra environment of the program (QT_LOGGING_RULES, ...), set before start().
  void setProgramEnvironment(const QString& name, const QString& value);

  // --- the program -----------------------------------------------------------------------------
  // Starts the program (again, once it has ended). With `waitForRootView`, waits until it has shown
  // its root view (it prints "sorvella: root view shown" then) and fails the test when it does not.
  void start(bool waitForRootView = true, const QStringList& arguments = {});
  bool running() const;
  // Waits for a line of standard output or error containing `text`; false when it never comes.
  bool waitForOutput(const QByteArray& text, std::chrono::milliseconds limit = kLongWait);
  QByteArray programOutput();
  QByteArray programErrors();
  // Closes every window of the program (as a user closing the last window) and waits for the
  // exit; returns the exit code (-1 when it did not end in time, after killing it).
  int quit(std::chrono::milliseconds limit = kLongWait);
  // Kills the program at once, as a crash or a power cut ends it (nothing of its own runs), and
  // waits until it has ended.
  void kill();
  // Stops every thread of the program where it is (SIGSTOP), so that what it has stored can be
  // looked at without it going on; a kill() ends it from there.
  void pause();
  // Waits for the program to end by itself; the exit code, or nullopt when it did not end.
  std::optional<int> waitForExit(std::chrono::milliseconds limit = kLongWait);

  // --- the X display ---------------------------------------------------------------------------
  QString display() const { return display_; }
  // Waits until the program has a visible window and returns its X window id.
  QString waitForWindow(std::chrono::milliseconds limit = kLongWait);
  // The window's geometry as the X server has it (the client area).
  QRect windowGeometry();
  // Resizes the window as a user dragging its edge would, and waits until it has that size.
  void resizeWindow(const QSize& size);
  // Gives the window the keyboard focus, then types `keys` (xdotool key syntax: "ctrl+2",
  // "ctrl+bracketleft") as real key presses through XTEST, as a keyboard would.
  void key(const QString& keys);
  void type(const QString& text);
  // Waits until another program (a chooser) shows a window whose class matches `className` and
  // returns its X window id.
  QString waitForWindowOfClass(const QString& className,
                               std::chrono::milliseconds limit = kLongWait);
  // The same as key() and type(), into the window `window`.
  void keyIn(const QString& window, const QString& keys);
  void typeIn(const QString& window, const QString& text);
  // Clicks at (x, y) in the window.
  void click(int x, int y, int button = 1);
  // Saves the whole screen to build/e2e-screenshots/<suite>-<test>-<name>.png; returns the path.
  QString screenshot(const QString& name);
  // The whole screen as it is now.
  QImage screenImage();
  // The whole screen once it has stopped changing (animations over): two captures in a row alike.
  QImage settledScreenImage(std::chrono::milliseconds limit = kLongWait);
  // The share of pixels (0..1) that differ between two images of the same size (1 otherwise).
  static double difference(const QImage& a, const QImage& b);

  // --- the program's controls, as the accessibility bus shows them ----------------------------
  // Waits until a control whose accessible name is `name` shows and returns where it is on the
  // screen (the first such control in tree order); fails the test when none shows in time.
  // With `role` ("menu item", "push button", ...), only a control of that role counts.
  QRect waitForControl(const QString& name, std::chrono::milliseconds limit = kLongWait,
                       const QString& role = {});
  // The same, once the control has come to rest (the same place twice running): a control on a
  // page still sliding in is elsewhere by the time it is used.
  QRect waitForControlAtRest(const QString& name, const QString& role = {});
  // Waits until no control named `name` shows any more (a menu closed); fails the test if one
  // still shows after `limit`.
  void waitForControlGone(const QString& name, std::chrono::milliseconds limit = kLongWait);
  // The same for the first control whose name contains `text` (a table row: its cells).
  QRect waitForControlContaining(const QString& text, std::chrono::milliseconds limit = kLongWait);
  // Until no control whose name contains `text` shows (a table row gone).
  void waitForControlContainingGone(const QString& text,
                                    std::chrono::milliseconds limit = kLongWait);
  // Every control showing now whose accessible name `matches` accepts, in tree order.
  QList<AccessibleControl> controls(const std::function<bool(const QString&)>& matches);
  // Whether such a control shows now (of that role, when one is given).
  bool controlShows(const QString& name, const QString& role = {});
  // Where such a control shows now (the first in tree order); nullopt when none shows.
  std::optional<QRect> controlExtents(const QString& name, const QString& role = {});
  bool controlContainingShows(const QString& text);
  // The control that holds the keyboard focus now, as the accessibility bus shows it.
  std::optional<AccessibleControl> focusedControl();
  // Moves the real pointer to the middle of that control and clicks `button` there.
  void clickControl(const QString& name, int button = 1, const QString& role = {});
  // Moves the real pointer to `to` (screen coordinates) and waits until it is there. xdotool's
  // own wait ("mousemove --sync") waits for the pointer to leave where it was, and so gives up
  // only after 15 s when it already stands at `to`: a click after it comes that much late.
  void movePointer(const QPoint& to);
  // Moves the real pointer to the middle of that control without clicking.
  void hoverControl(const QString& name, const QString& role = {});
  // Turns the real mouse wheel by `notches` (down when positive) with the pointer at `where`
  // (screen coordinates).
  void wheelAt(const QPoint& where, int notches);
  // Clicks the middle of `where` (screen coordinates) with the real pointer.
  void clickAt(const QRect& where, int button = 1);
  // Clicks twice at `where` (screen coordinates), quickly enough for a double click.
  void doubleClickAt(const QPoint& where);
  // Presses `button` at `where` (screen coordinates), holds it `seconds` (xdotool's sleep
  // syntax, "1.2") and lets go: a long press, or a press as short as a hand's.
  void pressAndHold(const QPoint& where, int button, const QString& seconds);
  // Presses the left button at `from` (screen coordinates), moves the real pointer to `to` in
  // small steps, as a hand does, and lets go there.
  void drag(const QPoint& from, const QPoint& to);

  // --- the session bus -------------------------------------------------------------------------
  QString busAddress() const { return busAddress_; }
  QDBusConnection bus() const;
  // Waits until the program owns its MPRIS name on the bus.
  void waitForMpris(std::chrono::milliseconds limit = kLongWait);
  // A property of org.mpris.MediaPlayer2.Player ("Position", "PlaybackStatus", ...).
  QVariant mprisProperty(const QString& name);
  // Calls a method of org.mpris.MediaPlayer2.Player ("Play", "Pause", "Next", ...).
  void mprisCall(const QString& method, const QVariantList& arguments = {});

  // --- the sound server ------------------------------------------------------------------------
  QString pulseServer() const { return pulseServer_; }
  // `pactl list sink-inputs`: the streams playing on the sound server.
  QString sinkInputs();
  // Records the null sink's monitor for up to `limit`; true as soon as a sample is not silent.
  bool soundReachesSink(std::chrono::milliseconds limit = 30s);
  // The same, recording from now on, for sound that an action about to be taken starts and that
  // may end before a later recording would begin (a one-second track).
  class SinkRecording {
   public:
    explicit SinkRecording(const QProcessEnvironment& environment);
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;
    // True as soon as a sample recorded since the start is not silent; false after `limit`.
    bool heard(std::chrono::milliseconds limit = 30s);
    // The highest level (0..1 of full scale) of the `length` of sound that follows the next
    // `skip` (what the sound server still held from before is past by then).
    double peakLevel(std::chrono::milliseconds skip, std::chrono::milliseconds length);

   private:
    QProcess record_;
    bool heard_ = false;
  };
  std::unique_ptr<SinkRecording> recordSink() {
    return std::make_unique<SinkRecording>(environment());
  }

  // --- the catalogue ---------------------------------------------------------------------------
  // Runs a query on the catalogue file opened read-only; each row as its column values.
  QList<QVariantList> queryCatalogue(const QString& sql, const QVariantList& arguments = {});
  // One column of the stored settings row; null when there is no row.
  QVariant storedSetting(const QString& column);

  // --- helpers ---------------------------------------------------------------------------------
  // Moves the file's modification time on, so the start's quick scan reads it again and its row
  // holds the file's own tags and duration, as after a real scan (seedLibrary's rows do not).
  void touchForRescan(const QString& path);
  // Writes the executable script `name` into a folder that comes first on the program's PATH: a
  // stand-in for a desktop tool (the web browser's xdg-open, ...). Returns its path.
  QString installProgram(const QString& name, const QByteArray& script);
  // The environment the helper tools and the program share (display, bus, sound server).
  QProcessEnvironment environment() const;
  ToolResult runTool(const QString& program, const QStringList& arguments,
                     std::chrono::milliseconds limit = 30s);
  // Polls `done` (with the event loop running) until it holds; false after `limit`.
  static bool poll(const std::function<bool()>& done, std::chrono::milliseconds limit = kLongWait,
                   std::chrono::milliseconds every = 50ms);

 private:
  void startX();
  QString writeBusConfig();
  void startBus();
  void startSound();
  void startAccessibility();
  AccessibilityTree& accessibility();
  QRect waitForMatch(const std::function<bool(const QString&)>& matches, const QString& what,
                     std::chrono::milliseconds limit, const QString& role = {});
  void stop(std::unique_ptr<QProcess>& process);
  void readProgram();
  // Fails the test for every script error or failed assignment a QML file of the program logged:
  // each is a view laid out or acting on a value it did not have.
  void checkNoQmlWarnings();

  test::TempDir root_;
  QSize screen_;
  std::unique_ptr<QProcess> x_, bus_, a11y_, sound_, program_;
  std::unique_ptr<AccessibilityTree> tree_;
  QString display_, busAddress_, busConnection_, pulseServer_, window_;
  QByteArray out_, err_;
  QProcessEnvironment extra_;
};

// A test with its own desktop session, started before the test body and stopped after it.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { session_ = std::make_unique<DesktopSession>(screenSize()); }
  void TearDown() override;
  DesktopSession& session() { return *session_; }
  // The X screen the session starts with; a test of wide windows asks for a wider one.
  virtual QSize screenSize() const { return kScreenSize; }

 private:
  std::unique_ptr<DesktopSession> session_;
};

// A test whose desktop session is made in the test body, at its first use: a case run again
// as an unprivileged user (test::rerunUnprivileged) makes its own session there.
class LateDesktopTest : public ::testing::Test {
 protected:
  void TearDown() override;
  DesktopSession& session() {
    if (!session_) session_ = std::make_unique<DesktopSession>();
    return *session_;
  }

 private:
  std::unique_ptr<DesktopSession> session_;
};

}  // namespace sorvella::e2e
