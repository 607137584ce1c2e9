// The application theme as QML reads it: every Material 3 colour role of the current scheme,
// the derived colours the screens share, the type scale and the icon fonts. One instance per
// process; the theme controller replaces its scheme when the theme setting, the theme colour
// or the desktop's brightness changes.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <string>

#include "platform/color/dynamic_scheme.h"

// Both engine types appear here only as pointer parameters of create(), so declaring them is
// enough.
class QQmlEngine;
class QJSEngine;

namespace sorvella {

// Every colour property is computed by its getter and notified by the one signal changed(), so a
// new scheme makes QML read them all again and no colour is cached here. QML obtains the object
// through create(), which loads the icon fonts before a property can be read; that order is what
// lets the family names be CONSTANT. Code that takes instance() alone finds those names empty
// until loadIconFonts() has run.
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark NOTIFY changed)
  Q_PROPERTY(QColor seed READ seed NOTIFY changed)
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor onBackground READ onBackground NOTIFY changed)
  Q_PROPERTY(QColor surface READ surface NOTIFY changed)
  Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY changed)
  Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
  Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
  Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
  Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
  Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
  Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
  Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY changed)
  Q_PROPERTY(QColor outline READ outline NOTIFY changed)
  Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
  Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
  Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
  Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY changed)
  Q_PROPERTY(QColor primary READ primary NOTIFY changed)
  Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
  Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
  Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
  Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
  Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
  Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
  Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
  Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
  Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
  Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
  Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
  Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
  Q_PROPERTY(QColor error READ error NOTIFY changed)
  Q_PROPERTY(QColor onError READ onError NOTIFY changed)
  Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
  Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
  Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY changed)
  Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY changed)
  Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY changed)
  Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY changed)
  Q_PROPERTY(QColor secondaryFixed READ secondaryFixed NOTIFY changed)
  Q_PROPERTY(QColor secondaryFixedDim READ secondaryFixedDim NOTIFY changed)
  Q_PROPERTY(QColor onSecondaryFixed READ onSecondaryFixed NOTIFY changed)
  Q_PROPERTY(QColor onSecondaryFixedVariant READ onSecondaryFixedVariant NOTIFY changed)
  Q_PROPERTY(QColor tertiaryFixed READ tertiaryFixed NOTIFY changed)
  Q_PROPERTY(QColor tertiaryFixedDim READ tertiaryFixedDim NOTIFY changed)
  Q_PROPERTY(QColor onTertiaryFixed READ onTertiaryFixed NOTIFY changed)
  Q_PROPERTY(QColor onTertiaryFixedVariant READ onTertiaryFixedVariant NOTIFY changed)
  // On-surface at 40 % (dark) or 30 % (light): inactive navigation elements.
  Q_PROPERTY(QColor inactive READ inactive NOTIFY changed)
  Q_PROPERTY(QColor divider READ divider NOTIFY changed)
  Q_PROPERTY(QColor railBorder READ railBorder NOTIFY changed)
  Q_PROPERTY(QColor lighterTextGray READ lighterTextGray NOTIFY changed)
  Q_PROPERTY(QColor navigationBarBackground READ navigationBarBackground NOTIFY changed)
  Q_PROPERTY(QString symbolsOutlined READ symbolsOutlined CONSTANT)
  Q_PROPERTY(QString symbolsFilled READ symbolsFilled CONSTANT)
  Q_PROPERTY(QString symbolsSharp READ symbolsSharp CONSTANT)
  Q_PROPERTY(int animationDuration READ animationDuration CONSTANT)

 public:
  // Made on the first call and never deleted, so the pointer stays good to the end of the process.
  // The icon fonts are not loaded here.
  static Theme* instance();
  // The factory QML calls for the singleton. Both engine pointers go unused, because the object is
  // shared with C++ and belongs to no engine.
  static Theme* create(QQmlEngine*, QJSEngine*);

  // The scheme to show; in light mode its surface is replaced by pure white.
  void setScheme(const platform::color::ColorScheme& scheme, QColor seed);

  // Taken from the scheme, not from a flag of its own, so it changes in the same step as the
  // roles.
  bool dark() const { return scheme_.dark; }
  // The seed as it was handed to setScheme(), its alpha included.
  QColor seed() const { return seed_; }
  // A name the scheme lacks gives an invalid QColor without a warning, so the string a getter
  // passes has to be a key of the scheme.
  QColor role(const char* name) const;
  // From here to onTertiaryFixedVariant() each getter passes its own name as the key. A new role
  // needs a getter, a Q_PROPERTY with NOTIFY changed and an entry in the scheme.
  QColor background() const { return role("background"); }
  QColor onBackground() const { return role("onBackground"); }
  // Pure white in a light scheme from buildAppScheme(), while the surface containers keep the
  // colours fidelityScheme() gave them.
  QColor surface() const { return role("surface"); }
  QColor surfaceDim() const { return role("surfaceDim"); }
  QColor surfaceBright() const { return role("surfaceBright"); }
  QColor surfaceContainerLowest() const { return role("surfaceContainerLowest"); }
  QColor surfaceContainerLow() const { return role("surfaceContainerLow"); }
  QColor surfaceContainer() const { return role("surfaceContainer"); }
  QColor surfaceContainerHigh() const { return role("surfaceContainerHigh"); }
  QColor surfaceContainerHighest() const { return role("surfaceContainerHighest"); }
  // Also the base of inactive() and of the tint in navigationBarBackground(), so both follow a
  // change of this role.
  QColor onSurface() const { return role("onSurface"); }
  QColor surfaceVariant() const { return role("surfaceVariant"); }
  QColor onSurfaceVariant() const { return role("onSurfaceVariant"); }
  QColor inverseSurface() const { return role("inverseSurface"); }
  QColor inverseOnSurface() const { return role("inverseOnSurface"); }
  QColor outline() const { return role("outline"); }
  QColor outlineVariant() const { return role("outlineVariant"); }
  QColor shadow() const { return role("shadow"); }
  QColor scrim() const { return role("scrim"); }
  QColor surfaceTint() const { return role("surfaceTint"); }
  QColor primary() const { return role("primary"); }
  QColor onPrimary() const { return role("onPrimary"); }
  QColor primaryContainer() const { return role("primaryContainer"); }
  QColor onPrimaryContainer() const { return role("onPrimaryContainer"); }
  QColor inversePrimary() const { return role("inversePrimary"); }
  QColor secondary() const { return role("secondary"); }
  QColor onSecondary() const { return role("onSecondary"); }
  QColor secondaryContainer() const { return role("secondaryContainer"); }
  QColor onSecondaryContainer() const { return role("onSecondaryContainer"); }
  QColor tertiary() const { return role("tertiary"); }
  QColor onTertiary() const { return role("onTertiary"); }
  QColor tertiaryContainer() const { return role("tertiaryContainer"); }
  QColor onTertiaryContainer() const { return role("onTertiaryContainer"); }
  QColor error() const { return role("error"); }
  QColor onError() const { return role("onError"); }
  QColor errorContainer() const { return role("errorContainer"); }
  QColor onErrorContainer() const { return role("onErrorContainer"); }
  QColor primaryFixed() const { return role("primaryFixed"); }
  QColor primaryFixedDim() const { return role("primaryFixedDim"); }
  QColor onPrimaryFixed() const { return role("onPrimaryFixed"); }
  QColor onPrimaryFixedVariant() const { return role("onPrimaryFixedVariant"); }
  QColor secondaryFixed() const { return role("secondaryFixed"); }
  QColor secondaryFixedDim() const { return role("secondaryFixedDim"); }
  QColor onSecondaryFixed() const { return role("onSecondaryFixed"); }
  QColor onSecondaryFixedVariant() const { return role("onSecondaryFixedVariant"); }
  QColor tertiaryFixed() const { return role("tertiaryFixed"); }
  QColor tertiaryFixedDim() const { return role("tertiaryFixedDim"); }
  QColor onTertiaryFixed() const { return role("onTertiaryFixed"); }
  QColor onTertiaryFixedVariant() const { return role("onTertiaryFixedVariant"); }
  // Translucent, so its look depends on what lies beneath it.
  QColor inactive() const;
  // A fixed grey for each brightness, on which the seed has no effect; the same holds for
  // railBorder() and lighterTextGray().
  QColor divider() const;
  QColor railBorder() const;
  QColor lighterTextGray() const;
  // Blended from two roles at each call and opaque, so nothing beneath the bar shows through.
  QColor navigationBarBackground() const;
  // A family name to set on a font, not a path. It is "sans" when the icon font did not load.
  QString symbolsOutlined() const { return symbolsOutlined_; }
  // Equals the outlined family when the filled font did not load: icons still show, but without
  // the fill.
  QString symbolsFilled() const { return symbolsFilled_; }
  // Falls back to the outlined family too. symbols() never returns the sharp font, as it is not
  // entered among the weights.
  QString symbolsSharp() const { return symbolsSharp_; }
  // The same for every scheme, hence CONSTANT and without a signal.
  int animationDuration() const { return 200; }

  // A style of the Material 3 type scale ("titleLarge", "labelMedium", ...), optionally with
  // another weight (100..900) or pixel size.
  Q_INVOKABLE QFont font(const QString& style, int weight = -1, qreal pixelSize = -1) const;
  // Works on a copy and replaces the alpha instead of multiplying it: a colour at 0.5 given 0.3
  // comes out at 0.3, not 0.15. `alpha` runs from 0 to 1.
  Q_INVOKABLE QColor withAlpha(const QColor& color, qreal alpha) const;

  // The outlined symbol font's family for a fill and weight: the loaded weight nearest to
  // `weight` (100..900) for that fill.
  Q_INVOKABLE QString symbols(bool filled, int weight = 400) const;
  // The text of one symbol by its code point. Icons are made by the hundred: this compiles
  // ahead of time where String.fromCodePoint runs as script.
  Q_INVOKABLE QString glyph(int codePoint) const;

  // Loads the icon fonts from the resources (once).
  void loadIconFonts();

 signals:
  // Emitted by setScheme() after both the scheme and the seed are stored, so a handler reads the
  // new values.
  void changed();

 private:
  // Private, so that instance() is the only maker and QML has to go through create(). It sets a
  // light scheme from the default seed, which gives the roles values before the first setScheme().
  Theme();
  // Written only by the constructor and setScheme(); the getters for colours and brightness read
  // it at each call.
  platform::color::ColorScheme scheme_;
  // Compared in setScheme() beside the roles, so a new seed is announced even if it yields the
  // same colours.
  QColor seed_;
  // Empty until loadIconFonts() runs; a filled symbolsOutlined_ marks the loading as done.
  QString symbolsOutlined_, symbolsFilled_, symbolsSharp_;
  // Loaded outlined families by fill (0, 1) and weight.
  std::map<std::pair<int, int>, QString> symbolWeights_;
};

// The scheme of the application theme: the fidelity scheme of the seed for the brightness.
platform::color::ColorScheme buildAppScheme(QColor seed, bool dark);

}  // namespace sorvella
