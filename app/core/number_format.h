// Counts as the user reads them: digits grouped the Indian way, as the decimal pattern of the
// "hi" locale writes them ("#,##,##0.###"): the last three digits, then groups of two, each
// group after a "," (1,000; 12,345; 1,00,000; 12,34,567). Written here rather than taken from
// the system's locale data, whose grouping differs between versions and installations.
#pragma once

#include <QString>

namespace sorvella {

// A whole number in that pattern; a negative one with a leading "-".
QString formatCount(qint64 count);

}  // namespace sorvella
