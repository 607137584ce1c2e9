// The tracks table and the album grid over a very large catalogue (1,000,000 tracks unless
// told otherwise), as a user meets them:
//  - the tracks table opened: from the page's creation to all rows on screen;
//  - a new search typed into the table's search field, a key at a time (one character, then
//    more, then back again with Backspace down to the empty search), and a word typed fast:
//    per key, the time from the key event to the frame that shows the rows for the new text,
//    and the UI thread's longest turn meanwhile;
//  - the tracks table's first rows, the page opened again and again: the UI thread's processor
//    time from the rows' arrival in the table's model to the frame that shows them, and its
//    longest turn meanwhile (the turn that makes the visible rows and their cells);
//  - the tracks table scrolled a page per frame, and 8 px a frame;
//  - the "Albums" grid (year-sorted, grouped): opened, then scrolled a page per frame: the UI
//    thread's longest turn and how many turns took over 16 ms of its processor time.
// The longest turn is taken on the clock (a busy machine stretches it) and as the UI thread's
// own processor time (only its own work stretches that); each scrolled frame's processor time is
// also split into moving the list and showing the frame. "grid" after the count measures only
// the album grid; "rows" only the tracks table's first rows and its scrolling.
// LARGE_CATALOGUE_TRACE=1 also prints the first and the long frames of each scroll, and when
// each scroll starts and ends, for a profile of the scroll alone.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software large_catalogue_ui [tracks [grid|rows]]
//   DISPLAY=:N QT_QPA_PLATFORM=xcb large_catalogue_ui [tracks]   (the program's renderer and
//                                                                render loop on that display)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>

#include "bench/support/catalogue_run.h"
#include "bench/support/quick_page.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "core/paths.h"
#include "features/albums/album_grid_model.h"
#include "features/root/app_registrations.h"
#include "features/tracks_table/tracks_table_model.h"
#include "features/tracks_table/tracks_table_state.h"
#include "platform/channels/directories.h"
#include "platform/channels/services.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/track_art.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge.h"

using namespace sorvella;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 120000) {
  QElapsedTimer limit;
  limit.start();
  while (!done()) {
    if (limit.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  }
  return true;
}

void idle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void sendKey(QQuickWindow& window, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &release);
}

// Whether the table shows the rows of `search`: its row list computed and in the model.
bool showsRowsOf(platform::ProviderContainer& container, TracksTableModel* model,
                 const QString& search) {
  if (model->search() != search) return false;
  const auto rows = container.read(filteredTracksProvider(TracksFilter{search}));
  return !rows.isLoading() && rows.hasData() && rows.value()->size() == model->count();
}

qsizetype tilesUnder(QQuickItem* item) {
  qsizetype n = item->objectName() == QLatin1String("albumTile") ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += tilesUnder(child);
  return n;
}

