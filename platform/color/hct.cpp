/*
 * Converts between sRGB colours and hue, chroma and tone, and works out contrast between tones.
 * Going forward, a colour is made linear, taken through XYZ to adapted cone responses and reduced
 * to CAM16 hue and chroma, while tone is its L*. Going back, solveToArgb first tries Newton's
 * method and, if the colour is outside the gamut, bisects along the gamut's edge at the same
 * luminance. Both directions share one set of viewing conditions, built on first use. Linear
 * channels and luminance run from 0 to 100, not 0 to 1.
 */
#include "platform/color/hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvella::platform::color {

namespace {

constexpr double kPi = std::numbers::pi;

using Mat3 = std::array<Vec3, 3>;

// The middle row equals kYFromLinrgb, so the luminance the solver aims at is the same Y that tone
// is measured from.
constexpr Mat3 kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr Mat3 kXyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
// CAM16's cone response from XYZ.
constexpr Mat3 kXyzToCam16Rgb{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};
// The weights add up to 1, so linear white (100, 100, 100) has luminance 100 and a grey has the
// luminance of its single channel value.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// Despite its name, row is applied as a column vector: each result is one row of m multiplied by
// it.
Vec3 multiply(const Vec3& row, const Mat3& m) {
  return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
          row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
          row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

// The right operand takes effect first. multiply(kXyzToCam16Rgb, kSrgbToXyz) therefore goes from
// sRGB to XYZ and then to cones.
Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Divides the cofactors by the determinant. There is no check for a determinant of 0, so m must be
// invertible.
Mat3 inverse(const Mat3& m) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  return Mat3{{
      {A / det, -(b * i - c * h) / det, (b * f - c * e) / det},
      {B / det, (a * i - c * g) / det, -(a * f - c * d) / det},
      {C / det, -(a * h - b * g) / det, (a * e - b * d) / det},
  }};
}

// A cube root with a straight line near 0, where the root would be too steep. For t = 0 the result
// is 16/116, which makes L* come out as 0 for black.
double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

// Compares the cube of ft with the same threshold as labF, so each value goes back through the
// branch it came from.
double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Returns 0 for 0, so a cone with no signal keeps a response of 0.
double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

ViewingConditions makeViewingConditions(Vec3 whitePoint, double adaptingLuminance, double backgroundLstar,
                                        double surround, bool discountingIlluminant) {
  // A background of 0 would make n zero, and nbb below divides by a power of n.
  backgroundLstar = std::max(0.1, backgroundLstar);
  const Vec3 rgbW = multiply(whitePoint, kXyzToCam16Rgb);
  // surround 2 gives f = 1.0 and c = 0.69, surround 0 gives f = 0.8 and c = 0.525, and both values
  // are interpolated between.
  const double f = 0.8 + surround / 10.0;
  const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
  double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = std::clamp(d, 0.0, 1.0);
  // Per-cone gains that discount the light. With d = 1 the white point's response becomes 100 in
  // each cone; with d = 0 the gain is 1 and nothing is discounted.
  const Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                  d * (100.0 / rgbW[2]) + 1.0 - d};
  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4F = 1.0 - k4;
  const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
  const double n = yFromLstar(backgroundLstar) / whitePoint[1];
  const double z = 1.48 + std::sqrt(n);
  const double nbb = 0.725 / std::pow(n, 0.2);
  Vec3 rgbA;
  // Runs the white point through the same compression as a colour. The resulting aw is what
  // Cam16::fromArgb divides by, so white gets a lightness of about 100.
  for (int i = 0; i < 3; ++i) {
    const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
    rgbA[i] = 400.0 * factor / (factor + 27.13);
  }
  const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
  ViewingConditions vc{};
  vc.n = n;
  vc.aw = aw;
  vc.nbb = nbb;
  vc.ncb = nbb;
  vc.c = c;
  vc.nc = f;
  vc.fl = fl;
  vc.fLRoot = std::pow(fl, 0.25);
  vc.z = z;
  vc.rgbD = rgbD;
  return vc;
}

// ------------------------------------------------------------------ solver

