/*
 * Writes colours as "#" and eight digits, and reads them back with its own digit loop. fromHex
 * reports bad text by throwing; themeColorOrDefault catches that one error, logs it and falls back
 * to the default colour.
 */
#include "core/hex_color.h"

#include "core/log.h"
#include "core/text_space.h"

namespace sorvella {

QString toHex(const QColor& color) {
  const QRgb argb = color.rgba();
  return u'#' + QString::number(argb, 16).rightJustified(8, u'0');
}

QColor fromHex(const QString& text) {
  QString digits;
  // The length is taken with the "#" still in place, so "2196f3" and "#2196f3" both become
  // "ff2196f3".
  if (text.size() == 6 || text.size() == 7) digits = QStringLiteral("ff");
  QString rest = text;
  const qsizetype hash = rest.indexOf(u'#');
  if (hash >= 0) rest.remove(hash, 1);
  digits += rest;

  const QStringView v = text::trimmed(digits);
  qsizetype i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) {
    negative = v[i] == u'-';
    ++i;
  }
  // Rejects a text with no digits, such as "", "#" or a lone sign.
  if (i == v.size()) throw ColorFormatError(("Not a hexadecimal colour: " + text).toStdString());
  quint64 value = 0;
  int significant = 0;
  for (; i < v.size(); ++i) {
    const char16_t c = v[i].unicode();
    int d = -1;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    if (d < 0) throw ColorFormatError(("Not a hexadecimal colour: " + text).toStdString());
    // Leading zeros do not count, so the limit of 16 digits is exactly what 64 bits hold and the
    // shift loses nothing.
    if (significant > 0 || d != 0) ++significant;
    if (significant > 16) throw ColorFormatError(("Colour out of range: " + text).toStdString());
    value = (value << 4) | quint64(d);
  }
  // Two's complement negation: "-1" ends as ffffffff once the next line keeps the low 32 bits.
  if (negative) value = ~value + 1;
  return QColor::fromRgba(QRgb(value & 0xffffffffu));
}

QColor defaultThemeColor() {
  return QColor::fromRgba(0xff2196f3);
}

QColor themeColorOrDefault(const std::optional<QString>& stored) {
  if (!stored) return defaultThemeColor();
  try {
    return fromHex(*stored);
  } catch (const ColorFormatError& e) {
    qCCritical(lcSettings).noquote() << withError(
        QStringLiteral("The stored theme colour is not a colour; using the default"), e);
    return defaultThemeColor();
  }
}

}  // namespace sorvella
