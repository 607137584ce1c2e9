// The home screen over a synthetic catalogue of 100,000 tracks (about 10,000 albums), offscreen:
//  - the seven album strips' lists (30 albums each, by their own sort): selected, and, for
//    comparison, sorted whole and cut;
//  - the page built: the UI thread's processor time and the clock time from creating the page
//    until every strip and track list in the window holds its albums or tracks, the strips in
//    the window have the tiles that fill their width, and a frame is shown ("page shown"); then
//    until the page has made everything it makes by itself afterwards, the sections and tiles
//    just outside the window included ("page settled"); with the default sections and with all
//    ten (the two track lists pick from every track);
//  - a counted play while the page shows, and a new catalogue landing (the same music loaded
//    again, as after a scan that found nothing new): the UI thread's time until every list has
//    its new value and a frame is shown, which lists were made again (the others were patched
//    in place), and how many tiles were made.
// The benchmark's own looks at the page (walking the item tree to find what is shown) run on
// the UI thread too: their processor time is taken out of the figures. The engine incubates
// with the window, as the program's window does.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software home_screen_build [runs]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

#include "bench/support/synthetic_tracks.h"
#include "bench/support/ui_loop.h"
#include "core/paths.h"
#include "db/track_io.h"
#include "features/home_screen/home_screen_section.h"
#include "features/home_screen/home_screen_state.h"
#include "features/root/app_registrations.h"
#include "platform/channels/directories.h"
#include "platform/channels/services.h"
#include "providers/albums_query.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/playback/app_state_notifier.h"
#include "providers/playlists.h"
#include "providers/track_art.h"
#include "providers/tracks.h"
#include "src/bridge/api/tag_bridge.h"

void qml_register_types_Sorvella();
using namespace sorvella;

namespace {

// Two loads of the same tracks: equal values in blocks of their own.
const TracksState& syntheticCatalogue(int load = 0) {
  static const std::vector<Track> tracks = bench::syntheticTracks(100000);
  static const TracksState loads[] = {
      catalogue::buildCatalogue(tracks, true, kDefaultSplitCharacters),
      catalogue::buildCatalogue(tracks, true, kDefaultSplitCharacters)};
  return loads[load];
}

// The catalogue without a database; `countPlay` patches it as a counted play does, `reload`
// hands over the other load.
class FixedTracks : public Tracks {
 public:
  QCoro::Task<TracksState> build(platform::Ref&) override { co_return syntheticCatalogue(); }
  void reload() {
    load_ = 1 - load_;
    setData(syntheticCatalogue(load_));
  }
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

 private:
  int load_ = 0;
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

// The UI thread's processor time the benchmark spends looking at the page, to take out of what
// the page costs.
double g_lookingNs = 0;

bool look(const std::function<bool()>& check) {
  const double t0 = bench::threadCpuNs();
  const bool result = check();
  g_lookingNs += bench::threadCpuNs() - t0;
  return result;
}

// Runs the loop, sleeping while nothing happens, until a frame has shown `done`: it is looked at
// after every frame, and now and then between frames (then one more frame is asked for, to show
// it). A loop that spun on processEvents would spend the UI thread's time on the benchmark.
void runUntil(QQuickWindow& window, const std::function<bool()>& done) {
  QEventLoop loop;
  auto shown = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
    if (look(done)) loop.quit();
  });
  QTimer between;
  between.setInterval(16);
  QObject::connect(&between, &QTimer::timeout, [&] {
    if (look(done)) window.update();
  });
  between.start();
  window.update();
  loop.exec();
  QObject::disconnect(shown);
}

// Runs the loop until nothing has been incubating for two looks in a row, 16 ms apart: what
// the page makes after its first frame (items just outside the window) is made by then.
void runUntilSettled(QQmlEngine& engine) {
  QEventLoop loop;
  int quiet = 0;
  QTimer looks;
  looks.setInterval(16);
  QObject::connect(&looks, &QTimer::timeout, [&] {
    quiet = engine.incubationController()->incubatingObjectCount() == 0 ? quiet + 1 : 0;
    if (quiet == 2) loop.quit();
  });
  looks.start();
  loop.exec();
}

// The models of a kind on the page: list delegates hang in the item tree, not below the page
// as objects.
template <typename Model>
QList<Model*> modelsOn(QQuickItem* page) {
  QList<Model*> models;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    models.append(item->findChildren<Model*>(Qt::FindDirectChildrenOnly));
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(page);
  return models;
}

// The album tiles on the page now (the strips make tiles for the albums in view).
QSet<QQuickItem*> tilesOn(QQuickItem* page) {
  QSet<QQuickItem*> tiles;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == QLatin1String("albumTile")) tiles.insert(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(page);
  return tiles;
}

