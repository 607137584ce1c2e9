/*
 * Hands the package info and scanning providers to the QML registry and leaves track art to its
 * own registration.
 */
#include "providers/qml_providers.h"

#include "core/package_info.h"
#include "platform/reactive/registry.h"
#include "providers/scanning.h"
#include "providers/track_art.h"

namespace sorvella {

void registerQmlProviders() {
  platform::registerForQml(packageInfoProvider);
  platform::registerForQml(scanningProvider);
  registerTrackArtForQml();
}

}  // namespace sorvella
