#include "features/root/app_registrations.h"

#include "core/package_info.h"
#include "platform/reactive/registry.h"
#include "features/root/root_navigation.h"
#include "features/root/shell_wiring.h"

namespace sorvella {

void registerShellProvidersForQml() {
  platform::registerForQml(packageInfoProvider);
  shell::installShellHooks();
}

}  // namespace sorvella
