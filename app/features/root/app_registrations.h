// Providers that the shell's QML watches by name.
#pragma once

class QQmlEngine;

namespace sorvella {
void registerShellProvidersForQml();
// What every QML engine needs before it loads a view: the "cover" image provider.
void prepareQmlEngine(QQmlEngine& engine);
}  // namespace sorvella
