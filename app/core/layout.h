// Width classes of the window and a secondary text colour.
#pragma once

#include <QColor>

namespace sorvella {

// The medium width breakpoint and up: at least 600 logical pixels wide; the height does not
// count.
constexpr bool isMedium(double windowWidth) {
  return windowWidth >= 600;
}
// As `isMedium`, on a desktop platform (which every Linux build is).
constexpr bool isMediumDesktop(double windowWidth) {
  return isMedium(windowWidth);
}

// A lighter grey for secondary texts: #FF999999 in a dark colour scheme, #FF888888 otherwise.
inline QColor lighterTextGray(bool darkScheme) {
  return QColor::fromRgba(darkScheme ? 0xff999999 : 0xff888888);
}

}  // namespace sorvella
