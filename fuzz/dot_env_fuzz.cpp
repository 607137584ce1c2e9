// The configuration asset's KEY=value lines.
#include "core/dot_env.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::parseDotEnv(sorvella::fuzz::textOf(data, size)))
