// The stored order of the root sections.
#include "core/navigation_key.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::keysToString(sorvella::keysFromString(sorvella::fuzz::textOf(data,
                                                                                            size))))
