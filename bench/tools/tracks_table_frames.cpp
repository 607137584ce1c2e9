// Frame times of the tracks table while it scrolls through 100,000 rows, offscreen: the page
// is loaded in a window over a synthetic catalogue, scrolled by three rows per frame (and by
// whole pages in a second pass), and for every frame the time from the scroll step until the
// frame is rendered is taken on the UI thread. Prints the mean, the 99th percentile and the
// longest frame, and the same for frames that only render (no scroll), which is what the
// software renderer costs on this thread (a GPU render loop renders on its own thread).
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software tracks_table_frames [frames
//   [screenshot.png]]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

#include "bench/support/quick_page.h"
#include "bench/support/synthetic_tracks.h"
#include "features/tracks_table/tracks_table_model.h"
#include "providers/app_state_persistence.h"
#include "providers/tracks.h"

using namespace sorvella;

namespace {

class FixedTracks : public Tracks {
 public:
  QCoro::Task<TracksState> build(platform::Ref&) override {
    TracksState state;
    state.tracksById = TrackMap::of(bench::syntheticTracks(100000));
    co_return state;
  }
};

class FixedSettings : public AppStatePersistence {
 public:
  QCoro::Task<AppStatePersistenceData> build(platform::Ref&) override {
    co_return AppStatePersistenceData{};
  }
};

void report(const char* pass, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  std::printf("%-34s frames %5zu  mean %6.2f ms  p99 %6.2f ms  longest %6.2f ms\n", pass, ms.size(),
              mean, ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  bench::preferOffscreen();
  QGuiApplication app(argc, argv);
  bench::prepareQuick();
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;

  platform::ProviderContainer container(
      {platform::overrideWith(
           tracksProvider,
           std::make_shared<const platform::AsyncNotifierProvider<Tracks>>(
               "tracksProvider", false, [] { return std::make_unique<FixedTracks>(); })),
       platform::overrideWith(
           appStatePersistenceProvider,
           std::make_shared<const platform::AsyncNotifierProvider<AppStatePersistence>>(
               "appStatePersistenceProvider", false,
               [] { return std::make_unique<FixedSettings>(); }))});
  platform::ProviderContainer::setRoot(&container);

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  QQuickWindow window;
  window.resize(1280, 900);
  QQuickItem* page = bench::makePage(engine, window, "TracksTable", window.size());
  window.show();

  auto* model = qobject_cast<TracksTableModel*>(page->property("tableModel").value<QObject*>());
  auto* list = page->findChild<QQuickItem*>(QStringLiteral("tracksTableRows"));
  QElapsedTimer loading;
  loading.start();
  while (!model || model->count() < 100000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (loading.elapsed() > 60000) {
      std::fprintf(stderr, "the rows did not load\n");
      return 1;
    }
  }
  std::printf("100,000 rows shown %lld ms after the page was created\n", loading.elapsed());
  if (argc > 2) {
    // A look at the page: the first rows selected, as a person would see them.
    QCoreApplication::processEvents();
    model->clickRow(1);
    QCoreApplication::processEvents();
    window.grabWindow().save(QString::fromLocal8Bit(argv[2]));
  }

  bool swapped = false;
  qint64 beforeRendering = 0;
  QElapsedTimer frame;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  QObject::connect(
      &window, &QQuickWindow::beforeRendering, &window,
      [&] { beforeRendering = frame.nsecsElapsed(); }, Qt::DirectConnection);
  // Per frame: the whole frame, and the part before rendering (the list's layout, its
  // delegates and the scene sync), which is what stays on this thread with a GPU render loop.
  auto scroll = [&](const char* pass, double step) {
    std::vector<double> whole, beforeRender;
    for (int i = 0; i < frames; ++i) {
      frame.start();
      swapped = false;
      list->setProperty("contentY", list->property("contentY").toDouble() + step);
      window.update();
      while (!swapped) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      whole.push_back(double(frame.nsecsElapsed()) / 1e6);
      beforeRender.push_back(double(beforeRendering) / 1e6);
    }
    if (!pass) return;
    report((std::string(pass) + ", frame").c_str(), whole);
    report((std::string(pass) + ", before render").c_str(), beforeRender);
  };
  scroll(nullptr, 26);  // warm-up: delegates created, fonts cached
  scroll("no scroll", 0);
  scroll("3 rows per frame", 78);
  scroll("a page per frame", list->height());
  platform::ProviderContainer::setRoot(nullptr);
  return 0;
}
