// The library's C entry points; everything else in it is hidden.
#include <cstdlib>
#include <cstring>

#include "native/quillon/dispatch.h"
#include "native/quillon/quillon_interface.h"

namespace {
TagBridgeHostApi hostApi{0};
}

#define QUILLON_EXPORT __attribute__((visibility("default")))

extern "C" {

QUILLON_EXPORT int32_t tagbridge_content_hash(void) {
  return sorvella::quillon::kInterfaceContentHash;
}

QUILLON_EXPORT void tagbridge_store_post_function(TagBridgePostFunction post) {
  sorvella::quillon::storePostFunction(post);
}

QUILLON_EXPORT intptr_t tagbridge_init_host_api(void* data) {
  // Copies sizeof hostApi bytes, so `data` must point to at least that many; null leaves the table
  // as it was, and the answer is 0 either way.
  if (data) std::memcpy(&hostApi, data, sizeof hostApi);
  return 0;
}

QUILLON_EXPORT uint8_t* tagbridge_buffer_new(int32_t length) {
  if (length < 0) return nullptr;
  // malloc(0) may return null, which the caller could not tell from a failure; one byte is asked
  // for instead.
  return static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
}

// On a null return the old buffer is untouched and still the caller's; on success the old pointer
// is dead.
QUILLON_EXPORT uint8_t* tagbridge_buffer_resize(uint8_t* buffer, int32_t /*oldCapacity*/,
                                                int32_t newCapacity) {
  if (newCapacity < 0) return nullptr;
  return static_cast<uint8_t*>(
      std::realloc(buffer, newCapacity > 0 ? static_cast<size_t>(newCapacity) : 1));
}

QUILLON_EXPORT void tagbridge_dispatch(int32_t function, int64_t port, uint8_t* buffer,
                                       int32_t capacity, int32_t length) {
  sorvella::quillon::dispatchCall(function, port, buffer, capacity, length);
}

}  // extern "C"
