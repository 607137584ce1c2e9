// The native services, registered on their channels in a fixed order before the App library
// is called.
#pragma once

class QQuickWindow;

namespace sorvella::runner {

void registerPlatformServices(QQuickWindow* mainWindow);

}  // namespace sorvella::runner
