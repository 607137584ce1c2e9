// The Cover Art Archive's list of a release group's images.
#include "features/library/cover_art_search.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  sorvella::CoverArtResponse::fromBody(sorvella::fuzz::bytesOf(data, size));
}))
