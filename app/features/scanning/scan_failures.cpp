/*
 * Carries out the two actions of the scan failures dialog through the platform's clipboard and
 * file manager services, as a QML singleton.
 */
#include "features/scanning/scan_failures.h"

#include <QQmlEngine>

#include "features/shared/dialogs.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"
#include "platform/process/file_reveal.h"

namespace sorvella {

ScanFailuresActions* ScanFailuresActions::create(QQmlEngine*, QJSEngine*) {
  static ScanFailuresActions* actions = new ScanFailuresActions();
  // The static pointer is handed out again on each call, so the QML engine must not delete the
  // object.
  QQmlEngine::setObjectOwnership(actions, QQmlEngine::CppOwnership);
  return actions;
}

void ScanFailuresActions::copyPaths(const QStringList& paths) {
  platform::clipboardService().setText(paths.join(u'\n'));
}

void ScanFailuresActions::reveal(const QString& path) {
  // The path is passed by value into the coroutine, which may outlast the caller's reference.
  platform::runDetached(
      [](QString file) -> QCoro::Task<void> {
        auto revealing = platform::revealInFileManager({file});
        if (!co_await std::move(revealing))
          Dialogs::instance()->notify(QStringLiteral(
              "The folder cannot be opened: there is no file manager on this desktop."));
      }(path),
      QStringLiteral("Reveal in finder"));
}

}  // namespace sorvella
