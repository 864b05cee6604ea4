/*
 * Turns colours into luminances, compares two of them as a ratio, and uses that ratio to choose
 * between two inks for a surface.
 */
#include "engine/contrast.h"

#include <algorithm>
#include <cmath>

namespace zelmora::engine {

namespace {

float Channel(float c) {
  return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Near-black rather than black: the dark ink of the game's text.
constexpr uint32_t kDarkInk = 0x05060A;

}  // namespace

float RelativeLuminance(Color c) {
  return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b);
}

float ContrastRatio(Color a, Color b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The larger luminance goes on top, so argument order doesn't matter; white on black gives 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color InkOn(Color surface) {
  const Color white{1, 1, 1, 1}, dark = Color::FromRgb(kDarkInk);
  return ContrastRatio(white, surface) >= ContrastRatio(dark, surface) ? white : dark;
}

}  // namespace zelmora::engine
