// startup_timeline: where the time and the memory of a start go, at a catalogue of N tracks.
//
//   startup_timeline <sorvella> [tracks] [runs] [cache folder]
//       tracks: 100000 when not given; runs: 5; cache folder: /tmp/sorvella-startup-cache
//
// The first use at a size makes, under the cache folder, a home whose catalogue holds N
// synthetic tracks (bench/support/synthetic_tracks.h) and opens on Tracks, and a library folder
// holding an empty file for every track with the track's stored modification time, so the
// start's quick scan finds every file unchanged; later uses take them as they are.
//
// Each run starts the program on a fresh copy of that home, on an X server of its own (Xvfb,
// 1280 × 800) with a private session bus, with SORVELLA_STARTUP_TIMELINE=1. It prints the
// program's marks (ms from the launch), then the resident memory once the start-up scan is done
// and the screen has had a second more (and the peak, VmHWM, the scan's transient included), split
// by what the memory is (heap, other anonymous memory, the program's and Qt's libraries, other
// libraries, fonts, GPU buffers, other files). With the marks come the UI thread's longest turn
// after the first frame and after the first rows (the program's watchdog reports every turn over 16
// ms; STARTUP_TIMELINE_TURNS=1 lists them all). The last lines are the medians over the runs.
//
// Anonymous memory is split further: the allocator's arenas (glibc's 64 MB heaps, one for each
// thread that allocated while another held the lock), the QML engine's JavaScript heap, and
// other anonymous mappings (blocks big enough to be mapped on their own, thread stacks).
//
// STARTUP_TIMELINE_HEAP=1 runs the program under heaptrack and adds, per run, what the live
// heap holds by owner (catalogue, tracks-table index, icon fonts, QML, ...): the allocations
// still held when the resident memory is taken, each counted to the first owner on its call
// stack. heaptrack slows the program down some ten times, and its own bookkeeping is in the
// resident figure of such a run; the owners' figures are the program's alone.
#include <signal.h>
#include <sys/stat.h>
#include <utime.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "bench/support/synthetic_tracks.h"
#include "db/tables/app_state_persistence_table.h"
#include "db/tables/library_locations_table.h"

namespace {

using sorvella::Track;

double bootMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

[[noreturn]] void die(const QString& why) {
  std::fprintf(stderr, "startup_timeline: %s\n", why.toLocal8Bit().constData());
  std::exit(1);
}

// The home template and library folder at `count` tracks, made when missing.
QString prepared(const QString& cache, int count) {
  const QString base = QDir(cache).filePath(QString::number(count));
  const QString done = base + "/ready";
  if (QFileInfo::exists(done)) return base;
  QDir(base).removeRecursively();
  const QString music = base + "/music";
  const QString home = base + "/home";
  QDir().mkpath(home + "/.local/share/sorvella/db");
  for (const char* sub : {"/.config", "/.cache", "/Documents"}) QDir().mkpath(home + sub);
  QElapsedTimer timer;
  timer.start();
  // The files first: a catalogue row for a missing file would be dropped by the quick scan.
  const std::vector<Track> tracks = sorvella::bench::syntheticTracks(count);
  const qsizetype prefix = qsizetype(qstrlen(sorvella::bench::kSyntheticMusicFolder));
  for (const Track& t : tracks) {
    const QString path = music + t.path.mid(prefix);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) die("cannot write " + path);
    file.close();
    const time_t modified = time_t(t.lastModified.toSecsSinceEpoch());
    utimbuf times{modified, modified};
    if (::utime(QFile::encodeName(path).constData(), &times) != 0) die("cannot time " + path);
  }
  std::printf("%d files in %.1f s\n", count, double(timer.restart()) / 1000);
  sorvella::bench::writeSyntheticCatalogue(home + "/.local/share/sorvella/db/db.sqlite", count,
                                           music, [&](sorvella::platform::Connection& c) {
                                             sorvella::LibraryLocationsCompanion location;
                                             location.path = music;
                                             sorvella::db::LibraryLocations::insert(c, location);
                                             sorvella::AppStatePersistenceCompanion settings;
                                             settings.lastActiveRootSection =
                                                 QStringLiteral("tracks");
                                             settings.windowX = 40;
                                             settings.windowY = 30;
                                             settings.windowWidth = 1200;
                                             settings.windowHeight = 740;
                                             sorvella::db::AppStatePersistence::insert(c, settings);
                                           });
  std::printf("catalogue in %.1f s\n", double(timer.elapsed()) / 1000);
  QFile(done).open(QIODevice::WriteOnly);
  return base;
}

int freeDisplay() {
  for (int d = 140; d < 200; ++d) {
    if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(d)) &&
        !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(d)))
      return d;
  }
  die("no free X display");
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

