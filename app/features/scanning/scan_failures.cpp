#include "features/scanning/scan_failures.h"

#include <QQmlEngine>

#include "features/shared/dialogs.h"
#include "platform/channels/crash_reports.h"
#include "platform/channels/services.h"

namespace sorvella {

ScanFailuresActions* ScanFailuresActions::create(QQmlEngine*, QJSEngine*) {
  static ScanFailuresActions* actions = new ScanFailuresActions();
  QQmlEngine::setObjectOwnership(actions, QQmlEngine::CppOwnership);
  return actions;
}

void ScanFailuresActions::copyPaths(const QStringList& paths) {
  platform::clipboardService().setText(paths.join(u'\n'));
}

void ScanFailuresActions::reveal(const QString& path) {
  platform::runDetached(openFileInFinder(path), QStringLiteral("Reveal in finder"));
}

}  // namespace sorvella
