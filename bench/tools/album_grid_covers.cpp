// Covers of the album grid over 10,000 albums, offscreen: how long the covers in view take
// to show when the grid first appears (every cover looked up, read and decoded) and when it is
// opened again (from the cover cache and the decoded covers), and the UI thread's longest turn
// while the grid scrolls slowly and a page per frame. Each album has its own cover.jpg (one
// in twenty a wide 2:1 scan). Pass a folder to keep the library and the cache between runs: a
// second run then shows what a new start of the program sees with a filled cache.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software album_grid_covers [folder [shot.png]]
//   DISPLAY=:N QT_QPA_PLATFORM=xcb album_grid_covers ...   (the renderer and render loop the
//                                                          program uses on that display)
//
// ALBUM_GRID_TRACE=1 also prints when the page is made and each time another cover shows.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <cstdio>
#include <functional>

#include "bench/support/catalogue_run.h"
#include "bench/support/quick_page.h"
#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "core/paths.h"
#include "db/track_io.h"
#include "features/root/app_registrations.h"
#include "platform/channels/directories.h"
#include "platform/channels/services.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/track_art.h"
#include "providers/tracks.h"

using namespace sorvella;

namespace {

// One distinct picture per folder, so the cache cannot fold them into one file.
void writeCover(const QString& folder, int n) {
  const QString file = folder + QStringLiteral("/cover.jpg");
  if (QFileInfo::exists(file)) return;
  QDir().mkpath(folder);
  QImage image(n % 20 == 0 ? QSize(1000, 500) : QSize(500, 500), QImage::Format_RGB32);
  image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("Sans"), 60));
  painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
  painter.end();
  image.save(file, "JPG", 85);
}

