// The two notions of white space that tag texts are cleaned with.
#pragma once

#include <QString>
#include <QStringView>

namespace sorvella::text {

// White space as regular expressions' `\s` has it: the ASCII controls tab to carriage return,
// the blank, no-break spaces, the Unicode space separators, the line and paragraph separators
// and the byte-order mark.
constexpr bool isPatternSpace(char16_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// White space that trimming removes: the same set and the next-line control U+0085.
constexpr bool isTrimSpace(char16_t c) {
  return c == 0x85 || isPatternSpace(c);
}

// `s` without leading and trailing trim spaces.
QStringView trimmed(QStringView s);
inline QStringView trimmed(const QString& s) {
  return trimmed(QStringView(s));
}
// True when `s` holds nothing but trim spaces (the empty text included).
bool isBlank(QStringView s);

}  // namespace sorvella::text