// Linear sRGB (0..100) to the cone responses after adaptation, scaled so that the
// non-linear compression applies to them directly, and back.
struct SolverMatrices {
  Mat3 scaledDiscountFromLinrgb;
  Mat3 linrgbFromScaledDiscount;
  // Linear values (0..100) at the midpoints between neighbouring 8-bit sRGB values.
  std::array<double, 255> criticalPlanes;
};

// Built once from the standard viewing conditions, since the solver needs these values many times
// for each colour.
const SolverMatrices& solverMatrices() {
  static const SolverMatrices m = [] {
    const auto& vc = ViewingConditions::standard();
    Mat3 discount{};
    // The factor fl / 100 is folded into the matrix, so chromaticAdaptation must not apply it
    // again. Cam16::fromArgb uses no such matrix and applies it explicitly.
    for (int i = 0; i < 3; ++i) discount[i][i] = vc.rgbD[i] * vc.fl / 100.0;
    SolverMatrices s{};
    s.scaledDiscountFromLinrgb = multiply(discount, multiply(kXyzToCam16Rgb, kSrgbToXyz));
    s.linrgbFromScaledDiscount = inverse(s.scaledDiscountFromLinrgb);
    // Entry i lies between the 8-bit values i and i + 1, so crossing it is what changes the
    // rounded channel. There are 255 such gaps, with indices 0 to 254.
    for (int i = 0; i < 255; ++i) {
      const double normalized = (i + 0.5) / 255.0;
      const double linear =
          normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4);
      s.criticalPlanes[i] = linear * 100.0;
    }
    return s;
  }();
  return m;
}

// Adding four full turns first keeps the argument of fmod positive for the differences of atan2
// angles used here: -π/2 becomes 3π/2.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// Like delinearized but neither rounded nor clamped, because bisectToLimit needs to know between
// which two critical planes a value falls.
double trueDelinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return d * 255.0;
}

// The power is taken of the absolute value, since a fractional power of a negative number is not a
// number. The sign is put back afterwards, and the size stays below 400.
double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

// Uses the same opponent formulas as Cam16::fromArgb but returns radians from -π to π. Such hues
// should be compared through areInCyclicOrder, as the range breaks at π.
double hueOf(const Vec3& linrgb) {
  const Vec3 sd = multiply(linrgb, solverMatrices().scaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True if, turning upwards from a, b is met before c. In degrees, 350, 10, 30 gives 20 < 40 and
// holds even though it crosses 0. If b equals c the result is false.
bool areInCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Where mid lies from source (0) to target (1). The two ends must differ, or this divides by zero.
double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th of the twelve edges' intersections with the plane of luminance y, or {-1,-1,-1}.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // n below 4 solves for red, 4 to 7 for green and 8 to 11 for blue, while these two fix the other
  // channels at 0 or 100. For y = 50 and n = 4 both are 0, so g = 50 / 0.7152, about 69.9, and the
  // vertex is valid.
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
    if (isBounded(r)) return {r, g, b};
  } else if (n < 8) {
    const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
    if (isBounded(g)) return {r, g, b};
  } else {
    const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
    if (isBounded(b)) return {r, g, b};
  }
  return {-1.0, -1.0, -1.0};
}

// The plane of luminance y cuts the RGB cube in a polygon. This walks its corners and narrows left
// and right to the pair whose hues enclose targetHue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false, uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    // Valid vertices have no negative coordinate, so a negative red marks an edge the plane does
    // not meet.
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first vertex, left and right are the same point, and the cyclic test cannot
    // succeed for an empty arc. uncut lets the second vertex through so that it can split the
    // circle.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Plane i sits at i + 0.5. For x = 100.2 the plane below is 99 (at 99.5) and the one above is 100
