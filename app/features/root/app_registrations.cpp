/*
 * Provider registration takes no engine, while cover images are installed per engine, so each new
 * engine needs its own prepareQmlEngine call.
 */
#include "features/root/app_registrations.h"

#include "features/library/cover_image_provider.h"
#include "features/root/root_navigation.h"
#include "providers/qml_providers.h"

namespace sorvella {

void registerShellProvidersForQml() {
  registerQmlProviders();
}

void prepareQmlEngine(QQmlEngine& engine) {
  CoverImageProvider::installOn(&engine);
}

}  // namespace sorvella
