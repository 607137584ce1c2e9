// The native functions behind the function numbers. Each reads its request and gives its
// whole success reply; a request that does not fit throws MalformedRequest.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/quillon/wire.h"

namespace sorvella::quillon {

struct UnknownFunction : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> callFunction(int32_t number, WireReader& request);

}  // namespace sorvella::quillon
