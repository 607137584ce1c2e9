/*
 * Turns a seed colour into the colours the screens read, and gives out the fonts. buildAppScheme()
 * calculates a scheme, setScheme() stores it and announces the change, and the getters look up or
 * blend their colours from the stored scheme at each call. The icon fonts go a separate way:
 * create() has them registered with the font database once, and symbols() picks among the families
 * that loaded.
 */
#include "core/theme/theme.h"

#include <QFontDatabase>
#include <QHash>
#include <QQmlEngine>
#include <QResource>
#include <cstdlib>
#include <limits>

#include "core/hex_color.h"

namespace sorvella {

namespace {
struct TypeStyle {
  qreal size;
  int weight;
  qreal letterSpacing;
};
// The Material 3 type scale (2021).
const QHash<QString, TypeStyle>& typeScale() {
  static const QHash<QString, TypeStyle> scale{
      {"displayLarge", {57, 400, -0.25}}, {"displayMedium", {45, 400, 0}},
      {"displaySmall", {36, 400, 0}},     {"headlineLarge", {32, 400, 0}},
      {"headlineMedium", {28, 400, 0}},   {"headlineSmall", {24, 400, 0}},
      {"titleLarge", {22, 400, 0}},       {"titleMedium", {16, 500, 0.15}},
      {"titleSmall", {14, 500, 0.1}},     {"labelLarge", {14, 500, 0.1}},
      {"labelMedium", {12, 500, 0.5}},    {"labelSmall", {11, 500, 0.5}},
      {"bodyLarge", {16, 400, 0.5}},      {"bodyMedium", {14, 400, 0.25}},
      {"bodySmall", {12, 400, 0.4}},
  };
  return scale;
}

// The icon fonts are resources of this library, stored uncompressed. Handed to the font database
// as they lie in the library's mapped image, they take no heap: by its resource path the font
// database would read each font into memory, and its font engine would read it once more for
// the first glyph drawn. The mapped pages are the file's, shared and only those glyphs touch.
QByteArray resourceBytes(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return {};
  if (resource.compressionAlgorithm() != QResource::NoCompression)
    return resource.uncompressedData();
  // The array only points at the resource's bytes, so the resource must stay registered for as
  // long as the font is in use.
  return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                 qsizetype(resource.size()));
}

// The family name is read from the font itself. A missing resource, refused data or a font without
// families each give `fallback`, so loading goes on with the next font.
QString loadFont(const QString& path, const QString& fallback) {
  const QByteArray bytes = resourceBytes(path);
  if (bytes.isEmpty()) return fallback;
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  if (id < 0) return fallback;
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? fallback : families.first();
}
}  // namespace

platform::color::ColorScheme buildAppScheme(QColor seed, bool dark) {
  // The alpha is forced to opaque: a seed of 0x80112233 enters as 0xFF112233.
  auto scheme = platform::color::fidelityScheme(seed.rgba() | 0xFF000000u, dark);
  if (!dark) scheme.roles["surface"] = 0xFFFFFFFFu;
  return scheme;
}

Theme::Theme() {
  seed_ = defaultThemeColor();
  scheme_ = buildAppScheme(seed_, false);
}

Theme* Theme::instance() {
  static Theme* theme = new Theme();
  return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
  Theme* t = instance();
  // Without this the engine could take ownership and delete an object that instance() goes on
  // handing out.
  QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
  t->loadIconFonts();
  return t;
}

