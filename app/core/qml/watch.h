// `Watch { provider: "tracksProvider"; argument: ... }`: a QML element that watches one
// provider or family member of the root container while it exists.
#pragma once

#include <QtQml/qqmlregistration.h>

#include "platform/reactive/provider_watch.h"

namespace sorvella {

class Watch : public platform::ProviderWatch {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ProviderWatch::ProviderWatch;
};

}  // namespace sorvella
