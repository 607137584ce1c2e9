// For tests that start the real program: with SORVELLA_STARTUP_PROBE=1 in the environment the
// program prints "sorvella: root view shown" on standard output once the root view is up, and
// closes its main window when it reads the line "close" on standard input.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQmlEngine;
class QJSEngine;
class QSocketNotifier;

namespace sorvella {

class StartupProbe : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  static StartupProbe* create(QQmlEngine*, QJSEngine*);
  static bool enabled();
  // Starts listening on standard input (the runner calls it when the probe is enabled).
  static void listen();
  Q_INVOKABLE void rootViewShown();
  // Start-up timeline marks from QML (nothing unless the timeline is on): `what` now, or when
  // `window` has next put a frame on screen.
  Q_INVOKABLE void mark(const QString& what);
  Q_INVOKABLE void markNextFrame(QObject* window, const QString& what);

 private:
  StartupProbe() = default;
};

}  // namespace sorvella
