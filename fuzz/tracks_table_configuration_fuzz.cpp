// The stored configuration of the tracks table (its columns, widths and sort).
#include "fuzz/fuzz_target.h"
#include "providers/tracks_table/tracks_table_configuration.h"

SORVELLA_FUZZ_TARGET(sorvella::fuzz::refusalsAllowed([&] {
  sorvella::TracksTableConfiguration::fromStoredText(sorvella::fuzz::textOf(data, size));
}))
