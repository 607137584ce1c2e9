// Collection imports: the text of an M3U or M3U8 file.
#include "fuzz/fuzz_target.h"
#include "providers/playlists.h"

SORVELLA_FUZZ_TARGET(sorvella::playlists::parseM3U(sorvella::fuzz::textOf(data, size)))