// (at 100.5).
int criticalPlaneBelow(double x) { return static_cast<int>(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// Narrows the enclosing segment one channel at a time, cutting only at critical planes. Finer cuts
// would not change the 8-bit result.
Vec3 bisectToLimit(double y, double targetHue) {
  const auto segment = bisectToSegment(y, targetHue);
  Vec3 left = segment[0];
  double leftHue = hueOf(left);
  Vec3 right = segment[1];
  for (int axis = 0; axis < 3; ++axis) {
    // A channel that is equal at both ends has nothing to narrow, and setCoordinate would divide
    // by zero on it.
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
      rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
    } else {
      lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
      rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
    }
    // The planes span at most -1 to 255, a distance of 256, so eight halvings bring them next to
    // each other. While they are more than 1 apart, mPlane lies strictly between them and thus
    // stays within the 0 to 254 of criticalPlanes.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      const double midPlaneCoordinate = solverMatrices().criticalPlanes[static_cast<size_t>(mPlane)];
      const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
      const double midHue = hueOf(mid);
      // The target's hue decides which half to keep. leftHue has to follow left, while the hue of
      // the right end is not needed.
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return midpoint(left, right);
}

// Undoes chromaticAdaptation. Beyond 400 the quotient turns negative, and the limit at 0 keeps the
// fractional power from producing a value that is not a number.
double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J for a colour of the given hue and chroma with luminance y; 0 when the
// colour lies outside the sRGB gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  // A starting guess from luminance alone: tone 50 has y of about 18.4, which gives j of about 47.
  double j = std::sqrt(y) * 11.0;
  const auto& vc = ViewingConditions::standard();
  const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Either zero would otherwise lead to a division by zero or to a meaningless chroma, so the
    // colour is treated as grey.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    // Runs the formulas of Cam16::fromArgb backwards: gamma is the distance from grey that yields
    // t at this hue, and its two components then give back the three cone responses. A change to
    // one direction needs the matching change in the other.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = multiply(scaled, solverMatrices().linrgbFromScaledDiscount);
    // A negative channel means there is no such sRGB colour. 0 can stand for failure because
    // argbFromRgb sets alpha to 255, so no real result is 0.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    // Stops once luminance is within 0.002 of the target, and takes whatever the fifth round
    // gives.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      // The slack of 0.01 admits rounding error at full channels; delinearized clamps what is
      // left.
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // The step treats luminance as growing with the square of j, so its slope is 2 * fnj / j. With
    // j = 50, fnj = 20 and y = 18, j becomes 50 - 2 * 50 / 40 = 47.5.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ sRGB, Y, L*, L*a*b*

Argb argbFromRgb(int red, int green, int blue) {
  // The result is opaque. Each channel keeps its low 8 bits, so 256 would wrap to 0; callers have
  // to clamp first, as delinearized does.
  return 0xFF000000u | (static_cast<Argb>(red & 255) << 16) | (static_cast<Argb>(green & 255) << 8) |
         static_cast<Argb>(blue & 255);
}
int redFromArgb(Argb argb) { return static_cast<int>((argb >> 16) & 255); }
int greenFromArgb(Argb argb) { return static_cast<int>((argb >> 8) & 255); }
int blueFromArgb(Argb argb) { return static_cast<int>(argb & 255); }

double linearized(int rgbComponent) {
  const double normalized = rgbComponent / 255.0;
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Clamping matters because the solver may pass values slightly above 100.
int delinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::round(d * 255.0)), 0, 255);
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }
double lstarFromArgb(Argb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

// Three equal channels have a luminance equal to their linear value, so one conversion gives the
// grey of this L*.
Argb argbFromLstar(double lstar) {
  const int component = delinearized(yFromLstar(lstar));
  return argbFromRgb(component, component, component);
}

Argb argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 xyzFromArgb(Argb argb) {
  const Vec3 lin{linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)), linearized(blueFromArgb(argb))};
  return multiply(lin, kSrgbToXyz);
}

