#include "features/root/app_registrations.h"

#include "features/library/cover_image_provider.h"
#include "features/root/root_navigation.h"
#include "features/root/shell_wiring.h"
#include "providers/qml_providers.h"

namespace sorvella {

void registerShellProvidersForQml() {
  registerQmlProviders();
  shell::installShellHooks();
}

void prepareQmlEngine(QQmlEngine& engine) {
  CoverImageProvider::installOn(&engine);
}

}  // namespace sorvella
