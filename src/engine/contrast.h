#pragma once
// How well one colour reads on another: the WCAG contrast ratio of two
// opaque colours (1:1 to 21:1), and the ink a label needs to read on a
// surface it does not control (a seat's square, a face picked at run time).

#include "engine/math.h"

namespace zelmora::engine {

// WCAG relative luminance of an opaque colour, 0 (black) to 1 (white).
float RelativeLuminance(Color c);

// WCAG contrast ratio of two opaque colours; alpha is ignored.
float ContrastRatio(Color a, Color b);

// White or near-black, whichever reads better on `surface`.
Color InkOn(Color surface);

}  // namespace zelmora::engine