void wait(const std::function<bool()>& done) {
  QElapsedTimer limit;
  limit.start();
  while (!done() && limit.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The tiles inside the grid's viewport, and how many of them show their cover.
std::pair<int, int> coversInView(QQuickItem* list) {
  int tiles = 0, shown = 0;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == QLatin1String("albumTileCover")) {
      const QRectF r = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
      if (r.bottom() > 0 && r.top() < list->height()) {
        ++tiles;
        const std::function<bool(QQuickItem*)> ready = [&](QQuickItem* i) {
          if (i->objectName() == QLatin1String("coverImage") && i->property("status").toInt() == 1)
            return true;
          for (QQuickItem* c : i->childItems())
            if (ready(c)) return true;
          return false;
        };
        if (ready(item)) ++shown;
      }
      return;
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(list);
  return {tiles, shown};
}

}  // namespace

int main(int argc, char** argv) {
  bench::preferOffscreen();
  QGuiApplication app(argc, argv);
  bench::prepareQuick();

  QTemporaryDir temporary;
  const QString root =
      argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
  const QString support = root + QStringLiteral("/support");
  platform::setDirectoriesService(
      {[support]() -> QCoro::Task<QString> { co_return support; },
       [root]() -> QCoro::Task<QString> { co_return root + QStringLiteral("/docs"); }});
  platform::registerCoverCacheIndexService(
      platform::desktopCoverCacheIndexService([support] { return support; }));
  bench::awaitVoid(Paths::setupPaths());

  std::vector<Track> tracks = bench::syntheticTracks(100000);
  QStringList folders;
  QSet<QString> seen;
  for (Track& t : tracks) {
    t.path = root + QStringLiteral("/music") + t.path;
    const QString folder = QFileInfo(t.path).absolutePath();
    if (!seen.contains(folder)) {
      seen.insert(folder);
      folders << folder;
    }
  }
  QElapsedTimer making;
  making.start();
  QList<int> indexes;
  for (int i = 0; i < folders.size(); ++i) indexes << i;
  QtConcurrent::blockingMap(indexes, [&](int i) { writeCover(folders[i], i); });
  std::printf("%lld album folders with a cover.jpg (%lld ms to make)\n", qlonglong(folders.size()),
              making.elapsed());

  // The albums as a catalogue load groups them, so the grid lists them as the program does.
  const TracksState catalogue =
      catalogue::buildCatalogue(std::move(tracks), true, kDefaultSplitCharacters);
  std::printf("%lld albums\n", qlonglong(catalogue.albums.size()));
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

  QQuickItem* page = nullptr;
  QQuickItem* list = nullptr;
  auto open = [&](const char* pass) {
    delete page;
    QElapsedTimer shown;
    shown.start();
    page = bench::makePage(engine, window, "AlbumGrid", window.size());
    list = page->findChild<QQuickItem*>(QStringLiteral("albumGridRows"));
    bench::StallMeter stalls;
    stalls.start();
    std::pair<int, int> seen{0, 0};
    const bool trace = qEnvironmentVariableIsSet("ALBUM_GRID_TRACE");
    if (trace)
      std::printf("  page made after %lld ms, %lld tiles\n", shown.elapsed(),
                  qlonglong(list->findChildren<QQuickItem*>(QStringLiteral("albumTile")).size()));
    wait([&] {
      const auto now = coversInView(list);
      if (trace && now != seen)
        std::printf("  %lld ms: %d of %d\n", shown.elapsed(), now.second, now.first);
      seen = now;
      return seen.first > 0 && seen.first == seen.second;
    });
    stalls.stop();
    std::printf(
        "%-28s %3d of %3d covers in view after %5lld ms; longest UI turn %6.1f ms (%5.1f ms CPU)\n",
        pass, seen.second, seen.first, shown.elapsed(), stalls.longestWallMs(),
        stalls.longestCpuMs());
  };
  open("first sight");
  if (argc > 2) {
    // The covers fade in over 350 ms once decoded; the picture shows them faded in.
    QElapsedTimer fading;
    fading.start();
    wait([&] { return fading.elapsed() > 400; });
    window.grabWindow().save(QString::fromLocal8Bit(argv[2]));
  }
  open("opened again");

  auto scroll = [&](const char* pass, double step, int frames) {
    if (qEnvironmentVariableIsSet("ALBUM_GRID_TRACE")) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("  %s starts at %lld.%09ld\n", pass, qlonglong(now.tv_sec), now.tv_nsec);
    }
    bench::StallMeter stalls;
    stalls.start();
    for (int i = 0; i < frames; ++i) bench::scrollOneFrame(window, list, step);
    stalls.stop();
    std::printf(
        "%-28s %d frames; longest UI turn %6.1f ms (%5.1f ms CPU); %d of %d turns over 16 ms "
        "CPU\n",
        pass, frames, stalls.longestWallMs(), stalls.longestCpuMs(), stalls.cpuTurnsOverAFrame(),
        stalls.turns());
  };
  scroll("slow scroll (8 px a frame)", 8, 400);
  scroll("a page per frame", list->height(), 200);
  delete page;

  // Every album's cover, as a grid scrolled through to its end would look them up: the cache
  // then holds one file per distinct picture (here one per album).
  QElapsedTimer all;
  all.start();
  std::vector<LocatedMedia> firstTracks;
  for (const Album& album : catalogue.albums)
    firstTracks.push_back(TrackIO::media(album.tracks.front()));
  bench::awaitVoid([](platform::ProviderContainer& c,
                      const std::vector<LocatedMedia>& media) -> QCoro::Task<void> {
    // A few lookups in flight at a time, as a screenful of tiles starts them.
    constexpr size_t inFlight = 16;
    std::vector<QCoro::Task<std::optional<QString>>> batch;
    for (size_t i = 0; i < media.size(); i += inFlight) {
      batch.clear();
      for (size_t j = i; j < std::min(media.size(), i + inFlight); ++j)
        batch.push_back(lookUpTrackArt(c, media[j]));
      for (auto& task : batch) co_await std::move(task);
    }
  }(container, firstTracks));
  const qsizetype files =
      QDir(support + QStringLiteral("/coverImages")).entryList(QDir::Files).size();
  std::printf("every album's cover looked up in %lld ms; the cover cache holds %lld files\n",
              all.elapsed(), qlonglong(files));
  platform::ProviderContainer::setRoot(nullptr);
  return 0;
}
