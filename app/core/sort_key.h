// Sort keys of names in album lists.
#pragma once

#include <QString>

namespace sorvella {

// The text lower-cased, one leading "the" followed by white space removed with that white
// space, and accents folded: combining marks (U+0300 to U+036F) dropped, accented, circled,
// full-width and ligature Latin letters replaced by their plain letters ("é" -> "e",
// "æ" -> "ae"); every other character stays.
QString accentInsensitiveSortValue(const QString& text);

// Accent folding alone (the last step above).
QString removeDiacritics(const QString& text);

}  // namespace sorvella
