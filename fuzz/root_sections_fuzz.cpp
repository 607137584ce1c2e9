// The stored order of the root sections.
#include "core/navigation_key.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::navigation_keys::keysToString(
    sorvella::navigation_keys::keysFromString(sorvella::fuzz::textOf(data, size))))
