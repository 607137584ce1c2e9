/*
 * Turns one seed colour into the ARGB value of each Material role, light or dark. The seed gives
 * five tonal palettes, one of them taken from its counterpart of opposite warmth, while the error
 * palette is constant. A role is a palette plus a preferred tone, which getTone shifts as the
 * contrast with the role's background demands, asking the background for its own tone first. The
 * role table is built once, on first use, and holds no scheme data, so what differs between two
 * schemes reaches it through the Scheme argument.
 */
#include "platform/color/dynamic_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace sorvella::platform::color {

// ------------------------------------------------------------------ dislike

namespace dislike {

bool isDisliked(const Hct& hct) {
  const double hue = std::round(hct.hue());
  const bool huePasses = hue >= 90.0 && hue <= 111.0;
  const bool chromaPasses = std::round(hct.chroma()) > 16.0;
  const bool tonePasses = std::round(hct.tone()) < 65.0;
  return huePasses && chromaPasses && tonePasses;
}

// Only the tone changes, to 70, which lies above the limit of 65 that isDisliked tests. Hue and
// chroma are asked for again, but the solver may return less chroma if tone 70 cannot hold it.
Hct fixIfDisliked(const Hct& hct) { return isDisliked(hct) ? Hct::from(hct.hue(), hct.chroma(), 70.0) : hct; }

}  // namespace dislike

// ------------------------------------------------------------------ temperature

namespace {

// Warmth on a scale where -0.5 is the coldest blue and about 1 the warmest orange.
double rawTemperature(const Hct& color) {
  // Works on the polar form of L*a*b*. The cosine peaks at hue 50 and is lowest at 230, and chroma
  // widens the swing: chroma 50 gives about 0.8 at hue 50 and about -1.8 at hue 230. With chroma 0
  // the second term vanishes and the result is -0.5.
  const Vec3 lab = labFromArgb(color.toArgb());
  const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
  const double chroma = std::hypot(lab[1], lab[2]);
  return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

// Tests the arc that runs upwards from a to b, both ends included, and copes with arcs that cross
// 0. From 350 to 20, angle 5 passes and 180 fails. When a equals b the arc is the whole circle.
bool isBetween(double angle, double a, double b) {
  if (a < b) return a <= angle && angle <= b;
  return a <= angle || angle <= b;
}

}  // namespace

// Finds where the input stands between the coldest and the warmest colour of its own chroma and
// tone, then looks on the other side of the hue circle for the colour that stands as far from the
// opposite end.
Hct temperatureComplement(const Hct& input) {
  std::vector<Hct> byHue;
  byHue.reserve(361);
  // Index 360 repeats hue 0 on purpose: a hue such as 359.7 rounds to 360 when it is used as an
  // index below, and that entry has to exist.
  for (int hue = 0; hue <= 360; ++hue) byHue.push_back(Hct::from(hue, input.chroma(), input.tone()));
  std::vector<double> tempByHue;
  tempByHue.reserve(byHue.size());
  for (const Hct& h : byHue) tempByHue.push_back(rawTemperature(h));
  const double inputTemp = rawTemperature(input);

  // The coldest and warmest of the hue circle and the input itself (first one met on ties).
  struct Entry {
    double temp;
    double hue;
  };
  std::vector<Entry> all;
  all.reserve(byHue.size() + 1);
  // The hue stored is the one the solved colour really has, which can differ a little from the
  // index because colours are rounded to 8-bit channels.
  for (size_t i = 0; i < byHue.size(); ++i) all.push_back({tempByHue[i], byHue[i].hue()});
  // With the input in the list, its temperature cannot fall outside coldest to warmest, so
  // inputRelative stays within 0 to 1.
  all.push_back({inputTemp, input.hue()});
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.temp < b.temp; });
  const Entry coldest = all.front();
  const Entry warmest = all.back();
  const double range = warmest.temp - coldest.temp;
  const double inputRelative = range == 0.0 ? 0.5 : (inputTemp - coldest.temp) / range;

  // The search takes the arc that does not hold the input. With coldest at 230, warmest at 50 and
  // an input at 300, the input lies on the arc from 230 up to 50, so the walk starts at 50 and
  // ends at 230.
  const bool startHueIsColdestToWarmest = isBetween(input.hue(), coldest.hue, warmest.hue);
  const double startHue = startHueIsColdestToWarmest ? warmest.hue : coldest.hue;
  const double endHue = startHueIsColdestToWarmest ? coldest.hue : warmest.hue;
  double smallestError = 1000.0;
  // This stays the answer when no sample compares closer. That happens when all samples are
  // equally warm, as for black: range is 0, the quotient in the loop is not a number, and the
  // comparison with smallestError fails.
  size_t answer = static_cast<size_t>(std::round(input.hue()));
  // An input at 0.8 of the way from coldest to warmest looks for a colour at 0.2.
  const double complementRelative = 1.0 - inputRelative;
  for (double addend = 0.0; addend <= 360.0; addend += 1.0) {
    const double hue = sanitizeDegrees(startHue + addend);
    if (!isBetween(hue, startHue, endHue)) continue;
    const size_t index = static_cast<size_t>(std::round(hue));
    const double relative = (tempByHue[index] - coldest.temp) / range;
    const double error = std::abs(complementRelative - relative);
    // The strict comparison keeps the first of several equally good hues, counted from startHue.
    if (error < smallestError) {
      smallestError = error;
      answer = index;
    }
  }
  return byHue[answer];
}