Vec3 labFromArgb(Argb argb) {
  const Vec3 xyz = xyzFromArgb(argb);
  const double fx = labF(xyz[0] / kWhitePointD65[0]);
  const double fy = labF(xyz[1] / kWhitePointD65[1]);
  const double fz = labF(xyz[2] / kWhitePointD65[2]);
  // L* depends on Y alone. The other two are differences, so they come out near 0 for greys.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// fmod keeps the sign of its argument, hence the correction: -30 becomes 330 and 360 becomes 0.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

// ------------------------------------------------------------------ CAM16

const ViewingConditions& ViewingConditions::standard() {
  // An average surround with a mid-grey background of L* 50. The adapting luminance comes to about
  // 11.7.
  static const ViewingConditions vc =
      makeViewingConditions(kWhitePointD65, (200.0 / kPi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
  return vc;
}

Cam16 Cam16::fromArgb(Argb argb) {
  const auto& vc = ViewingConditions::standard();
  const Vec3 xyz = xyzFromArgb(argb);
  const Vec3 cone = multiply(xyz, kXyzToCam16Rgb);
  Vec3 adapted;
  for (int i = 0; i < 3; ++i) {
    const double d = vc.rgbD[i] * cone[i];
    const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
    adapted[i] = signum(d) * 400.0 * af / (af + 27.13);
  }
  const double rA = adapted[0], gA = adapted[1], bA = adapted[2];
  // a and b are the red-green and yellow-blue signals; their angle is the hue and their length
  // feeds the chroma.
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
  const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
  const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
  // For black the cone responses are 0, and 0.305 keeps the divisor from being 0 as well.
  const double t = p1 * std::hypot(a, b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  Cam16 cam;
  cam.hue = hue;
  cam.j = j;
  cam.q = q;
  cam.chroma = alpha * std::sqrt(j / 100.0);
  cam.m = cam.chroma * vc.fLRoot;
  cam.s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
  return cam;
}

// ------------------------------------------------------------------ HCT

Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
  // Without chroma the hue has no effect, and tones at either end allow only black or white, so a
  // grey is the answer. A request for tone 100 gives white whatever its chroma.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  hueDegrees = sanitizeDegrees(hueDegrees);
  const double hueRadians = hueDegrees / 180.0 * kPi;
  const double y = yFromLstar(lstar);
  if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
  // Hue and luminance are kept and chroma gives way: the colour is taken from the edge of the
  // gamut.
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// Hue, chroma and tone are measured from the final ARGB value. After Hct::from they describe the
// colour that was obtained, which may have less chroma than was asked for.
Hct::Hct(Argb argb) : argb_(argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = lstarFromArgb(argb);
}

Hct Hct::from(double hue, double chroma, double tone) { return Hct(solveToArgb(hue, chroma, tone)); }
Hct Hct::fromArgb(Argb argb) { return Hct(argb); }

// ------------------------------------------------------------------ contrast

namespace contrast {

namespace {
// The order of the arguments does not matter. Black and white give (100 + 5) / (0 + 5) = 21, the
// largest ratio.
double ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}
}  // namespace

double ratioOfTones(double toneA, double toneB) {
  toneA = std::clamp(toneA, 0.0, 100.0);
  toneB = std::clamp(toneB, 0.0, 100.0);
  return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

// Solves the ratio for the lighter luminance. Tone 20 at ratio 4.5 has Y of about 2.99, needs
// about 30.95, and gives a tone of about 62.9. The result is -1 when no tone up to 100 reaches the
// ratio.
double lighter(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  // Without the extra 0.4 the tone would sit exactly on the ratio, and rounding to 8-bit channels
  // could put the colour just below it.
  const double value = lstarFromY(lightY) + 0.4;
  if (value < 0 || value > 100) return -1.0;
  return value;
}

// The counterpart of lighter, with the 0.4 taken off. Tone 50 at ratio 7 would need a luminance of
// about -1.65, so the result is -1: even black reaches only about 4.7 against it.
double darker(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = yFromLstar(tone);
  const double darkY = ((lightY + 5.0) / ratio) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  const double value = lstarFromY(darkY) - 0.4;
  if (value < 0 || value > 100) return -1.0;
  return value;
}

// Falls back to white, so the result is a usable tone but may miss the ratio. Callers that care
// have to measure it with ratioOfTones.
double lighterUnsafe(double tone, double ratio) {
  const double safe = lighter(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

// Falls back to black in the same way.
double darkerUnsafe(double tone, double ratio) {
  const double safe = darker(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

}  // namespace contrast

}  // namespace sorvella::platform::color
