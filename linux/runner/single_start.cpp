/*
 * Decides whether this start may go on, by claiming a service name derived from the catalogue
 * folder, and turns the requests of later starts into raising the window. The claim is made before
 * the window exists, so a request that arrives in between is remembered in raiseWhenBound and
 * carried out when raiseOnRequest hands the window over.
 */
#include "linux/runner/single_start.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQuickWindow>
#include <QStandardPaths>
#include <cstdio>

#include "core/log.h"
#include "platform/channels/single_instance.h"

namespace sorvella::runner {

namespace {

// The folder the catalogue lives in, as the App opens it: the support directory's "db".
QString catalogueFolder() {
  const QString folder =
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("db");
  // One name for one folder however it is reached (a linked home, a trailing separator).
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  // The canonical path is empty while the folder does not exist, as before a first run; the
  // cleaned absolute path then stands in, so there is still a name to claim.
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

void raiseWindow(QQuickWindow* window) {
  // Raising changes the stacking order but does not restore a minimised window, so that comes
  // first.
  if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
  // Not shown yet: start-up shows it when it gets there.
  if (!window->isVisible()) return;
  window->raise();
  window->requestActivate();
}

}  // namespace

struct SingleStart::Impl {
  platform::SingleInstance instance;
  // Turns null when the window is destroyed, so a late request finds no window instead of a
  // dangling pointer.
  QPointer<QQuickWindow> window;
  bool raiseWhenBound = false;
};

SingleStart::SingleStart() : impl_(new Impl) {
  // The connection ends with the instance, which Impl owns, so the handler's raw pointer to Impl
  // does not outlive it.
  QObject::connect(&impl_->instance, &platform::SingleInstance::activationRequested,
                   &impl_->instance, [impl = impl_] {
                     qCInfo(lcStartup).noquote()
                         << QStringLiteral("Another start on this catalogue: raising the window");
                     if (impl->window) {
                       raiseWindow(impl->window);
                     } else {
                       impl->raiseWhenBound = true;
                     }
                   });
}

SingleStart::~SingleStart() {
  delete impl_;
}

std::optional<int> SingleStart::claim() {
  using Claim = platform::SingleInstance::Claim;
  const QString folder = catalogueFolder();
  const QString name =
      platform::SingleInstance::serviceNameFor(QStringLiteral("io.sorvella.Sorvella"), folder);
  switch (impl_->instance.claim(name)) {
    case Claim::first:
      return std::nullopt;
    case Claim::handedOver:
      std::fprintf(stderr,
                   "sorvella: Sorvella already runs on the catalogue in %s; its window was "
                   "brought forward\n",
                   folder.toLocal8Bit().constData());
      return 0;
    case Claim::unanswered:
      std::fprintf(stderr,
                   "sorvella: another Sorvella holds the catalogue in %s but does not answer "
                   "(%s); close it and start again\n",
                   folder.toLocal8Bit().constData(),
                   impl_->instance.error().toLocal8Bit().constData());
      return 1;
    // Without a bus no other start can be detected. This one goes on unguarded, with a warning in
    // the log, rather than refusing to run.
    case Claim::noBus:
      qCWarning(lcStartup).noquote()
          << QStringLiteral("Starting without the one-instance check: ") + impl_->instance.error();
      return std::nullopt;
  }
  return std::nullopt;
}

void SingleStart::raiseOnRequest(QQuickWindow* window) {
  impl_->window = window;
  // Carries out an early request once. If the window is still hidden, raiseWindow leaves showing
  // it to start-up.
  if (impl_->raiseWhenBound && window) {
    impl_->raiseWhenBound = false;
    raiseWindow(window);
  }
}

}  // namespace sorvella::runner
