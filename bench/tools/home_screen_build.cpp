// The home screen over a synthetic catalogue of 100,000 tracks (about 10,000 albums), offscreen:
//  - the seven album strips' lists (30 albums each, by their own sort): selected, and, for
//    comparison, sorted whole and cut;
//  - the page built: the UI thread's processor time and the clock time from creating the page
//    until every strip in view holds its albums and a frame is shown, with the default sections
//    and with all ten (the two track lists pick from every track);
//  - a counted play while the page shows: the UI thread's time until the loop is idle again,
//    and how many strips replaced their rows.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software home_screen_build [runs]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>

#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "db/track_io.h"
#include "features/home_screen/home_screen_section.h"
#include "features/home_screen/home_screen_state.h"
#include "features/root/app_registrations.h"
#include "providers/albums_query.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/playlists.h"
#include "providers/tracks.h"

void qml_register_types_Sorvella();
using namespace sorvella;

namespace {

const TracksState& syntheticCatalogue() {
  static const TracksState s =
      catalogue::buildCatalogue(bench::syntheticTracks(100000), true, kDefaultSplitCharacters);
  return s;
}

// The catalogue without a database; `countPlay` patches it as a counted play does.
class FixedTracks : public Tracks {
 public:
  QCoro::Task<TracksState> build(platform::Ref&) override { co_return syntheticCatalogue(); }
  void countPlay(qint64 id) {
    TracksState next = *state().value();
    Track counted = *next.tracksById.find(id);
    counted.playCount += 1;
    counted.lastPlayed = QDateTime::currentDateTime();
    if (const Album* album = next.albums.find(TrackIO::toAlbumKey(counted, true))) {
      Album patched = *album;
      patched.playCount += 1;
      patched.lastPlayed = counted.lastPlayed;
      next.albums = next.albums.withReplaced(patched);
    }
    next.tracksById = next.tracksById.withReplaced(counted);
    setData(std::move(next));
  }
};

std::optional<QString> g_sections;

class FixedSettings : public AppStatePersistence {
 public:
  QCoro::Task<AppStatePersistenceData> build(platform::Ref&) override {
    AppStatePersistenceData row;
    row.homeScreenSections = g_sections;
    co_return row;
  }
};

class NoPlaylists : public Playlists {
 public:
  QCoro::Task<PlaylistsMap> build(platform::Ref&) override { co_return PlaylistsMap{}; }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void strips(int runs) {
  const AlbumMap& albums = syntheticCatalogue().albums;
  std::vector<double> selected, sorted;
  for (int r = 0; r < runs; ++r) {
    for (const bool limited : {true, false}) {
      QElapsedTimer t;
      t.start();
      for (HomeScreenSection s : home_screen::allSections()) {
        auto filter = home_screen::albumFilter(s);
        if (!filter) continue;
        if (!limited) filter->limit.reset();
        QList<Album> list = filterAndSortAlbums(albums, *filter);
        if (!limited) list = list.mid(0, 30);
      }
      (limited ? selected : sorted).push_back(double(t.nsecsElapsed()) / 1e6);
    }
  }
  std::printf("7 album strips over %lld albums: selected %.2f ms, sorted whole and cut %.2f ms\n",
              qlonglong(albums.size()), median(selected), median(sorted));
}

// Runs the loop until `done`, then until a frame has been shown.
void runUntil(QQuickWindow& window, const std::function<bool()>& done) {
  bool swapped = false;
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  window.update();
  while (!swapped) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QObject::disconnect(c);
}

QList<HomeAlbumSectionModel*> stripModels(QQuickItem* page) {
  return page->findChildren<HomeAlbumSectionModel*>();
}

bool stripsLoaded(QQuickItem* page) {
  const auto models = stripModels(page);
  return !models.isEmpty() &&
         std::all_of(models.begin(), models.end(), [](auto* m) { return m->loaded(); });
}

void buildPage(const char* what, int runs, bool countPlays) {
  std::vector<double> cpu, wall, playCpu, playWall;
  int resets = 0, strips = 0;
  for (int r = 0; r < runs; ++r) {
    auto tracks = std::make_shared<const platform::AsyncNotifierProvider<Tracks>>(
        "tracksProvider", false, [] { return std::make_unique<FixedTracks>(); });
    platform::ProviderContainer container(
        {platform::overrideWith(tracksProvider, tracks),
         platform::overrideWith(
             appStatePersistenceProvider,
             std::make_shared<const platform::AsyncNotifierProvider<AppStatePersistence>>(
                 "appStatePersistenceProvider", false,
                 [] { return std::make_unique<FixedSettings>(); })),
         platform::overrideWith(
             playlistsProvider,
             std::make_shared<const platform::AsyncNotifierProvider<Playlists>>(
                 "playlistsProvider", false, [] { return std::make_unique<NoPlaylists>(); }))});
    platform::ProviderContainer::setRoot(&container);
    // The catalogue is loaded before the page, as at start-up.
    bench::awaitTask(container.readFuture(tracksProvider));
    bench::awaitTask(container.readFuture(appStatePersistenceProvider));
    {
      QQmlEngine engine;
      engine.addImportPath(QStringLiteral("qrc:/"));
      prepareQmlEngine(engine);
      QQuickWindow window;
      window.resize(1280, 900);
      window.show();
      QCoreApplication::processEvents();
      QQmlComponent component(&engine);
      component.setData("import QtQuick\nimport Sorvella\nHomeScreen {}",
                        QUrl(QStringLiteral("qrc:/tools/Home.qml")));
      const double cpu0 = bench::threadCpuNs();
      QElapsedTimer clock;
      clock.start();
      auto* page = qobject_cast<QQuickItem*>(component.create());
      if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
      }
      page->setParentItem(window.contentItem());
      page->setSize(QSizeF(1280, 900));
      runUntil(window, [&] { return stripsLoaded(page); });
      cpu.push_back((bench::threadCpuNs() - cpu0) / 1e6);
      wall.push_back(double(clock.nsecsElapsed()) / 1e6);
      if (countPlays) {
        auto& notifier = static_cast<FixedTracks&>(container.notifier(tracksProvider));
        int before = 0;
        for (auto* m : stripModels(page)) before += m->resets();
        const double pc0 = bench::threadCpuNs();
        clock.restart();
        // A track in the middle of the catalogue: its album is in no strip but the two play
        // sorts may take it.
        notifier.countPlay(50000);
        runUntil(window, [] { return true; });
        QCoreApplication::processEvents();
        playCpu.push_back((bench::threadCpuNs() - pc0) / 1e6);
        playWall.push_back(double(clock.nsecsElapsed()) / 1e6);
        int after = 0;
        for (auto* m : stripModels(page)) after += m->resets();
        resets = after - before;
        strips = int(stripModels(page).size());
      }
      delete page;
    }
    platform::ProviderContainer::setRoot(nullptr);
  }
  std::printf("%-32s page shown: UI thread %.1f ms CPU, %.1f ms clock (median of %d)\n", what,
              median(cpu), median(wall), runs);
  if (countPlays) {
    std::printf(
        "%-32s counted play: UI thread %.1f ms CPU, %.1f ms clock; %d of %d strips in "
        "view replaced their rows\n",
        what, median(playCpu), median(playWall), resets, strips);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("SorvellaStyle"));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  qml_register_types_Sorvella();
  registerShellProvidersForQml();
  syntheticCatalogue();
  strips(runs);
  g_sections.reset();
  buildPage("default sections", runs, true);
  QList<HomeScreenSectionEntry> all;
  for (HomeScreenSection s : home_screen::allSections()) all.append({true, s});
  g_sections = home_screen::sectionsToString(all);
  buildPage("all ten sections", runs, false);
  return 0;
}
