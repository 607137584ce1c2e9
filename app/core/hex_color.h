// Colours as hexadecimal text, as the settings row stores the theme colour.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <stdexcept>

namespace sorvella {

// A text that does not read as a hexadecimal colour.
class ColorFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "#" and alpha, red, green, blue as two lower-case hexadecimal digits each (#ff1e88e5).
QString toHex(const QColor& color);

// The colour whose ARGB value is the text read as a hexadecimal number after its first "#"
// (wherever it stands) is removed; a text of 6 or 7 characters gets an opaque alpha ("ff") in
// front first. Throws ColorFormatError for any other text.
QColor fromHex(const QString& text);

// The seed colour when the settings hold none: blue.
QColor defaultThemeColor();

// The stored theme colour: the default when none is stored, and also, with an error logged,
// when the stored text is not a colour, so a bad value cannot fail every start.
QColor themeColorOrDefault(const std::optional<QString>& stored);

}  // namespace sorvella
