// How an object made from QML finds the container it works in.
#pragma once

#include "platform/reactive/container.h"

namespace sorvella::platform {

// `given` when the object was handed a container (tests hand their own), else the root one.
inline ProviderContainer* containerForQml(ProviderContainer* given = nullptr) {
  return given ? given : ProviderContainer::root();
}

}  // namespace sorvella::platform
