// The desktop session's processes: the X server, the session and accessibility buses, the
// sound server and the program itself, and what a test does through them.
#include "tests/e2e/desktop_session.h"

#include <signal.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "db/tables/app_state_persistence_table.h"
#include "tests/harness/build_paths.h"

namespace sorvella::e2e {

namespace {

// The bus name is what waitForMpris watches for; mprisProperty and mprisCall send to the object
// path and the player interface below. All three must match what the program registers, or the
// waits run to their limit.
const QString kMprisName = QStringLiteral("org.mpris.MediaPlayer2.sorvella");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Reports by throwing, so it also ends a helper that returns a value without a return statement
// after the call. In the constructor the exception passes through the clean-up first.
[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

std::string text(const QByteArray& bytes) {
  return bytes.toStdString();
}

// Lies beside the binaries and not under root_, so the pictures don't depend on the session's own
// folder.
QString screenshotDir() {
  return test::binDir() + "/../e2e-screenshots";
}

// Each session's bus connection needs a name of its own.
QString nextConnectionName() {
  // Counts for the whole test process, so the first session gets "e2e-session-1" and the next
  // "e2e-session-2". Qt hands back the existing connection when a name is reused, which would tie
  // a new session to an old bus.
  static std::atomic<int> counter{0};
  return QStringLiteral("e2e-session-%1").arg(++counter);
}

}  // namespace

// Tests the condition before the clock, so it runs at least once even with a limit of zero. The
// limit is looked at only between rounds: a condition that itself blocks, such as one calling
// runTool, can overrun it.
bool DesktopSession::poll(const std::function<bool()>& done, std::chrono::milliseconds limit,
                          std::chrono::milliseconds every) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    // Lets Qt deliver events to this process between rounds. Without it a QProcess would neither
    // take in new output nor notice its child's end, and conditions built on them would not
    // change.
    QCoreApplication::processEvents(QEventLoop::AllEvents, int(every.count()));
    QThread::msleep(quint64(every.count()));
  }
  return true;
}

