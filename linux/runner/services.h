// The native services, registered on their channels in a fixed order before the App library
// is called.
#pragma once

#include <functional>

class QQuickWindow;
class QString;

namespace sorvella::runner {

void registerPlatformServices(QQuickWindow* mainWindow);

// Runs one registration; one that throws is logged and left out, and the others go on.
// Returns whether it worked.
bool registerGuarded(const QString& service, const std::function<void()>& registration);

}  // namespace sorvella::runner
