// The sorvella program: the Qt application, the main window with the QML engine, the native
// services, and the App library's entry point. It quits when the last window closes (the App
// writes what is still pending first). One runs per catalogue.
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <clocale>
#include <cstdio>

#include "core/log.h"
#include "features/root/app_registrations.h"
#include "features/root/startup_probe.h"
#include "linux/runner/scene_graph.h"
#include "linux/runner/services.h"
#include "linux/runner/single_start.h"
#include "main.h"
#include "platform/diagnostics/startup_timeline.h"

int main(int argc, char** argv) {
  namespace timeline = sorvella::platform::timeline;
  timeline::mark(QStringLiteral("libraries loaded"));
  sorvella::setUpLogOutput();
  QGuiApplication app(argc, argv);
  // libmpv refuses to start unless numbers are formatted the C way.
  std::setlocale(LC_NUMERIC, "C");
  QGuiApplication::setApplicationName(QStringLiteral("sorvella"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvella"));
  QGuiApplication::setApplicationVersion(QString::fromUtf8(SORVELLA_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("sorvella"));
  QGuiApplication::setWindowIcon(
      QIcon(QStringLiteral(":/Sorvella/resources/icon/icon_transparent.png")));
  QGuiApplication::setQuitOnLastWindowClosed(true);
  QQuickStyle::setStyle(QStringLiteral("SorvellaStyle"));
  sorvella::runner::chooseSceneGraphForThisMachine();
  sorvella::applyAppLocale();

  // Before anything is loaded: a second start on this catalogue only raises the running window.
  sorvella::runner::SingleStart single;
  if (const auto status = single.claim()) return *status;

  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  sorvella::prepareQmlEngine(engine);
  engine.load(sorvella::mainWindowUrl());
  auto* window = engine.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (!window) {
    std::fprintf(stderr, "sorvella: the main window could not be created\n");
    return 1;
  }
  timeline::mark(QStringLiteral("engine ready"));
  timeline::markNextFrame(window, QStringLiteral("first frame"));

  single.raiseOnRequest(window);
  sorvella::runner::registerPlatformServices(window);
  sorvella::StartupProbe::listen();
  sorvella::sorvellaMain(window, [](std::exception_ptr) {
    // A step can fail before the event loop runs, and exit() before exec() is ignored: queued,
    // it ends the loop as soon as that starts.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  });
  // From here on every path out of the loop passes aboutToQuit, where the watchdog stops.
  timeline::watchUiTurns();
  return app.exec();
}