// ------------------------------------------------------------------ dynamic colours

namespace {

// The complete input of a role's functions. Roles are shared between schemes, so anything a
// palette or tone function depends on has to be carried here.
struct Scheme {
  Hct source = Hct::fromArgb(0xFF000000);
  bool dark = false;
  double contrastLevel = 0.0;
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// Four values anchored at contrast levels -1, 0, 0.5 and 1, with straight lines between them and
// constant values beyond. For {3, 4.5, 7, 11}, level 0.25 gives 4.5 + 2.5 * 0.5 = 5.75 and level
// -0.5 gives 3.75. The values are contrast ratios in DynamicColor::curve, but some surface roles
// use the same type to interpolate tones.
struct ContrastCurve {
  double low, normal, medium, high;
  double get(double level) const {
    if (level <= -1.0) return low;
    if (level < 0.0) return low + (normal - low) * (level + 1.0);
    if (level < 0.5) return normal + (medium - normal) * (level / 0.5);
    if (level < 1.0) return medium + (high - medium) * ((level - 0.5) / 0.5);
    return high;
  }
};

// Places roleA relative to roleB. Nearer and Farther refer to the distance from the surface behind
// them, so they mean the same in both modes, while Lighter is the nearer one in light mode and the
// farther one in dark mode.
enum class Polarity { Darker, Lighter, Nearer, Farther };

struct DynamicColor;

// Two roles whose tones must lie at least delta apart. Both roles return the same pair, so each
// works out both tones and takes its own, and the two results agree. stayTogether decides whether
// both move when only the farther one has to leave the tones 50 to 59.
struct ToneDeltaPair {
  const DynamicColor* roleA;
  const DynamicColor* roleB;
  double delta;
  Polarity polarity;
  bool stayTogether;
};

// Rounding puts the limit at 59.5: tone 59.4 prefers a light foreground, 59.5 a dark one.
bool tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

// Prefers the side that suits the background but gives way when only the other side reaches the
// ratio. Background 50 prefers light, yet at ratio 4.5 white reaches only about 4.48 while tone
// 1.4 reaches about 4.54, so the dark tone is returned. If neither side reaches the ratio, the
// result is the better one or close to it.
double foregroundTone(double bgTone, double ratio) {
  const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
  const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
  const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
  const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    // When both sides miss the ratio by nearly the same amount, the light preference stands
    // instead of flipping over a tiny difference.
    const bool negligible =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// One role, described by functions of the scheme so that it can be shared. A role with a
// background needs a curve as well, and one with a toneDeltaPair needs a background, because
// getTone uses them without checking. Backgrounds must not refer back to the role, directly or
// through others, or getTone would recurse without end. Names must be unique: they tell the two
// roles of a pair apart and are the keys of the finished scheme.
struct DynamicColor {
  std::string name;
  std::function<const TonalPalette&(const Scheme&)> palette;
  std::function<double(const Scheme&)> tone;
  bool isBackground = false;
  std::function<const DynamicColor*(const Scheme&)> background;
  std::function<const DynamicColor*(const Scheme&)> secondBackground;
  std::optional<ContrastCurve> curve;
  std::function<ToneDeltaPair(const Scheme&)> toneDeltaPair;

  Argb argb(const Scheme& s) const { return palette(s).tone(getTone(s)); }

  double getTone(const Scheme& s) const {
    // Below level 0 the preferred tone usually has more contrast than asked for, so it would hide
    // the lower setting. Both paths therefore recompute the tone from the ratio in that case.
    const bool decreasingContrast = s.contrastLevel < 0;
    if (toneDeltaPair) {
      const ToneDeltaPair pair = toneDeltaPair(s);
      const DynamicColor* bg = background(s);
      const double bgTone = bg->getTone(s);
      // Dark schemes have dark surfaces and light schemes light ones, so the lighter role of a
      // pair is the nearer one only in light mode.
      const bool aIsNearer = pair.polarity == Polarity::Nearer || (pair.polarity == Polarity::Lighter && !s.dark) ||
                             (pair.polarity == Polarity::Darker && s.dark);
      const DynamicColor* nearer = aIsNearer ? pair.roleA : pair.roleB;
      const DynamicColor* farther = aIsNearer ? pair.roleB : pair.roleA;
      const bool amNearer = name == nearer->name;
      // The direction away from the surface: up towards 100 in dark mode, down towards 0 in light
      // mode. Multiplying a tone difference by it makes the wanted gap positive in both modes.
      const double expansionDir = s.dark ? 1.0 : -1.0;
      const double nContrast = nearer->curve->get(s.contrastLevel);
      const double fContrast = farther->curve->get(s.contrastLevel);
      const double nInitialTone = nearer->tone(s);
      double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast ? nInitialTone
                                                                               : foregroundTone(bgTone, nContrast);
      const double fInitialTone = farther->tone(s);
      double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast ? fInitialTone
                                                                               : foregroundTone(bgTone, fContrast);
      if (decreasingContrast) {
        nTone = foregroundTone(bgTone, nContrast);
        fTone = foregroundTone(bgTone, fContrast);
      }
      // The farther tone moves first. If it hits 0 or 100 before the gap is reached, the nearer
      // one is pulled back. In dark mode with delta 10 and tones 95 and 97, the farther becomes
      // 100 and the nearer then drops to 90.
      if ((fTone - nTone) * expansionDir < pair.delta) {
        fTone = std::clamp(nTone + pair.delta * expansionDir, 0.0, 100.0);
        if ((fTone - nTone) * expansionDir < pair.delta) {
          nTone = std::clamp(fTone - pair.delta * expansionDir, 0.0, 100.0);
        }
      }
      // Neither tone may stay between 50 and 59. If the nearer one is there, it leaves in the
      // expansion direction and pushes the farther one on: in light mode with delta 10, tones 55
      // and 45 become 49 and 39.
      if (50 <= nTone && nTone < 60) {
        if (expansionDir > 0) {
          nTone = 60;
          fTone = std::max(fTone, nTone + pair.delta * expansionDir);
        } else {
          nTone = 49;
          fTone = std::min(fTone, nTone + pair.delta * expansionDir);
        }
      } else if (50 <= fTone && fTone < 60) {
        // Here only the farther tone is in the gap. In light mode with delta 10, tones 63 and 53
        // become 49 and 39 when the pair stays together. Otherwise only the farther one moves, to
        // 49, and the nearer one remains 63.
        if (pair.stayTogether) {
          if (expansionDir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + pair.delta * expansionDir);
          } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + pair.delta * expansionDir);
          }
        } else {
          fTone = expansionDir > 0 ? 60 : 49;
        }
      }
      return amNearer ? nTone : fTone;
    }

