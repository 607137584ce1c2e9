// MusicBrainz's answer to a release-group search.
#include "features/library/cover_art_search.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  sorvella::releaseGroupIdOf(sorvella::fuzz::bytesOf(data, size));
}))
