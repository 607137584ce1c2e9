// The HCT colour space (hue and chroma of CAM16 under standard viewing conditions, tone as
// CIE L*), with the conversions it stands on: sRGB linearisation, L* and Y, CIE L*a*b*, and
// the WCAG contrast ratio between tones.
//
// Colours are 32-bit ARGB integers (0xAARRGGBB). Everything is pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>

namespace sorvella::platform::color {

using Argb = uint32_t;
using Vec3 = std::array<double, 3>;

// ------------------------------------------------------------------ sRGB, Y, L*, L*a*b*

Argb argbFromRgb(int red, int green, int blue);
int redFromArgb(Argb argb);
int greenFromArgb(Argb argb);
int blueFromArgb(Argb argb);

// An 8-bit sRGB component as linear light, 0..100.
double linearized(int rgbComponent);
// Linear light 0..100 as an 8-bit sRGB component, rounded and clamped.
int delinearized(double rgbComponent);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
// The grey of the given L*.
Argb argbFromLstar(double lstar);
Argb argbFromLinrgb(const Vec3& linrgb);
Vec3 xyzFromArgb(Argb argb);
Vec3 labFromArgb(Argb argb);

double sanitizeDegrees(double degrees);

// ------------------------------------------------------------------ CAM16

struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;
  // sRGB D65 white, adapting luminance of a 50 L* grey at 200 lux, average surround.
  static const ViewingConditions& standard();
};

struct Cam16 {
  double hue = 0, chroma = 0, j = 0, q = 0, m = 0, s = 0;
  static Cam16 fromArgb(Argb argb);
};

// ------------------------------------------------------------------ HCT

class Hct {
 public:
  static Hct from(double hue, double chroma, double tone);
  static Hct fromArgb(Argb argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb toArgb() const { return argb_; }

 private:
  explicit Hct(Argb argb);
  double hue_ = 0, chroma_ = 0, tone_ = 0;
  Argb argb_ = 0;
};

// The sRGB colour closest to the requested HCT: exact hue and tone, the chroma given or the
// highest one reachable at that hue and tone.
Argb solveToArgb(double hueDegrees, double chroma, double lstar);

// ------------------------------------------------------------------ contrast

namespace contrast {
double ratioOfTones(double toneA, double toneB);
// The tone lighter (darker) than `tone` with at least `ratio` against it; -1 when none is.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
// As above, but 100 (0) when no tone reaches the ratio.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);
}  // namespace contrast

}  // namespace sorvella::platform::color