// Scrolls `list` by `step` pixels a frame for `frames` frames and prints the frame times and the
// UI thread's turns meanwhile, each frame's processor time in its two parts: moving the list
// (rows handed their data) and showing the frame (polish and, offscreen, drawing).
void scrollFrames(QQuickWindow& window, QQuickItem* list, const char* what, double step,
                  int frames) {
  bench::StallMeter meter;
  std::vector<double> frameMs;
  double longestMoveMs = 0, longestShowMs = 0, moveMs = 0, showMs = 0;
  // LARGE_CATALOGUE_TRACE=1: when each pass starts and ends on the monotonic clock, to cut it
  // out of a profile (perf record -k CLOCK_MONOTONIC, perf report --time).
  const bool trace = qEnvironmentVariableIsSet("LARGE_CATALOGUE_TRACE");
  const auto mark = [&](const char* when) {
    if (!trace) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("  %s %s at %lld.%06ld\n", what, when, qlonglong(now.tv_sec), now.tv_nsec / 1000);
  };
  mark("starts");
  meter.start();
  for (int i = 0; i < frames; ++i) {
    QElapsedTimer frame;
    frame.start();
    const double before = bench::threadCpuNs();
    list->setProperty("contentY", list->property("contentY").toDouble() + step);
    const double moved = bench::threadCpuNs();
    bench::showOneFrame(window);
    const double shown = bench::threadCpuNs();
    longestMoveMs = std::max(longestMoveMs, (moved - before) / 1e6);
    longestShowMs = std::max(longestShowMs, (shown - moved) / 1e6);
    moveMs += (moved - before) / 1e6;
    showMs += (shown - moved) / 1e6;
    // Traced: the first frames (a scroll's first rows) and every long move, with the tiles the
    // list then holds (more than before: tiles were made in that frame).
    if (trace && ((moved - before) / 1e6 > 5 || i < 6))
      std::printf("  frame %d: moving %.1f ms, showing %.1f ms CPU; %lld tiles\n", i,
                  (moved - before) / 1e6, (shown - moved) / 1e6, qlonglong(tilesUnder(list)));
    frameMs.push_back(double(frame.nsecsElapsed()) / 1e6);
  }
  meter.stop();
  mark("ends");
  std::sort(frameMs.begin(), frameMs.end());
  std::printf(
      "%s: %d frames, mean %.1f ms, longest %.1f ms; longest UI turn %.1f ms (%.1f ms CPU); %d "
      "of %d turns over 16 ms CPU\n",
      what, frames, std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frames),
      frameMs.back(), meter.longestWallMs(), meter.longestCpuMs(), meter.cpuTurnsOverAFrame(),
      meter.turns());
  std::printf(
      "  moving the list %.1f ms CPU a frame (longest %.1f ms), showing the frame %.1f ms "
      "(longest %.1f ms)\n",
      moveMs / frames, longestMoveMs, showMs / frames, longestShowMs);
}

