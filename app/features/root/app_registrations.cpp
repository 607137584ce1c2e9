#include "features/root/app_registrations.h"

#include "core/package_info.h"
#include "platform/reactive/registry.h"
#include "features/root/root_navigation.h"

namespace sorvella {

void registerShellProvidersForQml() {
  platform::registerForQml(packageInfoProvider);
}

}  // namespace sorvella