    double answer = tone(s);
    // Without a background there is nothing to contrast with, so the preferred tone is final at
    // any contrast level.
    if (!background) return answer;
    const double bgTone = background(s)->getTone(s);
    const double desiredRatio = curve->get(s.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio) answer = foregroundTone(bgTone, desiredRatio);
    // In light mode at level -1, onSurface would keep tone 10 against surfaceDim at 87, far above
    // its ratio of 4.5. This line brings it to about 40.3.
    if (decreasingContrast) answer = foregroundTone(bgTone, desiredRatio);
    if (isBackground && 50 <= answer && answer < 60) {
      // Tone 49 is taken if it still meets the ratio against the background, otherwise 60.
      answer = contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    }
    // The tone now has to work on both backgrounds. The lighter one limits a light answer and the
    // darker one a dark answer. A tone of 10 on backgrounds 90 and 80 at ratio 7 passes at once,
    // as even the darker one gives about 10.
    if (secondBackground) {
      const double bgTone1 = background(s)->getTone(s);
      const double bgTone2 = secondBackground(s)->getTone(s);
      const double upper = std::max(bgTone1, bgTone2);
      const double lower = std::min(bgTone1, bgTone2);
      if (contrast::ratioOfTones(upper, answer) >= desiredRatio &&
          contrast::ratioOfTones(lower, answer) >= desiredRatio) {
        return answer;
      }
      const double lightOption = contrast::lighter(upper, desiredRatio);
      const double darkOption = contrast::darker(lower, desiredRatio);
      std::vector<double> available;
      if (lightOption != -1) available.push_back(lightOption);
      if (darkOption != -1) available.push_back(darkOption);
      // One background that prefers a light foreground is enough to choose the light side, with
      // white as the fallback when no light tone reaches the ratio.
      if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2)) {
        return lightOption < 0 ? 100 : lightOption;
      }
      if (available.size() == 1) return available[0];
      return darkOption < 0 ? 0 : darkOption;
    }
    return answer;
  }
};