// glibc's arenas other than the main heap are mappings of their own, aligned to their 64 MB
// maximum size.
bool isArenaStart(const QString& range) {
  constexpr qulonglong kArenaSize = 64ull << 20;
  return range.section('-', 0, 0).toULongLong(nullptr, 16) % kArenaSize == 0;
}

// Resident memory by kind, in MB, from /proc/<pid>/smaps.
QMap<QString, double> residentByKind(qint64 pid) {
  QMap<QString, double> kinds;
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  if (!smaps.open(QIODevice::ReadOnly)) return kinds;
  static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
  QString kind;
  for (const QByteArray& raw : smaps.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (header.match(line).hasMatch()) {
      const QStringList parts = line.simplified().split(' ');
      const QString name = parts.size() >= 6 ? parts.mid(5).join(' ') : QString();
      if (name == QLatin1String("[heap]")) {
        kind = QStringLiteral("heap");
      } else if (name.isEmpty() && isArenaStart(parts.value(0))) {
        kind = QStringLiteral("allocator arenas");
      } else if (name.contains(QLatin1String("memfd:JS"))) {
        kind = QStringLiteral("qml js heap");
      } else if (name.isEmpty() || name.startsWith('[')) {
        kind = QStringLiteral("anonymous");
      } else if (name.contains(QLatin1String("/dev/dri")) || name.contains(QLatin1String("drm"))) {
        kind = QStringLiteral("gpu buffers");
      } else if (name.contains(QLatin1String("font")) || name.endsWith(QLatin1String(".ttf")) ||
                 name.endsWith(QLatin1String(".otf"))) {
        kind = QStringLiteral("fonts");
      } else if (name.contains(QLatin1String("libsorvella")) ||
                 name.contains(QLatin1String("libquillon")) ||
                 name.endsWith(QLatin1String("/sorvella"))) {
        kind = QStringLiteral("sorvella libraries");
      } else if (name.contains(QLatin1String("libQt6"))) {
        kind = QStringLiteral("qt libraries");
      } else if (name.contains(QLatin1String("swrast")) || name.contains(QLatin1String("LLVM")) ||
                 name.contains(QLatin1String("libgallium")) ||
                 name.contains(QLatin1String("dri"))) {
        kind = QStringLiteral("mesa and llvm");
      } else if (name.contains(QLatin1String(".so"))) {
        kind = QStringLiteral("other libraries");
      } else if (name.contains(QLatin1String("db.sqlite"))) {
        kind = QStringLiteral("catalogue file");
      } else {
        kind = QStringLiteral("other files");
      }
    } else if (line.startsWith(QLatin1String("Rss:"))) {
      kinds[kind] += line.simplified().split(' ').value(1).toDouble() / 1024.0;
    }
  }
  return kinds;
}

// The process below `root` (itself included) whose program is `exe`: the program itself when
// it runs under a wrapper; 0 when there is none.
qint64 processRunning(qint64 root, const QString& exe) {
  QMap<qint64, qint64> parents;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // After the command name, which may hold blanks: state, then the parent.
    parents[pid] = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
  }
  for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(it.key())).symLinkTarget() != exe) continue;
    for (qint64 p = it.key(); p > 1; p = parents.value(p, 0))
      if (p == root) return it.key();
  }
  return 0;
}