// The order of the services matters: environment() hands each new process the addresses found so
// far. The bus is started with the display known, and the accessibility launcher needs both the
// display and the bus.
DesktopSession::DesktopSession(QSize screen) : screen_(screen) {
  if (!root_.path().size()) fail(QStringLiteral("no temporary folder"));
  for (const char* folder : {"home/Music", "home/.local/share", "home/.config", "home/.cache",
                             "runtime/pulse", "home/Documents"})
    root_.mkdir(QString::fromLatin1(folder));
  // The XDG rules ask for a runtime directory that its owner alone can enter.
  QFile::setPermissions(root_.filePath("runtime"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Stops what did start when a later service fails, then reports the failure.
  try {
    startX();
    startBus();
    startAccessibility();
    startSound();
  } catch (...) {
    // The destructor doesn't run for an object whose constructor threw, so the services are
    // stopped here. stop() accepts a null pointer, which covers those not reached yet.
    stop(sound_);
    stop(a11y_);
    stop(bus_);
    stop(x_);
    throw;
  }
}

// Takes things down against the order of their start: the program goes first, while the services
// it is connected to still run, then this process's own bus connection, and the X server last.
DesktopSession::~DesktopSession() {
  stop(program_);
  readProgram();
  checkNoQmlWarnings();
  tree_.reset();
  QDBusConnection::disconnectFromBus(busConnection_);
  stop(sound_);
  stop(a11y_);
  stop(bus_);
  stop(x_);
}

// Asks politely first: up to five seconds after the terminate request, then a kill and up to five
// more. The pointer is null afterwards, so a second call does nothing, but the exit code is gone
// too; read it before calling this.
void DesktopSession::stop(std::unique_ptr<QProcess>& process) {
  if (!process) return;
  if (process->state() != QProcess::NotRunning) {
    process->terminate();
    if (!process->waitForFinished(5000)) {
      process->kill();
      process->waitForFinished(5000);
    }
  }
  process.reset();
}

// Must agree with the XDG_DATA_HOME set in environment(), since the tests look for the program's
// files here.
QString DesktopSession::dataDir() const {
  return home() + "/.local/share/sorvella";
}
QString DesktopSession::cataloguePath() const {
  return dataDir() + "/db/db.sqlite";
}

// Starts from an empty environment and takes over just PATH from the machine. The developer's own
// home, display, buses and sound server therefore don't reach the processes under test.
QProcessEnvironment DesktopSession::environment() const {
  QProcessEnvironment env;
  const auto system = QProcessEnvironment::systemEnvironment();
  env.insert("PATH", system.value("PATH", "/usr/local/bin:/usr/bin:/bin"));
  env.insert("LC_ALL", "C.UTF-8");
  env.insert("HOME", home());
  env.insert("XDG_DATA_HOME", home() + "/.local/share");
  env.insert("XDG_CONFIG_HOME", home() + "/.config");
  env.insert("XDG_CACHE_HOME", home() + "/.cache");
  env.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
  env.insert("PULSE_RUNTIME_PATH", root_.filePath("runtime/pulse"));
  // These three stay out until their service has given its address. An empty value is not the same
  // as an unset variable to the programs that read them.
  if (!display_.isEmpty()) env.insert("DISPLAY", display_);
  if (!busAddress_.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
  if (!pulseServer_.isEmpty()) env.insert("PULSE_SERVER", pulseServer_);
  return env;
}

// Runs a tool to its end inside the session's environment and blocks meanwhile, without an event
// loop. The limit counts once for the start and again for the run, so a call can take about twice
// the limit, plus the wait after a kill. Failures come back in the result instead of being thrown;
// callers decide what they mean.
ToolResult DesktopSession::runTool(const QString& program, const QStringList& arguments,
                                   std::chrono::milliseconds limit) {
  QProcess process;
  process.setProcessEnvironment(environment());
  process.start(program, arguments);
  ToolResult result;
  if (!process.waitForStarted(int(limit.count()))) {
    result.err = process.errorString().toUtf8();
    return result;
  }
  if (!process.waitForFinished(int(limit.count()))) {
    process.kill();
    process.waitForFinished(5000);
    result.err = "timed out";
    return result;
  }
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  // exitCode() means something only after a normal exit, so a tool that crashed is given -1.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return result;
}

// --- services --------------------------------------------------------------------------------

void DesktopSession::startX() {
  x_ = std::make_unique<QProcess>();
  x_->setProcessEnvironment(environment());
  x_->setStandardErrorFile(root_.filePath("runtime/xvfb.log"));
  // -displayfd 1: Xvfb picks a free display and writes its number to standard output once it
  // accepts clients. No TCP listener: only the unix socket.
  x_->start("Xvfb", {"-displayfd", "1", "-screen", "0",
                     QStringLiteral("%1x%2x24").arg(screen_.width()).arg(screen_.height()),
                     "-nolisten", "tcp", "-noreset"});
  if (!x_->waitForStarted(10000)) fail("Xvfb did not start: " + x_->errorString());
  QByteArray out;
  // Waits for the line's end, not just for some output: a display number read in two pieces, "1"
  // and then "2\n", would otherwise pass as display 1. The second condition ends the wait at once
  // if Xvfb dies.
  poll([&] {
    out += x_->readAllStandardOutput();
    return out.contains('\n') || x_->state() == QProcess::NotRunning;
  });
  bool ok = false;
  // An Xvfb that died or stayed silent leaves text that is no number, and that is the failure
  // reported here. Output of "99\n" becomes the display ":99".
  const int number = out.trimmed().toInt(&ok);
  if (!ok) fail("Xvfb gave no display (see " + root_.filePath("runtime/xvfb.log") + ")");
  display_ = QStringLiteral(":%1").arg(number);
}

// The session bus of the machine's configuration, except that it starts no secret service on
// demand: a test that needs one starts it itself (tests/e2e/secret_service.h), and every other
// test sees a desktop without one, as before a keyring was installed.
QString DesktopSession::writeBusConfig() {
  const QString services = root_.filePath("runtime/bus-services");
  QDir().mkpath(services);
  const QDir system(QStringLiteral("/usr/share/dbus-1/services"));
  // Decides by the content of each service file, so its file name doesn't matter. The rest are
  // linked, not copied, and the machine's own folder stays as it is; a file that can't be read is
  // left out.
  for (const QFileInfo& file : system.entryInfoList({"*.service"}, QDir::Files)) {
    QFile f(file.filePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = f.readAll();
    if (text.contains("org.freedesktop.secrets") || text.contains("gnome-keyring") ||
        text.contains("portal.Secret"))
      continue;
    QFile::link(file.filePath(), services + "/" + file.fileName());
  }
  const QString config = root_.filePath("runtime/bus.conf");
  QFile out(config);
  if (!out.open(QIODevice::WriteOnly)) fail("cannot write " + config);
  // The placeholders are numbered, so %2, the socket, can stand before %1, the service folder.
  // Both lie under root_, which gives each session a bus and a list of startable services of its
  // own.
  out.write(QStringLiteral(
                R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=%2</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%1</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
</busconfig>
)")
                .arg(services, root_.filePath("runtime/bus"))
                .toUtf8());
  return config;
}

void DesktopSession::startBus() {
  bus_ = std::make_unique<QProcess>();
  bus_->setProcessEnvironment(environment());
  bus_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // With --nofork the daemon stays the direct child of this QProcess, so stop() reaches it. Its
  // address goes to standard output, where the loop below reads it.
  bus_->start("dbus-daemon", {"--config-file=" + writeBusConfig(), "--nofork", "--nopidfile",
                              "--print-address=1"});
  if (!bus_->waitForStarted(10000)) fail("dbus-daemon did not start: " + bus_->errorString());
  QByteArray out;
  poll([&] {
    out += bus_->readAllStandardOutput();
    return out.contains('\n') || bus_->state() == QProcess::NotRunning;
  });
  // From here on environment() passes the address on. The connection gets its name now but is
  // opened by the first call of bus().
  busAddress_ = QString::fromUtf8(out.trimmed());
  busConnection_ = nextConnectionName();
  if (busAddress_.isEmpty()) fail("dbus-daemon gave no address");
}

// The bus launcher owns org.a11y.Bus on the session bus and runs the accessibility bus with
// its registry; the program joins it as a screen reader would have it do.
void DesktopSession::startAccessibility() {
  const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
  if (!QFileInfo(launcher).isExecutable()) fail("at-spi2-core is not installed (" + launcher + ")");
  a11y_ = std::make_unique<QProcess>();
  a11y_->setProcessEnvironment(environment());
  a11y_->setStandardOutputFile(root_.filePath("runtime/atspi.log"));
  // Both streams share one file. Appending keeps the error stream from truncating what standard
  // output has written.
  a11y_->setStandardErrorFile(root_.filePath("runtime/atspi.log"), QIODevice::Append);
  a11y_->start(launcher, {"--launch-immediately"});
  if (!a11y_->waitForStarted(10000)) fail("at-spi-bus-launcher did not start");
  // The launcher's start says nothing about the bus being ready, so this waits for its name to be
  // owned. A launcher that dies ends the wait as well, which is why its state is tested again
  // below.
  const bool owned = poll([&] {
    return a11y_->state() == QProcess::NotRunning ||
           bus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
  });
  if (!owned || a11y_->state() == QProcess::NotRunning)
    fail("the accessibility bus did not start (see " + root_.filePath("runtime/atspi.log") + ")");
}

void DesktopSession::startSound() {
  const QString socket = root_.filePath("runtime/pulse/native");
  // Set before the server runs, because the pactl calls below find the server through
  // environment().
  pulseServer_ = "unix:" + socket;
  sound_ = std::make_unique<QProcess>();
  QProcessEnvironment env = environment();
  // The server opens this socket itself, so it is not told to be a client of it.
  env.remove("PULSE_SERVER");
  sound_->setProcessEnvironment(env);
  sound_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // -n: no default configuration; only the null sink and the local socket are loaded.
  sound_->start(
      "pulseaudio",
      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
       "--log-level=error", "--load=module-null-sink sink_name=test_sink",
       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
  if (!sound_->waitForStarted(10000)) fail("pulseaudio did not start: " + sound_->errorString());
  ToolResult info;
  // A started process may not take connections yet, so pactl is repeated until it gets an answer.
  // If the server dies, the wait ends with info still holding the last failed attempt, and that
  // text goes into the message.
  const bool up = poll(
      [&] {
        if (sound_->state() == QProcess::NotRunning) return true;
        info = runTool("pactl", {"info"}, 10s);
        return info.ok();
      },
      kLongWait, 100ms);
  if (!up || !info.ok()) fail("pulseaudio did not come up: " + QString::fromUtf8(info.err));
}

// --- the program -----------------------------------------------------------------------------

void DesktopSession::startOnSection(const QString& section) {
  // The settings are written before the program starts, so it comes up with them already stored.
  AppStatePersistenceCompanion settings;
  settings.lastActiveRootSection = section;
  seedSettings(settings);
  start();
  waitForWindow();
}

QRect DesktopSession::startWithWindow(const AppStatePersistenceCompanion& settings) {
  seedSettings(settings);
  start();
  waitForWindow();
  // Only the height is waited for; width and position are returned as found. A stored height is
  // required: a null one counts as 0, which no shown window has, and the wait would fail.
  const int height = settings.windowHeight.value().value_or(0);
  if (!poll([&] { return windowGeometry().height() == height; }))
    fail(QStringLiteral("the window never took its stored height of %1").arg(height));
  return windowGeometry();
}

// Takes effect at the next start() and stays for later restarts. start() inserts these values
// last, so they win over its own.
void DesktopSession::setProgramEnvironment(const QString& name, const QString& value) {
  extra_.insert(name, value);
}

void DesktopSession::start(bool waitForRootView, const QStringList& arguments) {
  if (running()) fail("the program was already started");
  // A program that has ended may be started again: what a restart finds is on disk.
  readProgram();
  // Must come before err_ is cleared below, or the warnings of the previous run would be lost
  // unreported.
  checkNoQmlWarnings();
  program_ = std::make_unique<QProcess>();
  out_.clear();
  err_.clear();
  // The old window id belongs to the ended process. Once it is empty, key, click and the others
  // look the new window up.
  window_.clear();
  QProcessEnvironment env = environment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("SORVELLA_STARTUP_PROBE", "1");
  // Joins the accessibility bus without waiting for a screen reader to ask for it.
  env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  env.insert("XDG_DOCUMENTS_DIR", home() + "/Documents");
  for (const QString& name : extra_.keys()) env.insert(name, extra_.value(name));
  program_->setProcessEnvironment(env);
  program_->setWorkingDirectory(home());
  program_->start(test::binDir() + "/sorvella", arguments);
  if (!program_->waitForStarted(30000)) fail("sorvella did not start: " + program_->errorString());
  // This fails early if the program ends before showing its view, since waitForOutput stops at the
  // program's end.
  if (waitForRootView && !waitForOutput("sorvella: root view shown"))
    fail("sorvella showed no root view; it wrote:\n" + QString::fromUtf8(err_));
}

// True from the moment the process is starting. The state is refreshed by Qt's events and waits,
// so loop on this through poll().
bool DesktopSession::running() const {
  return program_ && program_->state() != QProcess::NotRunning;
}

// A line counts if it names a qrc:/ file in the default category and also has one of the two error
// texts; other log lines pass. It records the failure without throwing, so the destructor can call
// it.
void DesktopSession::checkNoQmlWarnings() {
  QByteArrayList found;
  for (const QByteArray& line : err_.split('\n'))
    if (line.contains("default: qrc:/") &&
        (line.contains("Error:") || line.contains("Unable to assign")))
      found << line;
  if (!found.isEmpty())
    ADD_FAILURE() << "sorvella logged from its QML:\n" << found.join('\n').toStdString();
}

// Reading empties the QProcess buffers, so all readers go through out_ and err_, which collect
// everything since the last start. Taking output directly from program_ would hide it from the
// others.
void DesktopSession::readProgram() {
  if (!program_) return;
  out_ += program_->readAllStandardOutput();
  err_ += program_->readAllStandardError();
}

// Searches all that was written since the start, so a text that came before the call is found at
// once. To wait for a second occurrence, a test needs another sign.
bool DesktopSession::waitForOutput(const QByteArray& text, std::chrono::milliseconds limit) {
  const auto seen = [&] {
    readProgram();
    return out_.contains(text) || err_.contains(text);
  };
  poll([&] { return seen() || !running(); }, limit);
  // Looks once more after the wait: the program may have written the text just before it ended.
  return seen();
}

QByteArray DesktopSession::programOutput() {
  readProgram();
  return out_;
}

QByteArray DesktopSession::programErrors() {
  readProgram();
  return err_;
}

// Empty means the program was never started or still runs at the limit; -1 means it crashed or was
// killed; anything else is its own exit code. program_ is kept, so the result can be asked for
// again.
std::optional<int> DesktopSession::waitForExit(std::chrono::milliseconds limit) {
  if (!program_) return std::nullopt;
  if (!poll(
          [&] {
            readProgram();
            return !running();
          },
          limit))
    return std::nullopt;
  // Picks up what arrived between the last read in the loop and the end of the process.
  readProgram();
  if (program_->exitStatus() != QProcess::NormalExit) return -1;
  return program_->exitCode();
}

// Ends the program with no chance to save or clean up. program_ stays, with an abnormal exit
// status, so quit() afterwards returns -1, and start() may be called again.
void DesktopSession::kill() {
  if (!running()) return;
  program_->kill();
  program_->waitForFinished(30000);
  readProgram();
}

void DesktopSession::pause() {
  if (!running()) fail("the program is not running");
  // The leading :: picks the system call over this class's own kill(). A stopped process still
  // counts as running, and it doesn't act on a terminate request, so stop() gets rid of it by the
  // kill after five seconds.
  if (::kill(static_cast<pid_t>(program_->processId()), SIGSTOP) != 0)
    fail("the program could not be stopped");
}

int DesktopSession::quit(std::chrono::milliseconds limit) {
  // A program that has already ended reports the code it ended with; one that crashed or was never
  // started gives -1.
  if (!running())
    return program_ && program_->exitStatus() == QProcess::NormalExit ? program_->exitCode() : -1;
  program_->write("close\n");
  // Tests whether there is a code, not its value, so a clean exit with 0 is returned here and not
  // taken for a timeout.
  if (auto code = waitForExit(limit)) return *code;
  stop(program_);
  return -1;
}

// --- the X display ---------------------------------------------------------------------------

QString DesktopSession::waitForWindow(std::chrono::milliseconds limit) {
  if (!program_) fail("the program was not started");
  const QString pid = QString::number(program_->processId());
  QString found;
  poll(
      [&] {
        readProgram();
        const ToolResult r = runTool("xdotool", {"search", "--onlyvisible", "--pid", pid}, 10s);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        // Splitting empty output yields one empty piece, not an empty list, hence the test of the
        // first line itself.
        if (r.ok() && !lines.isEmpty() && !lines.front().isEmpty())
          found = QString::fromUtf8(lines.front());
        return !found.isEmpty() || !running();
      },
      limit, 200ms);
  if (found.isEmpty()) fail("sorvella showed no window; it wrote:\n" + QString::fromUtf8(err_));
  window_ = found;
  return found;
}

// Reads NAME=number lines: X=100, Y=50, WIDTH=800 and HEIGHT=600 give a rectangle at (100, 50) of
// 800 by 600. A name that is absent counts as 0. The window is asked anew at each call, so a move
// or resize shows.
QRect DesktopSession::windowGeometry() {
  if (window_.isEmpty()) waitForWindow();
  const ToolResult r = runTool("xdotool", {"getwindowgeometry", "--shell", window_});
  if (!r.ok()) fail("xdotool getwindowgeometry failed: " + QString::fromUtf8(r.err));
  QHash<QByteArray, int> values;
  for (const QByteArray& line : r.out.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
  }
  return {values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")};
}

void DesktopSession::resizeWindow(const QSize& size) {
  if (window_.isEmpty()) waitForWindow();
  const ToolResult r = runTool("xdotool", {"windowsize", window_, QString::number(size.width()),
                                           QString::number(size.height())});
  if (!r.ok()) fail("xdotool windowsize failed: " + QString::fromUtf8(r.err));
  // The tool's success means the request was sent, not that the window has taken the size, so the
  // geometry is polled until it matches exactly.
  if (!poll([&] { return windowGeometry().size() == size; }))
    fail(QStringLiteral("the window never took the size %1 x %2")
             .arg(size.width())
             .arg(size.height()));
}

// For windows other than the program's main one: it takes the last match, leaves window_ alone,
// and doesn't stop early if the program ends. Pass the id on to keyIn or typeIn.
QString DesktopSession::waitForWindowOfClass(const QString& className,
                                             std::chrono::milliseconds limit) {
  QString found;
  poll(
      [&] {
        const ToolResult r =
            runTool("xdotool", {"search", "--onlyvisible", "--class", className}, 10s);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        if (r.ok() && !lines.isEmpty() && !lines.back().isEmpty())
          found = QString::fromUtf8(lines.back());
        return !found.isEmpty();
      },
      limit, 200ms);
  if (found.isEmpty()) fail("no window of class " + className + " showed");
  return found;
}

void DesktopSession::keyIn(const QString& window, const QString& keys) {
  // No window manager runs: the focus is set on the window itself, then the keys go through
  // XTEST to whatever holds the focus, exactly as a keyboard's would.
  const ToolResult focus = runTool("xdotool", {"windowfocus", "--sync", window});
  if (!focus.ok()) fail("xdotool windowfocus failed: " + QString::fromUtf8(focus.err));
  const ToolResult r = runTool("xdotool", {"key", keys});
  if (!r.ok()) fail("xdotool key failed: " + QString::fromUtf8(r.err));
}

void DesktopSession::typeIn(const QString& window, const QString& text) {
  runTool("xdotool", {"windowfocus", "--sync", window});
  // Leaves 60 milliseconds between keystrokes. The text is a single argument, so its spaces are
  // typed as they are.
  const ToolResult r = runTool("xdotool", {"type", "--delay", "60", text});
  if (!r.ok()) fail("xdotool type failed: " + QString::fromUtf8(r.err));
}

void DesktopSession::key(const QString& keys) {
  if (window_.isEmpty()) waitForWindow();
  keyIn(window_, keys);
}

void DesktopSession::type(const QString& text) {
  if (window_.isEmpty()) waitForWindow();
  typeIn(window_, text);
}

// Takes coordinates within the window, while the pointer moves on the screen: with the window at
// (100, 50), click(10, 20) lands on (110, 70).
void DesktopSession::click(int x, int y, int button) {
  if (window_.isEmpty()) waitForWindow();
  movePointer(windowGeometry().topLeft() + QPoint(x, y));
  const ToolResult r = runTool("xdotool", {"click", QString::number(button)});
  if (!r.ok()) fail("xdotool click failed: " + QString::fromUtf8(r.err));
}

QString DesktopSession::screenshot(const QString& name) {
  QDir().mkpath(screenshotDir());
  // Null outside a running test; the file name then has no prefix. Otherwise suite and test name
  // come first, which keeps equal picture names of different tests apart.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString test =
      info ? QStringLiteral("%1-%2-").arg(info->test_suite_name(), info->name()) : QString();
  // Parameterised tests have slashes in their names, which would be read as folders.
  test.replace(u'/', u'_');
  const QString path = QDir(screenshotDir()).absoluteFilePath(test + name + ".png");
  const ToolResult r = runTool("import", {"-window", "root", path});
  // Only records a failure, so a missing picture doesn't cut short the test or the tear-down that
  // asked for it.
  if (!r.ok()) ADD_FAILURE() << "screenshot failed: " << text(r.err);
  return path;
}

QImage DesktopSession::screenImage() {
  const QString path = root_.filePath("screen.png");
  // Without this, a capture that wrote nothing could be mistaken for a new one by reading the
  // previous picture.
  QFile::remove(path);
  const ToolResult r = runTool("import", {"-window", "root", path});
  if (!r.ok()) fail("screen capture failed: " + QString::fromUtf8(r.err));
  QImage image(path);
  if (image.isNull()) fail("screen capture unreadable");
  // One fixed format makes captures comparable pixel by pixel. The whole root window is captured,
  // so positions in the image are screen coordinates.
  return image.convertToFormat(QImage::Format_RGB32);
}

// Compares each capture with the one before it and stops at the first equal pair. At the limit it
// returns the latest capture without failing, so a screen that keeps moving gives an unsettled
// picture.
QImage DesktopSession::settledScreenImage(std::chrono::milliseconds limit) {
  QImage last = screenImage();
  poll(
      [&] {
        QImage next = screenImage();
        const bool same = next == last;
        last = std::move(next);
        return same;
      },
      limit, 200ms);
  return last;
}

// Gives the share of differing pixels, from 0 to 1; how much a pixel differs doesn't count. In
// images of 100 by 100, 50 changed pixels give 0.005. Different sizes count as wholly different,
// and so do null images, which also keeps the division from having a zero below it.
double DesktopSession::difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  qint64 differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) differing += p[col] != q[col];
  }
  return double(differing) / double(qint64(x.width()) * x.height());
}

// --- the session bus -------------------------------------------------------------------------

QDBusConnection DesktopSession::bus() const {
  // Opens the connection on the first call; later calls get the same one back by its name, until
  // the destructor disconnects it.
  return QDBusConnection::connectToBus(busAddress_, busConnection_);
}

void DesktopSession::waitForMpris(std::chrono::milliseconds limit) {
  const bool up = poll(
      [&] {
        readProgram();
        auto* iface = bus().interface();
        // The interface can be null while the connection isn't open, so that round counts as not
        // yet. A program that ends also stops the wait and is told apart below.
        return (iface && iface->isServiceRegistered(kMprisName).value()) || !running();
      },
      limit, 100ms);
  if (!up || !running())
    fail("sorvella never owned " + kMprisName + "; it wrote:\n" + QString::fromUtf8(err_));
}

// Returns an invalid value on an error or after ten seconds without a reply, and doesn't throw, so
// a test can poll it while the program is still settling.
QVariant DesktopSession::mprisProperty(const QString& name) {
  QDBusMessage call = QDBusMessage::createMethodCall(kMprisName, kMprisPath,
                                                     "org.freedesktop.DBus.Properties", "Get");
  call << kMprisPlayer << name;
  const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  // Get wraps its answer in a D-Bus variant; this takes out the value inside.
  const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
  // Maps (the track metadata) arrive still marshalled.
  if (value.userType() == qMetaTypeId<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::MapType) return qdbus_cast<QVariantMap>(argument);
  }
  return value;
}

// Unlike mprisProperty this throws when the call fails, a timeout included, since a command that
// didn't arrive would make the rest of the test meaningless.
void DesktopSession::mprisCall(const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kMprisName, kMprisPath, kMprisPlayer, method);
  call.setArguments(arguments);
  const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
  if (reply.type() == QDBusMessage::ErrorMessage)
    fail("MPRIS " + method + " failed: " + reply.errorMessage());
}

// --- the sound server ------------------------------------------------------------------------

QString DesktopSession::sinkInputs() {
  return QString::fromUtf8(runTool("pactl", {"list", "sink-inputs"}).out);
}

bool DesktopSession::soundReachesSink(std::chrono::milliseconds limit) {
  // Each call makes a new recording that ends with this statement, so sound recorded by an earlier
  // call doesn't count.
  return SinkRecording(environment()).heard(limit);
}

DesktopSession::SinkRecording::SinkRecording(const QProcessEnvironment& environment) {
  record_.setProcessEnvironment(environment);
  // The sink's name must match the one loaded in startSound; its monitor gives back what is played
  // into it. The format is one channel of 16-bit samples, two bytes each, which is what the casts
  // in peakLevel and heard rely on.
  record_.start("parec", {"--device=test_sink.monitor", "--raw", "--format=s16le", "--channels=1",
                          "--rate=8000", "--latency-msec=50"});
  record_.waitForStarted(10000);
}

DesktopSession::SinkRecording::~SinkRecording() {
  if (record_.state() == QProcess::NotRunning) return;
  record_.terminate();
  if (!record_.waitForFinished(5000)) record_.kill();
  record_.waitForFinished(5000);
}

// Returns the loudest sample of a stretch as a share of full scale, 0 for silence. The stretch
// begins after skip and lasts for length. The wait allows 30 seconds beyond that; if it runs out
// or parec ends, the peak so far is returned.
double DesktopSession::SinkRecording::peakLevel(std::chrono::milliseconds skip,
                                                std::chrono::milliseconds length) {
  // parec records 8000 samples a second; counting samples, not the clock, keeps a loaded
  // machine from moving the window.
  constexpr qint64 kRate = 8000;
  // Drops what was buffered before the call, so that the count starts near the present.
  record_.readAllStandardOutput();
  const qint64 first = skip.count() * kRate / 1000;
  // A skip of 500 ms and a length of 1000 ms take samples 4000 up to, but not including, 12000.
  const qint64 last = first + length.count() * kRate / 1000;
  qint64 seen = 0;
  int peak = 0;
  poll(
      [&] {
        record_.waitForReadyRead(50);
        const QByteArray bytes = record_.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        for (qsizetype i = 0; i < bytes.size() / 2; ++i, ++seen) {
          // Widened to int first, because the absolute value of -32768 doesn't fit in 16 bits.
          // That sample gives a level of exactly 1.0.
          if (seen >= first && seen < last) peak = std::max(peak, std::abs(int(samples[i])));
        }
        return seen >= last || record_.state() == QProcess::NotRunning;
      },
      skip + length + 30s, 10ms);
  return peak / 32768.0;
}

// Stops at the first sample beyond 64 either way, about 0.2 percent of full scale; anything
// quieter counts as silence. The finding is kept in heard_, so once sound was heard, later calls
// on this recording also say so.
bool DesktopSession::SinkRecording::heard(std::chrono::milliseconds limit) {
  poll(
      [&] {
        record_.waitForReadyRead(50);
        const QByteArray bytes = record_.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        for (qsizetype i = 0; i < bytes.size() / 2 && !heard_; ++i)
          heard_ = samples[i] > 64 || samples[i] < -64;
        return heard_ || record_.state() == QProcess::NotRunning;
      },
      limit, 10ms);
  return heard_;
}

// --- the fixture -----------------------------------------------------------------------------

void DesktopTest::TearDown() {
  // Must come before the reset, while the display and the program's collected output still exist.
  if (session_ && HasFailure()) {
    session_->screenshot(QStringLiteral("failure"));
    std::fprintf(stderr, "sorvella wrote:\n%s\n", session_->programErrors().constData());
  }
  // Ends the session inside the test, so the QML errors its destructor reports are counted against
  // this test. They come too late for the picture above.
  session_.reset();
}

// Prints the program's output on failure like DesktopTest, but takes no screenshot. session_ may
// be empty here, if the test never made a session.
void LateDesktopTest::TearDown() {
  if (session_ && HasFailure())
    std::fprintf(stderr, "sorvella wrote:\n%s\n", session_->programErrors().constData());
  session_.reset();
}

}  // namespace sorvella::e2e
