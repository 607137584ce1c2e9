// The one catalogue database of the run: kept alive, never closed.
#pragma once

#include <memory>

#include "db/db.h"
#include "platform/reactive/providers.h"

namespace sorvella {

// Reading it creates the Db without opening the file; the first statement opens it.
inline const auto dbProvider = platform::Provider<std::shared_ptr<Db>>::keepAlive(
    "dbProvider", [](platform::Ref&) { return std::make_shared<Db>(); });

}  // namespace sorvella
