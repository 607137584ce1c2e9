// Running one call on the workers and posting its one reply.
#pragma once

#include <cstdint>

#include "native/quillon/quillon_interface.h"

namespace sorvella::quillon {

void storePostFunction(TagBridgePostFunction post);

// Takes over `buffer` (allocated by the buffer entry points) and answers `port` exactly
// once: the function's reply, an error reply for an unknown number or a malformed request,
// or a panic reply carrying the message of anything the function threw.
void dispatchCall(int32_t function, int64_t port, uint8_t* buffer, int32_t capacity,
                  int32_t length);

}  // namespace sorvella::quillon