// Whether an item lies at least partly in the window.
bool inWindow(QQuickItem* item) {
  if (!item->isVisible() || !item->window()) return false;
  const QRectF window(QPointF(0, 0), item->window()->size());
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(window);
}

// Whether a strip has the tiles that fill its width in the window: a tile at every slot from
// its start to the window's edge, as many as it has albums.
bool stripFilled(QQuickItem* strip) {
  const int count = strip->property("count").toInt();
  if (count == 0) return true;
  QQuickItem* first = nullptr;
  QMetaObject::invokeMethod(strip, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
  if (!first) return false;
  const double step = first->width() + strip->property("spacing").toDouble();
  const double visible =
      std::min(strip->width(), strip->window()->width() - strip->mapToScene({0, 0}).x());
  const double start = strip->property("leftMargin").toDouble();
  const int places = std::max(1, int(std::ceil((visible - start) / step)));
  for (int i = 0; i < std::min(count, places); ++i) {
    QQuickItem* tile = nullptr;
    QMetaObject::invokeMethod(strip, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, i));
    if (!tile) return false;
  }
  return true;
}

// Every strip and track list in the window has its albums or tracks, and the strips their tiles.
bool listsShown(QQuickItem* page) {
  const auto strips = modelsOn<HomeAlbumSectionModel>(page);
  const auto tracks = modelsOn<HomeTracksSectionModel>(page);
  const auto body = [](QObject* model) { return qobject_cast<QQuickItem*>(model->parent()); };
  int stripsInWindow = 0;
  for (HomeAlbumSectionModel* m : strips) {
    QQuickItem* section = body(m);
    if (!section || !inWindow(section)) continue;
    ++stripsInWindow;
    if (!m->loaded()) return false;
    for (QQuickItem* child : section->childItems())
      if (child->objectName() == QLatin1String("homeAlbumStrip") && child->isVisible() &&
          !stripFilled(child))
        return false;
  }
  return stripsInWindow > 0 && std::none_of(tracks.begin(), tracks.end(), [&](auto* m) {
           return body(m) && inWindow(body(m)) && m->picking();
         });
}

// Counts the values each strip's list gives after a change, to wait for all of them.
class StripDeliveries {
 public:
  explicit StripDeliveries(platform::ProviderContainer& container) {
    for (HomeScreenSection s : home_screen::allSections()) {
      const auto filter = home_screen::albumFilter(s);
      if (!filter) continue;
      const size_t i = counts_.size();
      counts_.push_back(0);
      subs_.push_back(container.listen(
          filteredAlbumsProvider(*filter),
          [this, i](const auto&, const platform::AsyncValue<AlbumList>& v) {
            if (v.hasData() && !v.isLoading()) ++counts_[i];
          },
          false));
    }
  }
  bool allDelivered() const {
    return std::all_of(counts_.begin(), counts_.end(), [](int n) { return n > 0; });
  }

 private:
  std::vector<int> counts_;
  std::vector<platform::Subscription> subs_;
};

// The strips whose list a change from `before` to `after` makes again, by title.
QStringList stripsMadeAgain(const TracksState& before, const TracksState& after) {
  const auto changes = after.albums.changesSince(before.albums);
  QStringList made;
  for (HomeScreenSection s : home_screen::allSections()) {
    const auto filter = home_screen::albumFilter(s);
    if (!filter) continue;
    const bool kept = changes && std::all_of(changes->begin(), changes->end(), [&](auto& c) {
                        return keepsPlaceInFilter(*c.first, *c.second, *filter);
                      });
    if (!kept) made << home_screen::header(s);
  }
  return made;
}

struct Figures {
  std::vector<double> cpu, wall;
  int tiles = 0;
  QStringList madeAgain;
  void print(const char* what, const char* step) const {
    // The least processor time too: other work on the machine only ever adds to it.
    std::printf("%-18s %-14s UI thread %6.1f ms CPU (least %5.1f), %6.1f ms clock; %3d tiles made",
                what, step, median(cpu), *std::min_element(cpu.begin(), cpu.end()), median(wall),
                tiles);
    if (!madeAgain.isEmpty())
      std::printf("; strip lists made again: %s", qPrintable(madeAgain.join(QStringLiteral(", "))));
    std::printf("\n");
  }
};

