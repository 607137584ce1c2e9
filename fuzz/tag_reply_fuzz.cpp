// A reply of the tagging library, decoded as the bridge decodes the answer to a tag read and
// the answer to a write into files.
#include "fuzz/fuzz_target.h"
#include "src/bridge/api/tag_bridge_codec.h"

namespace {

void decodeBoth(const uint8_t* data, size_t size) {
  using namespace sorvella;
  fuzz::refusalsAllowed([&] {
    ReplyReader reader = openSuccessReply(fuzz::bytesOf(data, size));
    decodeTagReadResponse(reader);
  });
  fuzz::refusalsAllowed([&] {
    ReplyReader reader = openSuccessReply(fuzz::bytesOf(data, size));
    decodeWriteOutcome(reader);
  });
}

}  // namespace

SORVELLA_FUZZ_TARGET(decodeBoth(data, size))
