// The stored sections of the home screen.
#include "features/home_screen/home_screen_section.h"
#include "fuzz/fuzz_target.h"

SORVELLA_FUZZ_TARGET(sorvella::home_screen::parseSections(sorvella::fuzz::textOf(data, size)))