void buildPage(const char* what, int runs) {
  Figures shown, settled, played, reloaded;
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
    // The catalogue is loaded and the player made before the page, as at start-up (the track
    // rows of the track lists ask the player what plays).
    bench::awaitTask(container.readFuture(tracksProvider));
    container.read(appStateProvider);
    bench::awaitTask(container.readFuture(appStatePersistenceProvider));
    auto& notifier = static_cast<FixedTracks&>(container.notifier(tracksProvider));
    {
      QQmlEngine engine;
      engine.addImportPath(QStringLiteral("qrc:/"));
      prepareQmlEngine(engine);
      QQuickWindow window;
      window.resize(1280, 900);
      engine.setIncubationController(window.incubationController());
      window.show();
      // The program has its theme and fonts before the home page: the shell around it uses them.
      QQmlComponent shell(&engine);
      shell.setData(
          "import QtQuick\nimport Sorvella\nText { font: Theme.font(\"titleSmall\", 600);"
          " color: Theme.onSurface; text: \"Home\"\n SymbolIcon { code: 0xE5CC } }",
          QUrl(QStringLiteral("qrc:/tools/Shell.qml")));
      std::unique_ptr<QObject> shellItem(shell.create());
      if (!shellItem) {
        std::fprintf(stderr, "%s\n", qPrintable(shell.errorString()));
        std::exit(1);
      }
      QCoreApplication::processEvents();
      QQmlComponent component(&engine);
      component.setData("import QtQuick\nimport Sorvella\nHomeScreen {}",
                        QUrl(QStringLiteral("qrc:/tools/Home.qml")));
      g_lookingNs = 0;
      double cpu0 = bench::threadCpuNs();
      QElapsedTimer clock;
      clock.start();
      auto* page = qobject_cast<QQuickItem*>(component.create());
      if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
      }
      page->setParentItem(window.contentItem());
      page->setSize(QSizeF(1280, 900));
      runUntil(window, [&] { return listsShown(page); });
      shown.cpu.push_back((bench::threadCpuNs() - cpu0 - g_lookingNs) / 1e6);
      shown.wall.push_back(double(clock.nsecsElapsed()) / 1e6);
      look([&] { return (shown.tiles = int(tilesOn(page).size())) >= 0; });
      runUntilSettled(engine);
      settled.cpu.push_back((bench::threadCpuNs() - cpu0 - g_lookingNs) / 1e6);
      settled.wall.push_back(double(clock.nsecsElapsed()) / 1e6);
      settled.tiles = int(tilesOn(page).size());

      // A change while the page shows, until every list has its new value.
      const auto change = [&](Figures& figures, const std::function<void()>& act) {
        const TracksState before = *container.read(tracksProvider).value();
        const QSet<QQuickItem*> tiles = tilesOn(page);
        StripDeliveries deliveries(container);
        g_lookingNs = 0;
        cpu0 = bench::threadCpuNs();
        clock.restart();
        act();
        runUntil(window, [&] { return deliveries.allDelivered() && listsShown(page); });
        figures.cpu.push_back((bench::threadCpuNs() - cpu0 - g_lookingNs) / 1e6);
        figures.wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        figures.tiles = int((tilesOn(page) - tiles).size());
        figures.madeAgain = stripsMadeAgain(before, *container.read(tracksProvider).value());
      };
      // A track in the middle of the catalogue: its album is in no strip, but the play sorts
      // take it in.
      change(played, [&] { notifier.countPlay(50000); });
      change(reloaded, [&] { notifier.reload(); });
      delete page;
    }
    platform::ProviderContainer::setRoot(nullptr);
  }
  shown.print(what, "page shown");
  settled.print(what, "page settled");
  played.print(what, "counted play");
  reloaded.print(what, "new catalogue");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("SorvellaStyle"));
  // Figures go out as they are taken, also when a run is cut short.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // What the program has set up before its home page shows: the support folder with the cover
  // cache, and the tagging library that the tiles ask for embedded covers.
  QTemporaryDir root;
  const QString support = root.path() + QStringLiteral("/support");
  platform::setDirectoriesService(
      {[support]() -> QCoro::Task<QString> { co_return support; },
       [&root]() -> QCoro::Task<QString> { co_return root.path() + QStringLiteral("/docs"); }});
  platform::registerCoverCacheIndexService(
      platform::desktopCoverCacheIndexService([support] { return support; }));
  bench::awaitVoid(Paths::setupPaths());
  bench::awaitVoid(TagBridge::instance().init());
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  qml_register_types_Sorvella();
  registerShellProvidersForQml();
  registerTrackArtForQml();
  syntheticCatalogue();
  strips(runs);
  g_sections.reset();
  buildPage("default sections", runs);
  QList<HomeScreenSectionEntry> all;
  for (HomeScreenSection s : home_screen::allSections()) all.append({true, s});
  g_sections = home_screen::sectionsToString(all);
  buildPage("all ten sections", runs);
  return 0;
}