// What the live heap of a heaptrack recording holds, in MB by owner: each allocation goes to
// the first owner (in this order) that a frame of its call stack names.
QMap<QString, double> heapByOwner(const QString& recording) {
  static const std::vector<std::pair<QString, QStringList>> owners{
      {"icon fonts", {"Theme::loadIconFonts", "QFreetypeFace::getFace"}},
      {"tracks-table index and search texts", {"TracksTable", "TrackSearchTexts"}},
      {"global search", {"GlobalSearch"}},
      {"aggregate lists", {"ggregate", "buildWorks"}},
      {"album grid and art", {"AlbumGrid", "AlbumTile", "TrackArt", "albumsQuery", "AlbumsQuery"}},
      {"catalogue",
       {"catalogue::", "Catalogue", "readTrackRows", "TagTextCache", "SharedText", "NameBox",
        "OptionalUtf8Text", "CaseInsensitiveSet", "Statement::", "Connection::query", "TracksState",
        "AlbumMap", "TrackMap"}},
      {"file listing and scan", {"walkTree", "childPath", "listLibrary", "Scanning", "scanAll"}},
      {"images", {"QImage", "QQuickPixmap", "QPixmap", "QRasterPlatformPixmap"}},
      {"text shaping, glyphs, fontconfig",
       {"QFontEngine", "hb_", "FT_", "QTextEngine", "QFontDatabase", "QFontconfig", "Fc",
        "QTextLayout", "QGlyph"}},
      {"scene graph", {"QSG", "QQuickWindowPrivate", "QQuickTextNode"}},
      {"qml objects, types and js",
       {"QQml", "QV4", "QJS", "qml_register", "QQuick", "QmlIR", "QmlCacheGenerated"}},
      {"sqlite", {"sqlite3"}},
  };
  QMap<QString, double> held;
  const QString stacks = recording + ".stacks";
  QProcess print;
  print.start("heaptrack_print", {"-f", recording, "--flamegraph-cost-type", "leaked", "-F", stacks,
                                  "-p", "0", "-a", "0", "-T", "0"});
  if (!print.waitForFinished(600000) || print.exitCode() != 0) return held;
  QFile file(stacks);
  if (!file.open(QIODevice::ReadOnly)) return held;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    const qsizetype space = line.lastIndexOf(' ');
    if (space < 0) continue;
    const QString stack = QString::fromUtf8(line.left(space));
    const double mb = line.mid(space + 1).toDouble() / 1048576.0;
    QString owner = QStringLiteral("other");
    for (const auto& [name, frames] : owners) {
      if (std::any_of(frames.begin(), frames.end(),
                      [&](const QString& f) { return stack.contains(f); })) {
        owner = name;
        break;
      }
    }
    held[owner] += mb;
    held[QStringLiteral("(live heap)")] += mb;
  }
  QFile::remove(stacks);
  return held;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: startup_timeline <sorvella> [tracks] [runs] [cache folder]\n");
    return 2;
  }
  const QString exe = QFileInfo(args[1]).absoluteFilePath();
  const int count = args.size() > 2 ? args[2].toInt() : 100000;
  const int runs = args.size() > 3 ? args[3].toInt() : 5;
  const QString cache = args.size() > 4 ? args[4] : QStringLiteral("/tmp/sorvella-startup-cache");
  if (count <= 0 || runs <= 0) die("tracks and runs must be positive");
  const QString base = prepared(cache, count);

  QMap<QString, std::vector<double>> marks;
  QStringList order;
  std::vector<double> resident;
  std::vector<double> peaks;
  QMap<QString, std::vector<double>> kinds;
  for (int run = 1; run <= runs; ++run) {
    const QString work = QDir(base).filePath(QStringLiteral("run"));
    QDir(work).removeRecursively();
    if (QProcess::execute("cp", {"-a", base + "/home", work}) != 0) die("cannot copy the home");
    QDir().mkpath(work + "/run");
    QFile::setPermissions(work + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const int display = freeDisplay();
    QProcess x;
    x.start("Xvfb", {QStringLiteral(":%1").arg(display), "-screen", "0", "1280x800x24", "-nolisten",
                     "tcp"});
    if (!waitFor(
            [&] { return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
            10000))
      die("Xvfb did not start");
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForReadyRead(10000)) die("dbus-daemon did not start");
    const QString busAddress = QString::fromUtf8(bus.readLine()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", work);
    env.insert("XDG_DATA_HOME", work + "/.local/share");
    env.insert("XDG_CONFIG_HOME", work + "/.config");
    env.insert("XDG_CACHE_HOME", work + "/.cache");
    env.insert("XDG_RUNTIME_DIR", work + "/run");
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("SORVELLA_STARTUP_TIMELINE", "1");
    env.remove("QT_LOGGING_RULES");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    const bool heap = qEnvironmentVariable("STARTUP_TIMELINE_HEAP") == u"1";
    const QString recording = QDir(base).filePath(QStringLiteral("heap.run%1.zst").arg(run));
    const double launch = bootMs();
    if (heap) {
      program.start("heaptrack", {"-o", recording.chopped(4), exe});
    } else {
      program.start(exe, {});
    }
    if (!program.waitForStarted(10000)) die("sorvella did not start");

    QByteArray errors;
    static const QRegularExpression line(
        QStringLiteral(R"(^sorvella timeline: +[0-9.]+ ms (.*) \(boot ([0-9.]+)\)$)"));
    QMap<QString, double> seen;
    // Turns of the UI thread over a frame (the program's watchdog): length, and end in ms from
    // the program's own start (the figure of its marks).
    static const QRegularExpression turnLine(
        QStringLiteral(R"(^sorvella ui turn: ([0-9.]+) ms ending at ([0-9.]+) ms$)"));
    static const QRegularExpression markLine(
        QStringLiteral(R"(^sorvella timeline: +([0-9.]+) ms )"));
    std::vector<std::pair<double, double>> turns;
    QMap<QString, double> ownMs;
    const auto take = [&] {
      errors += program.readAllStandardError();
      qsizetype end;
      while ((end = errors.indexOf('\n')) >= 0) {
        const QString text = QString::fromUtf8(errors.left(end));
        errors.remove(0, end + 1);
        if (const auto t = turnLine.match(text); t.hasMatch()) {
          turns.emplace_back(t.captured(1).toDouble(), t.captured(2).toDouble());
          continue;
        }
        const auto m = line.match(text);
        if (!m.hasMatch()) continue;
        ownMs[m.captured(1)] = markLine.match(text).captured(1).toDouble();
        const QString what = m.captured(1);
        if (!order.contains(what)) order << what;
        seen[what] = m.captured(2).toDouble() - launch;
      }
    };
    const bool rows = waitFor(
        [&] {
          take();
          return seen.contains("first rows on screen") && seen.contains("start-up scan done");
        },
        180000);
    if (!rows) std::printf("run %d: no rows on screen and scan done within 180 s\n", run);
    // The program hands what the start freed back to the system right after its scan.
    waitFor(
        [&] {
          take();
          return seen.contains("freed memory released");
        },
        10000);
    waitFor(
        [&] {
          take();
          return false;
        },
        1000);
    const qint64 pid = heap ? processRunning(program.processId(), exe) : program.processId();
    const auto statusMb = [&](const QByteArray& field) {
      QFile status(QStringLiteral("/proc/%1/status").arg(pid));
      status.open(QIODevice::ReadOnly);
      for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith(field)) return l.simplified().split(' ').value(1).toDouble() / 1024.0;
      return -1.0;
    };
    const double rss = statusMb("VmRSS:");
    // The most the start ever held, its scan's transient included.
    const double peak = statusMb("VmHWM:");
    const QMap<QString, double> byKind = residentByKind(pid);
    // Under heaptrack: the program itself ends, so that the recording is whole.
    if (heap && pid > 0) {
      ::kill(pid_t(pid), SIGTERM);
      program.waitForFinished(120000);
    }
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
    program.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    x.terminate();
    x.waitForFinished(5000);

    std::printf("run %d:", run);
    for (const QString& what : order) {
      if (!seen.contains(what)) continue;
      std::printf(" %s %.0f ms;", what.toUtf8().constData(), seen[what]);
      marks[what].push_back(seen[what]);
    }
    // The UI thread's longest turn once the window is on screen, and once rows are.
    const auto longestAfter = [&](const QString& what) {
      double longest = 0, at = 0;
      int over50 = 0;
      if (!ownMs.contains(what)) return std::tuple(-1.0, 0.0, 0);
      for (const auto& [length, end] : turns) {
        if (end - length < ownMs[what]) continue;
        if (length > 50) ++over50;
        if (length > longest) std::tie(longest, at) = std::pair(length, end);
      }
      return std::tuple(longest, at, over50);
    };
    for (const char* what : {"first frame", "first rows on screen"}) {
      const auto [longest, at, over50] = longestAfter(QString::fromLatin1(what));
      if (longest < 0) continue;
      std::printf(" longest UI turn after %s %.0f ms (ending at %.0f ms), %d over 50 ms;", what,
                  longest, at, over50);
      const QString label = QStringLiteral("longest UI turn after %1").arg(QLatin1String(what));
      marks[label].push_back(longest);
      if (!order.contains(label)) order << label;
    }
    if (qEnvironmentVariableIsSet("STARTUP_TIMELINE_TURNS")) {
      std::printf("\n  UI turns over 16 ms (length, end):");
      for (const auto& [length, end] : turns) std::printf(" %.0f@%.0f", length, end);
      std::printf("\n ");
    }
    std::printf(" resident %.0f MB, peak %.0f MB (", rss, peak);
    for (auto it = byKind.begin(); it != byKind.end(); ++it) {
      std::printf("%s%s %.1f", it == byKind.begin() ? "" : ", ", it.key().toUtf8().constData(),
                  it.value());
      kinds[it.key()].push_back(it.value());
    }
    std::printf(")\n");
    if (heap) {
      const QMap<QString, double> owners = heapByOwner(recording);
      std::printf("  live heap by owner (MB):");
      for (auto it = owners.begin(); it != owners.end(); ++it)
        std::printf("%s %s %.1f", it == owners.begin() ? "" : ";", it.key().toUtf8().constData(),
                    it.value());
      std::printf("\n");
      QFile::remove(recording);
    }
    std::fflush(stdout);
    resident.push_back(rss);
    peaks.push_back(peak);
    QDir(work).removeRecursively();
  }

  std::printf("median of %d runs at %d tracks:\n", runs, count);
  for (const QString& what : order)
    std::printf("  %-26s %7.0f ms\n", what.toUtf8().constData(), median(marks[what]));
  std::printf("  %-26s %7.0f MB\n", "resident", median(resident));
  std::printf("  %-26s %7.0f MB\n", "peak resident", median(peaks));
  for (auto it = kinds.begin(); it != kinds.end(); ++it)
    std::printf("    %-24s %7.1f MB\n", it.key().toUtf8().constData(), median(it.value()));
  return 0;
}
