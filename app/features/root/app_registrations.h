// Providers that the shell's QML watches by name.
#pragma once

namespace sorvella {
void registerShellProvidersForQml();
}