void Theme::loadIconFonts() {
  // The first load leaves a name here even when it fails ("sans"), so a failed load also counts as
  // done and is not tried again.
  if (!symbolsOutlined_.isEmpty()) return;
  symbolsOutlined_ =
      loadFont(QStringLiteral(":/fonts/MaterialSymbolsOutlined-Fill0.ttf"), QStringLiteral("sans"));
  symbolsFilled_ =
      loadFont(QStringLiteral(":/fonts/MaterialSymbolsOutlined-Fill1.ttf"), symbolsOutlined_);
  symbolsSharp_ =
      loadFont(QStringLiteral(":/fonts/MaterialSymbolsSharp-Fill0-W600.ttf"), symbolsOutlined_);
  symbolWeights_[{0, 400}] = symbolsOutlined_;
  symbolWeights_[{1, 400}] = symbolsFilled_;
  for (const auto& [fill, weight] : {std::pair{0, 200}, std::pair{0, 700}, std::pair{1, 900}}) {
    const QString path =
        QStringLiteral(":/fonts/MaterialSymbolsOutlined-Fill%1-W%2.ttf").arg(fill).arg(weight);
    // The empty fallback keeps a weight that did not load out of the map; symbols() then settles
    // on the nearest one left.
    const QString family = loadFont(path, QString());
    if (!family.isEmpty()) symbolWeights_[{fill, weight}] = family;
  }
}

QString Theme::symbols(bool filled, int weight) const {
  const int fill = filled ? 1 : 0;
  QString best = filled ? symbolsFilled_ : symbolsOutlined_;
  int distance = std::numeric_limits<int>::max();
  for (const auto& [key, family] : symbolWeights_) {
    // Keys come in ascending order and only a smaller distance wins, so a tie goes to the lighter
    // weight: with 200, 400 and 700 loaded, 550 is 150 away from both 400 and 700 and gets 400.
    if (key.first != fill || std::abs(key.second - weight) >= distance) continue;
    distance = std::abs(key.second - weight);
    best = family;
  }
  return best;
}

QString Theme::glyph(int codePoint) const {
  const char32_t code = char32_t(codePoint);
  return QString::fromUcs4(&code, 1);
}

void Theme::setScheme(const platform::color::ColorScheme& scheme, QColor seed) {
  // An equal scheme is dropped without a signal, since changed() makes QML evaluate every bound
  // colour again.
  if (scheme.roles == scheme_.roles && scheme.dark == scheme_.dark && seed == seed_) return;
  scheme_ = scheme;
  seed_ = seed;
  emit changed();
}

QColor Theme::role(const char* name) const {
  const auto it = scheme_.roles.find(name);
  return it == scheme_.roles.end() ? QColor() : QColor::fromRgba(it->second);
}

QColor Theme::inactive() const {
  return withAlpha(onSurface(), dark() ? 0.4 : 0.3);
}
QColor Theme::divider() const {
  return QColor::fromRgba(dark() ? 0xFF616161 : 0xFFE0E0E0);
}
QColor Theme::railBorder() const {
  return QColor::fromRgba(dark() ? 0xFF333333 : 0xFFE0E0E0);
}
QColor Theme::lighterTextGray() const {
  return QColor::fromRgba(dark() ? 0xFF999999 : 0xFF888888);
}

QColor Theme::navigationBarBackground() const {
  // The surface with on-surface laid over it at the tint opacity of elevation 3 (8 %).
  const QColor s = surface(), o = onSurface();
  // Each channel keeps 92 % of the surface: a white surface under a black on-surface gives 0.92,
  // about 235 of 255.
  const qreal a = 0.08;
  return QColor::fromRgbF(s.redF() * (1 - a) + o.redF() * a, s.greenF() * (1 - a) + o.greenF() * a,
                          s.blueF() * (1 - a) + o.blueF() * a);
}

QFont Theme::font(const QString& style, int weight, qreal pixelSize) const {
  // An unknown style gets 14 px at weight 400. The letter spacing stays the style's own when the
  // size is overridden: "labelMedium" at weight 700 and size 10 keeps its 0.5 px.
  const TypeStyle t = typeScale().value(style, TypeStyle{14, 400, 0});
  QFont f;
  f.setPixelSize(qRound(pixelSize > 0 ? pixelSize : t.size));
  f.setWeight(static_cast<QFont::Weight>(weight > 0 ? weight : t.weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, t.letterSpacing);
  return f;
}

QColor Theme::withAlpha(const QColor& color, qreal alpha) const {
  QColor c = color;
  c.setAlphaF(alpha);
  return c;
}

}  // namespace sorvella
