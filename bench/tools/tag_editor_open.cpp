// The tag editor opened on one track whose every text field holds TEXT characters (a file the
// scanner takes may carry tag texts of a megabyte), offscreen: the clock time from making the
// page until it shows the track's fields and a frame is drawn, the resident memory it added at
// its peak, and what it still holds once the page is gone again.
//
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software tag_editor_open [TEXT] [runs]
//
// TEXT defaults to 1,048,576; 20 gives an ordinary track for comparison. With SORVELLA_SHOT set,
// the first page shown is saved there as a PNG file.
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <memory>

#include "bench/support/quick_page.h"
#include "bench/support/ui_loop.h"
#include "features/root/app_registrations.h"
#include "providers/app_state_persistence.h"
#include "providers/catalogue_loader.h"
#include "providers/track_art.h"
#include "providers/tracks.h"

using namespace sorvella;

namespace {

qsizetype g_textLength = 1 << 20;

// The one track, with every text field of g_textLength characters.
TracksState oneLongTrack() {
  Track track;
  track.id = 1;
  const auto text = [](QChar c) { return QString(g_textLength, c); };
  track.album = text('a');
  track.albumArtist = text('b');
  track.artist = text('c');
  track.comment = text('d');
  track.composer = text('e');
  track.genre = text('f');
  track.label = text('g');
  track.lyrics = text('h');
  track.movement = text('i');
  track.performer = text('j');
  track.title = text('k');
  track.work = text('l');
  track.format = QStringLiteral("flac");
  track.path = QStringLiteral("/music/long.flac");
  track.location = MediaLocation::external;
  track.lastModified = QDateTime::currentDateTime();
  track.createdAt = track.lastModified;
  return catalogue::buildCatalogue({track}, true, kDefaultSplitCharacters);
}

class OneTrack : public Tracks {
 public:
  QCoro::Task<TracksState> build(platform::Ref&) override { co_return oneLongTrack(); }
};

class DefaultSettings : public AppStatePersistence {
 public:
  QCoro::Task<AppStatePersistenceData> build(platform::Ref&) override {
    co_return AppStatePersistenceData();
  }
};

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QQuickItem* findByName(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findByName(child, name)) return found;
  }
  return nullptr;
}

// The page shows the track once its title field holds (or shows a note for) the title.
bool fieldsShown(QQuickItem* page) {
  QQuickItem* title = findByName(page, QStringLiteral("tagInput_title"));
  if (title && !title->property("text").toString().isEmpty()) return true;
  return findByName(page, QStringLiteral("tagTooLong_title")) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  bench::preferOffscreen();
  QGuiApplication app(argc, argv);
  bench::prepareQuick();
  if (argc > 1) g_textLength = QString(argv[1]).toLongLong();
  const int runs = argc > 2 ? QString(argv[2]).toInt() : 3;

  auto tracks = std::make_shared<const platform::AsyncNotifierProvider<Tracks>>(
      "tracksProvider", false, [] { return std::make_unique<OneTrack>(); });
  platform::ProviderContainer container(
      {platform::overrideWith(tracksProvider, tracks),
       platform::overrideWith(
           appStatePersistenceProvider,
           std::make_shared<const platform::AsyncNotifierProvider<AppStatePersistence>>(
               "appStatePersistenceProvider", false,
               [] { return std::make_unique<DefaultSettings>(); }))});
  platform::ProviderContainer::setRoot(&container);
  registerTrackArtForQml();
  bench::awaitTask(container.readFuture(tracksProvider));
  bench::awaitTask(container.readFuture(appStatePersistenceProvider));

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  prepareQmlEngine(engine);
  QQuickWindow window;
  window.resize(1280, 900);
  engine.setIncubationController(window.incubationController());
  window.show();
  bench::showOneFrame(window);

  std::printf("tag editor on one track with text fields of %lld characters\n",
              qlonglong(g_textLength));
  for (int r = 0; r < runs; ++r) {
    malloc_trim(0);
    const double before = residentMb();
    double peak = before;
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Sorvella\nScopedTagEditor { trackIds: [1] }",
                      QUrl(QStringLiteral("qrc:/tools/TagEditorOpen.qml")));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
    if (!page) {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      return 1;
    }
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(1280, 900));
    while (!fieldsShown(page.get())) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      peak = std::max(peak, residentMb());
      if (clock.elapsed() > 300'000) {
        std::fprintf(stderr, "the fields did not show in 300 s\n");
        return 1;
      }
    }
    bench::showOneFrame(window);
    const double shownMs = double(clock.nsecsElapsed()) / 1e6;
    peak = std::max(peak, residentMb());
    // A look at the page, for a person: SORVELLA_SHOT names the PNG file.
    if (const QString shot = qEnvironmentVariable("SORVELLA_SHOT"); !shot.isEmpty() && r == 0)
      window.grabWindow().save(shot);

    page.reset();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.collectGarbage();
    engine.trimComponentCache();
    bench::showOneFrame(window);
    malloc_trim(0);
    const double after = residentMb();
    std::printf("run %d: shown in %.0f ms, %.1f MB more at its peak, %.1f MB kept once closed\n",
                r + 1, shownMs, peak - before, after - before);
    std::fflush(stdout);
  }
  platform::ProviderContainer::setRoot(nullptr);
  return 0;
}