using PaletteOf = const TonalPalette& (*)(const Scheme&);
const TonalPalette& primaryOf(const Scheme& s) { return s.primary; }
const TonalPalette& secondaryOf(const Scheme& s) { return s.secondary; }
const TonalPalette& tertiaryOf(const Scheme& s) { return s.tertiary; }
const TonalPalette& neutralOf(const Scheme& s) { return s.neutral; }
const TonalPalette& neutralVariantOf(const Scheme& s) { return s.neutralVariant; }
const TonalPalette& errorOf(const Scheme& s) { return s.error; }

// The dark value comes first: byMode(s, 6, 98) is 6 in dark mode and 98 in light mode.
double byMode(const Scheme& s, double dark, double light) { return s.dark ? dark : light; }

// The roles of the scheme, in a stable order; each refers to the others by pointer.
class Roles {
 public:
  // A function-local static is initialised once, even with several threads, and the table is only
  // handed out as const. It lives until the program ends, which keeps the pointers between roles
  // valid.
  static const Roles& instance() {
    static const Roles roles;
    return roles;
  }
  const std::vector<std::unique_ptr<DynamicColor>>& all() const { return all_; }

 private:
  // all_ owns the role; the returned pointer is for wiring it to others. It stays valid as the
  // vector grows, because growth moves the unique_ptr and not the object it holds.
  DynamicColor* add(std::string name, PaletteOf palette, std::function<double(const Scheme&)> tone) {
    auto c = std::make_unique<DynamicColor>();
    c->name = std::move(name);
    c->palette = palette;
    c->tone = std::move(tone);
    all_.push_back(std::move(c));
    return all_.back().get();
  }
  static std::function<const DynamicColor*(const Scheme&)> fixed(const DynamicColor* c) {
    return [c](const Scheme&) { return c; };
  }