// A list at rest scrolled a page per frame, then 8 px a frame.
void scrollPasses(QQuickWindow& window, QQuickItem* list, const QString& what) {
  // Traced, a few seconds more: time to attach a profiler to the scroll alone.
  idle(qEnvironmentVariableIsSet("LARGE_CATALOGUE_TRACE") ? 4000 : 500);
  scrollFrames(window, list, qPrintable(what + QStringLiteral(", a page per frame")),
               list->height(), 300);
  scrollFrames(window, list, qPrintable(what + QStringLiteral(", 8 px a frame")), 8, 200);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The tracks table opened `times` times, each on rows computed afresh (the last page's rows are
// disposed of with it), as at a start: per opening, the UI thread's processor time from the
// rows' arrival in the model to the frame that shows them, and its longest turn meanwhile.
// Leaves the last page open and returns it.
QQuickItem* firstRows(QQmlEngine& engine, QQuickWindow& window, int count, int times) {
  std::vector<double> cpu, longestCpu, longestWall;
  QQuickItem* page = nullptr;
  for (int i = 0; i < times; ++i) {
    if (page) {
      delete page;
      idle(300);
    }
    page = bench::makePage(engine, window, "TracksTable", window.size());
    auto* model = qobject_cast<TracksTableModel*>(page->property("tableModel").value<QObject*>());
    if (!model) std::exit(1);
    bench::StallMeter meter;
    double arrived = -1;
    QObject::connect(model, &TracksTableModel::countChanged, model, [&] {
      if (arrived >= 0 || model->count() == 0) return;
      arrived = bench::threadCpuNs();
      meter.start();
    });
    if (!waitUntil([&] { return model->count() == count; })) {
      std::fprintf(stderr, "the tracks table did not show its rows\n");
      std::exit(1);
    }
    bench::showOneFrame(window);
    meter.stop();
    cpu.push_back((bench::threadCpuNs() - arrived) / 1e6);
    longestCpu.push_back(meter.longestCpuMs());
    longestWall.push_back(meter.longestWallMs());
    idle(100);
  }
  std::printf("tracks table first rows, %d openings:", times);
  for (size_t i = 0; i < cpu.size(); ++i)
    std::printf(" %.1f/%.1f/%.1f", cpu[i], longestCpu[i], longestWall[i]);
  std::printf(
      " (ms: CPU from rows to frame / longest turn CPU / longest turn on the clock)\n"
      "  medians: %.1f ms CPU from rows to frame; longest turn %.1f ms CPU, %.1f ms on the "
      "clock\n",
      median(cpu), median(longestCpu), median(longestWall));
  return page;
}

struct KeyFigures {
  QString text;
  int rows = 0;
  double toRowsMs = 0;
  double longestWallMs = 0;
  double longestCpuMs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bench::preferOffscreen();
  QGuiApplication app(argc, argv);
  bench::prepareQuick();
  const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
  const bool onlyGrid = argc > 2 && qstrcmp(argv[2], "grid") == 0;
  const bool onlyRows = argc > 2 && qstrcmp(argv[2], "rows") == 0;

  QTemporaryDir temporary;
  const QString support = temporary.path() + QStringLiteral("/support");
  const QString docs = temporary.path() + QStringLiteral("/docs");
  platform::setDirectoriesService({[support]() -> QCoro::Task<QString> { co_return support; },
                                   [docs]() -> QCoro::Task<QString> { co_return docs; }});
  platform::registerCoverCacheIndexService(
      platform::desktopCoverCacheIndexService([support] { return support; }));
  bench::awaitVoid(Paths::setupPaths());
  // The grid asks the tagging library for embedded covers, as in the program.
  bench::awaitVoid(TagBridge::instance().init());

  QElapsedTimer making;
  making.start();
  const TracksState catalogue =
      catalogue::buildCatalogue(bench::syntheticTracks(count), true, kDefaultSplitCharacters);
  std::printf("%d tracks in %lld albums (%lld ms to make)\n", count,
              qlonglong(catalogue.albums.size()), making.elapsed());
  platform::ProviderContainer container(bench::fixedCatalogue([&catalogue] { return catalogue; }));
  platform::ProviderContainer::setRoot(&container);
  bench::awaitTask(container.readFuture(tracksProvider));

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  registerShellProvidersForQml();
  registerTrackArtForQml();
  prepareQmlEngine(engine);
  QQuickWindow window;
  window.resize(1280, 900);
  // The engine incubates with the window, as the program's window does.
  engine.setIncubationController(window.incubationController());
  window.show();
  window.requestActivate();
  waitUntil([&] { return window.isExposed(); }, 10000);

  // ------------------------------------------------------------------ the tracks table's rows
  if (onlyRows) {
    QQuickItem* page = firstRows(engine, window, count, 9);
    auto* list = page->findChild<QQuickItem*>(QStringLiteral("tracksTableRows"));
    if (!list) return 1;
    scrollPasses(window, list, "tracks table");
    delete page;
    platform::ProviderContainer::setRoot(nullptr);
    return 0;
  }

  // ------------------------------------------------------------------ the tracks table
  if (!onlyGrid) {
    bench::StallMeter stalls;
    QElapsedTimer opening;
    opening.start();
    stalls.start();
    QQuickItem* page = bench::makePage(engine, window, "TracksTable", window.size());
    auto* model = qobject_cast<TracksTableModel*>(page->property("tableModel").value<QObject*>());
    if (!model || !waitUntil([&] { return model->count() == count; })) {
      std::fprintf(stderr, "the tracks table did not show its rows\n");
      return 1;
    }
    bench::showOneFrame(window);
    stalls.stop();
    std::printf(
        "tracks table opened: %d rows on screen after %lld ms; longest UI turn %.1f ms "
        "(%.1f ms CPU)\n",
        model->count(), opening.elapsed(), stalls.longestWallMs(), stalls.longestCpuMs());

    auto* field = page->findChild<QQuickItem*>(QStringLiteral("tracksTableSearch"));
    field->forceActiveFocus();
    idle(200);
    if (!field->hasActiveFocus()) {
      std::fprintf(stderr, "the search field takes no focus\n");
      return 1;
    }

    std::vector<KeyFigures> keys;
    // One key and what the field then holds, until its rows are on screen.
    const auto typeKey = [&](int key, const QString& text) {
      KeyFigures k;
      bench::StallMeter meter;
      QElapsedTimer timer;
      meter.start();
      timer.start();
      sendKey(window, key, text);
      k.text = field->property("text").toString();
      if (!waitUntil([&] { return showsRowsOf(container, model, k.text); })) {
        std::fprintf(stderr, "no rows for \"%s\"\n", qPrintable(k.text));
        std::exit(1);
      }
      bench::showOneFrame(window);
      k.toRowsMs = double(timer.nsecsElapsed()) / 1e6;
      // A pause between keys, as a person types: what a key leaves to do after its rows show
      // (disposing of the rows before) counts in its turns.
      idle(150);
      meter.stop();
      k.rows = model->count();
      k.longestWallMs = meter.longestWallMs();
      k.longestCpuMs = meter.longestCpuMs();
      keys.push_back(k);
    };
    const QString typed = QStringLiteral("river m");
    for (QChar c : typed) typeKey(c == u' ' ? Qt::Key_Space : c.toUpper().unicode(), QString(c));
    for (qsizetype i = 0; i < typed.size(); ++i) typeKey(Qt::Key_Backspace, QString());
    std::printf("search typed a key at a time (time from the key to its rows on screen):\n");
    for (const KeyFigures& k : keys) {
      std::printf("  %-10s %7d rows  %7.1f ms to rows  longest UI turn %6.1f ms (%6.1f ms CPU)\n",
                  qPrintable(QStringLiteral("\"%1\"").arg(k.text)), k.rows, k.toRowsMs,
                  k.longestWallMs, k.longestCpuMs);
    }

    // A word typed fast, 40 ms between keys: the rows of the whole word, from its last key.
    {
      bench::StallMeter meter;
      meter.start();
      QElapsedTimer timer;
      for (QChar c : QStringLiteral("golden")) {
        timer.start();
        sendKey(window, c.toUpper().unicode(), QString(c));
        idle(40);
      }
      const QString text = field->property("text").toString();
      waitUntil([&] { return showsRowsOf(container, model, text); });
      bench::showOneFrame(window);
      meter.stop();
      std::printf(
          "\"%s\" typed fast: %d rows on screen %.1f ms after its last key; longest UI "
          "turn %.1f ms (%.1f ms CPU)\n",
          qPrintable(text), model->count(), double(timer.nsecsElapsed()) / 1e6,
          meter.longestWallMs(), meter.longestCpuMs());
    }
    delete page;
    idle(300);
  }

  // ------------------------------------------------------------------ the album grid
  {
    bench::StallMeter stalls;
    QElapsedTimer opening;
    opening.start();
    stalls.start();
    QQuickItem* page = bench::makePage(engine, window, "AlbumGrid", window.size());
    auto* grid = qobject_cast<AlbumGridModel*>(page->property("gridModel").value<QObject*>());
    auto* list = page->findChild<QQuickItem*>(QStringLiteral("albumGridRows"));
    if (!grid || !list ||
        !waitUntil([&] { return grid->albumCount() > 0 && grid->rowCount() > 0; })) {
      std::fprintf(stderr, "the album grid did not show its albums\n");
      return 1;
    }
    bench::showOneFrame(window);
    stalls.stop();
    std::printf(
        "album grid opened: %d albums in %d rows on screen after %lld ms; longest UI "
        "turn %.1f ms (%.1f ms CPU)\n",
        grid->albumCount(), grid->rowCount(), opening.elapsed(), stalls.longestWallMs(),
        stalls.longestCpuMs());
    scrollPasses(window, list, "album grid");
    delete page;
  }
  platform::ProviderContainer::setRoot(nullptr);
  return 0;
}
