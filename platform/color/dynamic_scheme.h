// Material 3 dynamic colour: tonal palettes, and the fidelity scheme, whose primary container
// is the seed colour itself (its tone moved only as far as contrast needs).
#pragma once

#include <map>
#include <string>

#include "platform/color/hct.h"

namespace sorvella::platform::color {

// Every tone of one hue and chroma.
class TonalPalette {
 public:
  TonalPalette() = default;
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromHct(const Hct& hct) { return TonalPalette(hct.hue(), hct.chroma()); }

  Argb tone(double tone) const { return solveToArgb(hue_, chroma_, tone); }
  Hct hct(double tone) const { return Hct::fromArgb(this->tone(tone)); }
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_ = 0, chroma_ = 0;
};

// Colours that people tend to find unpleasant (dark yellow-greens) and their fix.
namespace dislike {
bool isDisliked(const Hct& hct);
Hct fixIfDisliked(const Hct& hct);
}  // namespace dislike

// The colour of the same chroma and tone as `input` whose warmth is the opposite.
Hct temperatureComplement(const Hct& input);

// The colour roles of a Material 3 scheme, by their usual names ("primary", "onSurface", ...).
struct ColorScheme {
  bool dark = false;
  std::map<std::string, Argb> roles;
  Argb role(const std::string& name) const { return roles.at(name); }
};

// The fidelity scheme of `seed` at standard contrast (contrastLevel 0; -1 .. 1 allowed).
ColorScheme fidelityScheme(Argb seed, bool dark, double contrastLevel = 0.0);

}  // namespace sorvella::platform::color