  // A role has to be added before another can name it as background, which fixes the order here.
  // The stored lambdas outlive this constructor, so they capture role pointers by value.
  Roles() {
    auto* background = add("background", neutralOf, [](const Scheme& s) { return byMode(s, 6, 98); });
    background->isBackground = true;
    auto* onBackground = add("onBackground", neutralOf, [](const Scheme& s) { return byMode(s, 90, 10); });
    onBackground->background = fixed(background);
    onBackground->curve = ContrastCurve{3, 3, 4.5, 7};

    auto* surface = add("surface", neutralOf, [](const Scheme& s) { return byMode(s, 6, 98); });
    surface->isBackground = true;
    auto* surfaceDim = add("surfaceDim", neutralOf, [](const Scheme& s) {
      return s.dark ? 6 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel);
    });
    surfaceDim->isBackground = true;
    auto* surfaceBright = add("surfaceBright", neutralOf, [](const Scheme& s) {
      return s.dark ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel) : 98;
    });
    surfaceBright->isBackground = true;
    // These curves hold tones, not ratios. The helper itself may capture by reference since it is
    // used only in this constructor, but the stored tone function copies both curves.
    auto container = [&](const char* name, ContrastCurve darkCurve, ContrastCurve lightCurve) {
      auto* c = add(name, neutralOf, [darkCurve, lightCurve](const Scheme& s) {
        return s.dark ? darkCurve.get(s.contrastLevel) : lightCurve.get(s.contrastLevel);
      });
      c->isBackground = true;
      return c;
    };
    container("surfaceContainerLowest", {4, 4, 2, 0}, {100, 100, 100, 100});
    container("surfaceContainerLow", {10, 10, 11, 12}, {96, 96, 96, 95});
    container("surfaceContainer", {12, 12, 16, 20}, {94, 94, 92, 90});
    container("surfaceContainerHigh", {17, 17, 21, 25}, {92, 92, 88, 85});
    container("surfaceContainerHighest", {22, 22, 26, 30}, {90, 90, 84, 80});

    // The surface that is hardest to stand out from: the brightest in dark mode, the dimmest in
    // light mode. Contrast reached here also holds for surfaces farther from the foreground tone.
    const auto highestSurface = [surfaceBright, surfaceDim](const Scheme& s) -> const DynamicColor* {
      return s.dark ? surfaceBright : surfaceDim;
    };

    auto* onSurface = add("onSurface", neutralOf, [](const Scheme& s) { return byMode(s, 90, 10); });
    onSurface->background = highestSurface;
    // 21 is the ratio of white to black, so no other pair of tones can meet it. In light mode at
    // level 1, surfaceDim has tone 75 and the text falls to tone 0.
    onSurface->curve = ContrastCurve{4.5, 7, 11, 21};
    auto* surfaceVariant = add("surfaceVariant", neutralVariantOf, [](const Scheme& s) { return byMode(s, 30, 90); });
    surfaceVariant->isBackground = true;
    auto* onSurfaceVariant =
        add("onSurfaceVariant", neutralVariantOf, [](const Scheme& s) { return byMode(s, 80, 30); });
    onSurfaceVariant->background = highestSurface;
    onSurfaceVariant->curve = ContrastCurve{3, 4.5, 7, 11};
    auto* inverseSurface = add("inverseSurface", neutralOf, [](const Scheme& s) { return byMode(s, 90, 20); });
    auto* inverseOnSurface = add("inverseOnSurface", neutralOf, [](const Scheme& s) { return byMode(s, 20, 95); });
    inverseOnSurface->background = fixed(inverseSurface);
    inverseOnSurface->curve = ContrastCurve{4.5, 7, 11, 21};
    auto* outline = add("outline", neutralVariantOf, [](const Scheme& s) { return byMode(s, 60, 50); });
    outline->background = highestSurface;
    outline->curve = ContrastCurve{1.5, 3, 4.5, 7};
    auto* outlineVariant = add("outlineVariant", neutralVariantOf, [](const Scheme& s) { return byMode(s, 30, 80); });
    outlineVariant->background = highestSurface;
    outlineVariant->curve = ContrastCurve{1, 1, 3, 4.5};
    add("shadow", neutralOf, [](const Scheme&) { return 0.0; });
    add("scrim", neutralOf, [](const Scheme&) { return 0.0; });
    add("surfaceTint", primaryOf, [](const Scheme& s) { return byMode(s, 80, 40); })->isBackground = true;

    // Accent roles: the main colour, its container and what goes on each.
    struct Accent {
      DynamicColor* main;
      DynamicColor* container;
    };
    auto accent = [&](const std::string& name, PaletteOf palette, std::function<double(const Scheme&)> containerTone,
                      ContrastCurve onContainerCurve) {
      // Builds the names with a capital inside, such as onPrimary and onPrimaryContainer from
      // "primary". The name must not be empty.
      std::string upper = name;
      upper[0] = static_cast<char>(std::toupper(upper[0]));
      auto* main = add(name, palette, [](const Scheme& s) { return byMode(s, 80, 40); });
      auto* cont = add(name + "Container", palette, std::move(containerTone));
      main->isBackground = true;
      main->background = highestSurface;
      main->curve = ContrastCurve{3, 4.5, 7, 7};
      cont->isBackground = true;
      cont->background = highestSurface;
      cont->curve = ContrastCurve{1, 1, 3, 4.5};
      // The container is roleA and Nearer, so the main colour is the one pushed away from the
      // surface until 10 tones separate them.
      const auto pair = [main, cont](const Scheme&) { return ToneDeltaPair{cont, main, 10, Polarity::Nearer, false}; };
      main->toneDeltaPair = pair;
      cont->toneDeltaPair = pair;
      auto* onMain = add("on" + upper, palette, [](const Scheme& s) { return byMode(s, 20, 100); });
      onMain->background = fixed(main);
      onMain->curve = ContrastCurve{4.5, 7, 11, 21};
      // The starting tone follows the container's preferred tone, before contrast or pairing moves
      // it. getTone then checks it against the container's final tone.
      auto* onCont = add("on" + upper + "Container", palette,
                         [cont](const Scheme& s) { return foregroundTone(cont->tone(s), 4.5); });
      onCont->background = fixed(cont);
      onCont->curve = onContainerCurve;
      return Accent{main, cont};
    };

    // Fidelity: the primary container is the seed's own tone.
    accent("primary", primaryOf, [](const Scheme& s) { return s.source.tone(); }, ContrastCurve{3, 4.5, 7, 11});
    add("inversePrimary", primaryOf, [](const Scheme& s) { return byMode(s, 40, 80); })->background =
        fixed(inverseSurface);
    // all_.back() is inversePrimary only as long as nothing else is added between the previous
    // statement and this one.
    all_.back()->curve = ContrastCurve{3, 4.5, 7, 7};
    accent(
        "secondary", secondaryOf,
        [](const Scheme& s) {
          // The tone nearest the usual one at which the palette's chroma is reached.
          const double initial = byMode(s, 30, 90);
          const bool byDecreasingTone = !s.dark;
          const TonalPalette& p = s.secondary;
          double answer = initial;
          Hct closest = Hct::from(p.hue(), p.chroma(), initial);
          // Steps one tone at a time, down from 90 in light mode or up from 30 in dark mode, until
          // the chroma is within 0.4 of the palette's or starts to fall. answer moves before the
          // checks, so the tone that ends the search is returned. With palette chroma 48 and
          // chromas 30, 36, 41 and 40 at tones 90 to 87, the result is 87.
          if (closest.chroma() < p.chroma()) {
            double chromaPeak = closest.chroma();
            while (closest.chroma() < p.chroma()) {
              answer += byDecreasingTone ? -1.0 : 1.0;
              const Hct potential = Hct::from(p.hue(), p.chroma(), answer);
              if (chromaPeak > potential.chroma()) break;
              if (std::abs(potential.chroma() - p.chroma()) < 0.4) break;
              const double deltaPotential = std::abs(potential.chroma() - p.chroma());
              const double deltaCurrent = std::abs(closest.chroma() - p.chroma());
              if (deltaPotential < deltaCurrent) closest = potential;
              chromaPeak = std::max(chromaPeak, potential.chroma());
            }
          }
          return answer;
        },
        ContrastCurve{3, 4.5, 7, 11});
    // The dislike check is needed again here. fidelityScheme's fix changes only the tone, and a
    // palette keeps only hue and chroma, so at the seed's tone the colour may be a disliked one
    // once more.
    accent(
        "tertiary", tertiaryOf,
        [](const Scheme& s) { return dislike::fixIfDisliked(s.tertiary.hct(s.source.tone())).tone(); },
        ContrastCurve{3, 4.5, 7, 11});
    auto errorRoles = accent("error", errorOf, [](const Scheme& s) { return byMode(s, 30, 90); },
                             ContrastCurve{3, 4.5, 7, 11});
    // Error's container is not the seed's; what goes on it follows the usual tones.
    for (auto& c : all_) {
      // Replaces the tone function that accent set; the contrast check against errorContainer
      // still applies.
      if (c->name == "onErrorContainer") {
        c->tone = [](const Scheme& s) { return byMode(s, 90, 30); };
      }
    }
    (void)errorRoles;

    // Fixed roles: the same in light and dark.
    auto fixedAccent = [&](const std::string& name, PaletteOf palette) {
      std::string upper = name;
      upper[0] = static_cast<char>(std::toupper(upper[0]));
      auto* f = add(name + "Fixed", palette, [](const Scheme&) { return 90.0; });
      auto* dim = add(name + "FixedDim", palette, [](const Scheme&) { return 80.0; });
      for (auto* c : {f, dim}) {
        c->isBackground = true;
        c->background = highestSurface;
        c->curve = ContrastCurve{1, 1, 3, 4.5};
        // Which of the two is nearer depends on the mode, but the preferred 90 and 80 are already
        // 10 apart, so both keep their tones at level 0 in either mode.
        c->toneDeltaPair = [f, dim](const Scheme&) { return ToneDeltaPair{f, dim, 10, Polarity::Lighter, true}; };
      }
      auto* on = add("on" + upper + "Fixed", palette, [](const Scheme&) { return 10.0; });
      // Text on a fixed colour has to be readable on both the normal and the dim version, hence
      // two backgrounds.
      on->background = fixed(dim);
      on->secondBackground = fixed(f);
      on->curve = ContrastCurve{4.5, 7, 11, 21};
      auto* onVariant = add("on" + upper + "FixedVariant", palette, [](const Scheme&) { return 30.0; });
      onVariant->background = fixed(dim);
      onVariant->secondBackground = fixed(f);
      onVariant->curve = ContrastCurve{3, 4.5, 7, 11};
    };
    fixedAccent("primary", primaryOf);
    fixedAccent("secondary", secondaryOf);
    fixedAccent("tertiary", tertiaryOf);
  }

  std::vector<std::unique_ptr<DynamicColor>> all_;
};

}  // namespace

