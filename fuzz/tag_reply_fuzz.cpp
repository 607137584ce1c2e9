// A reply of the tagging library to a tag read, decoded as the bridge decodes it.
#include "fuzz/fuzz_target.h"
#include "src/bridge/api/tag_bridge_codec.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  sorvella::ReplyReader reader = sorvella::openSuccessReply(sorvella::fuzz::bytesOf(data, size));
  sorvella::decodeTagReadResponse(reader);
}))
