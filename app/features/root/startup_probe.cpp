/*
 * Lets another process follow and end a run of the program through its standard streams. The
 * environment switch governs only the printed line and the listening; the timeline marks are
 * passed on whether it is set or not.
 */
#include "features/root/startup_probe.h"

#include <unistd.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>

#include "platform/diagnostics/startup_timeline.h"

namespace sorvella {

StartupProbe* StartupProbe::create(QQmlEngine*, QJSEngine*) {
  static StartupProbe* probe = new StartupProbe();
  // QML must not delete this object: the static pointer hands the same one to every later call.
  QQmlEngine::setObjectOwnership(probe, QQmlEngine::CppOwnership);
  return probe;
}

bool StartupProbe::enabled() {
  return qEnvironmentVariable("SORVELLA_STARTUP_PROBE") == u"1";
}

void StartupProbe::listen() {
  if (!enabled()) return;
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer) - 1);
    if (n <= 0) {
      // At end of input the descriptor stays readable, so the notifier would fire over and over if
      // left enabled.
      notifier->setEnabled(false);
      return;
    }
    if (QByteArray(buffer, static_cast<int>(n)).contains("close")) {
      for (QWindow* w : QGuiApplication::topLevelWindows()) w->close();
    }
  });
}

void StartupProbe::mark(const QString& what) {
  platform::timeline::mark(what);
}

void StartupProbe::markNextFrame(QObject* window, const QString& what) {
  platform::timeline::markNextFrame(qobject_cast<QQuickWindow*>(window), what);
}

void StartupProbe::rootViewShown() {
  platform::timeline::mark(QStringLiteral("root view made"));
  if (!enabled()) return;
  std::printf("sorvella: root view shown\n");
  // Output to a pipe is usually buffered in full, so without the flush a waiting reader might not
  // see the line until exit.
  std::fflush(stdout);
}

}  // namespace sorvella