ColorScheme fidelityScheme(Argb seed, bool dark, double contrastLevel) {
  Scheme s;
  s.source = Hct::fromArgb(seed);
  s.dark = dark;
  s.contrastLevel = contrastLevel;
  const double hue = s.source.hue();
  const double chroma = s.source.chroma();
  s.primary = TonalPalette(hue, chroma);
  // Takes off 32 or half, whichever leaves more chroma. The two meet at chroma 64: a seed of 80
  // gives 48, one of 40 gives 20.
  s.secondary = TonalPalette(hue, std::max(chroma - 32.0, chroma * 0.5));
  s.tertiary = TonalPalette::fromHct(dislike::fixIfDisliked(temperatureComplement(s.source)));
  // The neutrals keep a trace of the seed's hue: chroma 48 gives 6 here and 10 for the variant.
  s.neutral = TonalPalette(hue, chroma / 8.0);
  s.neutralVariant = TonalPalette(hue, chroma / 8.0 + 4.0);
  // Independent of the seed, so errors keep their hue in every scheme.
  s.error = TonalPalette(25.0, 84.0);

  ColorScheme out;
  out.dark = dark;
  for (const auto& role : Roles::instance().all()) out.roles[role->name] = role->argb(s);
  return out;
}

}  // namespace sorvella::platform::color
