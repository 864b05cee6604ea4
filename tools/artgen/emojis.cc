/*
 * Draws each emoji as a stack of flat cartoon parts on a shared round face, for one phase of a
 * looping animation. Each face function calls Face for the disc and then lays eyes, brows, mouth
 * and extras over it with the small helpers, so the order of calls decides what covers what.
 * Nothing is remembered between frames: the picture follows from the phase alone, and movement
 * comes from Wave, Bump or a wrapped fraction of it. Pushes are popped before a function returns,
 * and parts drawn after the Pop do not move with the head. Emojis lists the functions by name for
 * the callers.
 */
#include "emojis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// With the radius and the 4-unit outline the disc spans x 12 to 116 and y 16 to 120, so there is
// more free space above it than below, for hats, horns and stars.
constexpr Vec2 kFace{64, 68};
constexpr float kRadius = 50;
constexpr Vec2 kLeftEye{46, 58}, kRightEye{82, 58};
const Color kInk = Hex(0x3B2314);
const Color kMouth = Hex(0x7A2318);
const Color kWhite = Hex(0xFFFFFF);

// A sine that starts and ends the loop at 0. `cycles` should be a whole number for the last frame
// to lead back into the first.
float Wave(float t, float cycles = 1) {
  return std::sin(2 * kPi * cycles * t);
}
// 0 at the ends of the loop, 1 in its middle.
float Bump(float t) {
  // The cosine gives a smooth rise and fall: 0 at t = 0, 0.5 at t = 0.25, 1 at t = 0.5, and back
  // again.
  return 0.5f - 0.5f * std::cos(2 * kPi * t);
}

struct Skin {
  unsigned light, base, rim;
};
constexpr Skin kYellow{0xFFE97A, 0xFFC22E, 0xC27A00};

// Draws the shadow, the disc and the highlight in that order, so it has to come before the
// features. The shadow sits 3 units low and fades out at y = 125, just inside the 128-unit
// picture.
void Face(Canvas& c, Skin skin = kYellow) {
  c.FillSoft(Circle(kFace + Vec2{0, 3}, kRadius + 1), Hex(0x000000, 0.25f), 6);
  c.Outlined(Circle(kFace, kRadius), Radial({50, 44}, 70, Hex(skin.light), Hex(skin.base)),
             Hex(skin.rim), 4);
  c.FillSoft(Ellipse({48, 36}, 18, 9), Hex(0xFFFFFF, 0.45f), 6);
}

void DotEye(Canvas& c, Vec2 at, float openness = 1, float size = 6) {
  // Below this limit the ellipse would be too thin to read as an eye, so a flat line stands for
  // the closed lid and the highlight is left out.
  if (openness < 0.2f) {
    c.Fill(Capsule(at + Vec2{-size, 0}, at + Vec2{size, 0}, 4), kInk);
    return;
  }
  c.Fill(Ellipse(at, size, size * 1.35f * openness), kInk);
  c.Fill(Circle(at + Vec2{size * 0.35f, -size * 0.55f * openness}, size * 0.38f), kWhite);
}

// Closed, smiling eye: an arch.
void HappyEye(Canvas& c, Vec2 at, float size = 8) {
  // y grows downward, so angles between pi and 2 pi lie on the upper half of the circle. Moving
  // the centre down by half the radius keeps the arch around `at`.
  c.Fill(Arc(at + Vec2{0, size * 0.5f}, size, 1.1f * kPi, 1.9f * kPi, 4.5f), kInk);
}

// Closed, resting eye: a hanging curve.
void ClosedEye(Canvas& c, Vec2 at, float size = 8) {
  c.Fill(Arc(at + Vec2{0, -size * 0.5f}, size, 0.15f * kPi, 0.85f * kPi, 4), kInk);
}

void Brow(Canvas& c, Vec2 from, Vec2 to) {
  c.Fill(Capsule(from, to, 4.5f), kInk);
}

// `y` is the centre of the circle the arc is cut from, not the height of the mouth, and `width` is
// its radius: with 22 and 72 the lowest point is at y = 94.
void Smile(Canvas& c, float width = 20, float y = 78) {
  c.Fill(Arc({64, y}, width, 0.2f * kPi, 0.8f * kPi, 4.5f), kInk);
}

// As in Smile, `y` is the circle's centre, but the arc is taken from the top: with 16 and 100 the
// mouth peaks at y = 84.
void Frown(Canvas& c, float width = 16, float y = 100) {
  c.Fill(Arc({64, y}, width, 1.22f * kPi, 1.78f * kPi, 4.5f), kInk);
}

// Open laughing mouth: flat top, round bottom, teeth and tongue.
void OpenMouth(Canvas& c, float width = 24, float depth = 18, float y = 78) {
  // The second shape is negative below `y`, so the intersection keeps the lower half of the
  // ellipse. Tongue and teeth are intersected with the same mouth and cannot spill over its edge.
  const Shape mouth = Intersect(Ellipse({64, y}, width, depth), [y](Vec2 p) { return y - p.y; });
  c.Fill(Grow(mouth, 2), Hex(0x5A1A10));
  c.Fill(mouth, kMouth);
  c.Fill(Intersect(mouth, Ellipse({64, y + depth}, width * 0.6f, depth * 0.5f)), Hex(0xF0707A));
  c.Fill(Intersect(mouth, RoundedBox({64, y + 1}, width, depth * 0.18f, 1)), kWhite);
}

Shape Drop(Vec2 at, float r) {
  // The triangle's lower corners lie almost exactly on the circle (0.92 and 0.4 squared add up to
  // about 1.006), so the sides join it without a step. The tip is 2.3 r above `at`.
  return Union(Circle(at, r), Polygon({at + Vec2{-r * 0.92f, -r * 0.4f}, at + Vec2{0, -r * 2.3f},
                                       at + Vec2{r * 0.92f, -r * 0.4f}}));
}

// `alpha` fades fill, outline and highlight together, so a falling tear can vanish as one piece.
void Tear(Canvas& c, Vec2 at, float r, float alpha = 1) {
  c.Outlined(Drop(at, r), Hex(0x8FDBFF, alpha), Hex(0x1E88C8, alpha), 2);
  c.Fill(Circle(at + Vec2{-r * 0.3f, -r * 0.2f}, r * 0.3f), Hex(0xFFFFFF, 0.7f * alpha));
}

void Blush(Canvas& c, float alpha = 0.5f) {
  c.FillSoft(Ellipse({36, 76}, 9, 6), Hex(0xFF6F6F, alpha), 5);
  c.FillSoft(Ellipse({92, 76}, 9, 6), Hex(0xFF6F6F, alpha), 5);
}

void HeartShape(Canvas& c, Vec2 at, float size, float alpha = 1) {
  c.Outlined(Heart(at, size), Hex(0xFF3B5C, alpha), Hex(0xB0102C, alpha), 2.5f);
  c.Fill(Circle(at + Vec2{-size * 0.27f, -size * 0.02f}, size * 0.1f), Hex(0xFFFFFF, 0.7f * alpha));
}

void Zed(Canvas& c, Vec2 at, float size, float alpha) {
  const Color color = Hex(0x5C6BC0, alpha);
  c.Fill(
      Polyline({at, at + Vec2{size, 0}, at + Vec2{0, size}, at + Vec2{size, size}}, size * 0.28f),
      color);
}

// ---- The faces, in catalogue order. ----

void Happy(Canvas& c, float t) {
  // Half a sine wave, made positive, gives one hop per loop: the face is at rest at t = 0 and 5
  // units higher at t = 0.5.
  c.PushMove({0, -5 * std::fabs(Wave(t * 0.5f))});
  Face(c);
  DotEye(c, kLeftEye);
  DotEye(c, kRightEye);
  Blush(c, 0.4f);
  Smile(c, 22, 72);
  c.Pop();
}

void Laugh(Canvas& c, float t) {
  c.PushTurn(kFace, 0.08f * Wave(t, 2));
  Face(c);
  HappyEye(c, kLeftEye + Vec2{0, 2});
  HappyEye(c, kRightEye + Vec2{0, 2});
  OpenMouth(c, 28, 22, 76);
  // Two falls per loop. Each moves the tears 12 units down while they fade to half, then starts
  // again at the top.
  const float fall = std::fmod(t * 2, 1.0f);
  Tear(c, {22, 64 + fall * 12}, 6, 1 - 0.5f * fall);
  Tear(c, {106, 64 + fall * 12}, 6, 1 - 0.5f * fall);
  c.Pop();
}

void Wink(Canvas& c, float t) {
  Face(c);
  DotEye(c, kLeftEye);
  // The lid closes in the middle of the loop. At t = 0.375 the openness is about 0.15, which is
  // already under DotEye's limit, so the eye is a line there and opens again after t = 0.625.
  DotEye(c, kRightEye, 1 - Bump(t));
  Brow(c, {74, 42 + 3 * Bump(t)}, {90, 44 + 2 * Bump(t)});
  Smile(c, 20, 74);
  c.Fill(Ellipse({74, 96}, 7, 6), Hex(0xF0707A));
}

void Love(Canvas& c, float t) {
  Face(c);
  // The fraction of 2t runs through Bump twice, so the hearts beat twice per loop and grow by up
  // to 18 percent.
  const float pulse = 1 + 0.18f * Bump(t * 2 - std::floor(t * 2));
  for (Vec2 eye : {kLeftEye, kRightEye}) {
    // Scaling about the eye keeps each heart in its place; without the pivot it would drift away
    // from the origin as it grows.
    c.PushScale(eye, pulse);
    HeartShape(c, eye + Vec2{0, -7}, 26);
    c.Pop();
  }
  OpenMouth(c, 22, 16, 82);
  HeartShape(c, {108, 22 - 12 * t}, 14, 1 - t);
}

void Cool(Canvas& c, float t) {
  c.PushMove({0, 2 * Wave(t)});
  Face(c);
  const Color glass = Hex(0x1C1C24);
  const Shape lenses = Union(RoundedBox({44, 58}, 17, 11, 8), RoundedBox({84, 58}, 17, 11, 8));
  c.Fill(Union(lenses, Capsule({20, 52}, {108, 52}, 5)), glass);
  // The glint starts left of the glasses at -30 and crosses to the right. Intersecting it with the
  // shrunken lenses hides it off the glass and leaves a dark border.
  const float sweep = -30 + 100 * t;
  c.Fill(Intersect(Grow(lenses, -3), Capsule({sweep, 74}, {sweep + 16, 42}, 6)),
         Hex(0xFFFFFF, 0.55f));
  c.Fill(Polyline(Bezier({46, 86}, {66, 94}, {84, 80}), 4.5f), kInk);
  c.Pop();
}

void Angry(Canvas& c, float t) {
  c.PushMove({1.8f * Wave(t, 2), 0});
  Face(c, {0xFF9A6B, 0xF2452E, 0x9E1B0E});
  Brow(c, {32, 42}, {56, 52});
  Brow(c, {96, 42}, {72, 52});
  DotEye(c, kLeftEye + Vec2{0, 4}, 0.8f);
  DotEye(c, kRightEye + Vec2{0, 4}, 0.8f);
  Frown(c, 16, 100);
  c.Pop();
  for (int side : {-1, 1}) {
    // The right puff runs half a loop behind the left one, so they take turns. Each drifts outward
    // and up, grows, and is fully faded when it wraps.
    const float rise = std::fmod(t + (side > 0 ? 0.5f : 0), 1.0f);
    const Vec2 at{64 + side * (44 + 8 * rise), 26 - 14 * rise};
    c.Fill(Union(Circle(at, 5 + 3 * rise), Circle(at + Vec2{side * 5.0f, -4}, 4 + 2 * rise)),
           Hex(0xE0E0E0, 0.9f * (1 - rise)));
  }
}

void Sad(Canvas& c, float t) {
  Face(c);
  Brow(c, {36, 46}, {54, 40});
  Brow(c, {92, 46}, {74, 40});
  DotEye(c, kLeftEye + Vec2{0, 4}, 0.9f);
  DotEye(c, kRightEye + Vec2{0, 4}, 0.9f);
  Frown(c, 14, 98);
  // The fade starts at t = 0.8, where (1 - t) * 5 is exactly 1, so there is no jump; the tear is
  // gone as the loop ends and can restart at the top unseen.
  Tear(c, {40, 76 + 26 * t}, 5, t < 0.8f ? 1 : (1 - t) * 5);
}

void Cry(Canvas& c, float t) {
  Face(c);
  Brow(c, {34, 44}, {54, 38});
  Brow(c, {94, 44}, {74, 38});
  ClosedEye(c, kLeftEye + Vec2{0, 4});
  ClosedEye(c, kRightEye + Vec2{0, 4});
  for (float x : {kLeftEye.x, kRightEye.x})
    c.Fill(RoundedBox({x, 90}, 6, 26, 6), Hex(0x4FC3F7, 0.85f));
  // The reverse of OpenMouth: the part above y = 96 is kept, which gives a round top and a flat
  // bottom.
  const Shape mouth = Intersect(Ellipse({64, 96}, 16, 14), [](Vec2 p) { return p.y - 96; });
  c.Fill(Grow(mouth, 2), Hex(0x5A1A10));
  c.Fill(mouth, kMouth);
  c.Fill(Intersect(mouth, RoundedBox({64, 86}, 16, 3, 1)), kWhite);
  const float fall = std::fmod(t * 2, 1.0f);
  Tear(c, {kLeftEye.x, 108 + 14 * fall}, 5, 1 - fall);
  Tear(c, {kRightEye.x, 114 + 10 * fall}, 5, 1 - fall);
}

void Surprised(Canvas& c, float t) {
  Face(c);
  const float lift = 3 * Bump(t);
  Brow(c, {36, 36 - lift}, {54, 34 - lift});
  Brow(c, {74, 34 - lift}, {92, 36 - lift});
  c.Outlined(Circle(kLeftEye, 9), kWhite, kInk, 3);
  c.Outlined(Circle(kRightEye, 9), kWhite, kInk, 3);
  c.Fill(Circle(kLeftEye, 4.5f), kInk);
  c.Fill(Circle(kRightEye, 4.5f), kInk);
  const float open = 9 + 4 * Bump(t);
  c.Fill(Grow(Ellipse({64, 90}, open * 0.85f, open), 2), Hex(0x5A1A10));
  c.Fill(Ellipse({64, 90}, open * 0.85f, open), kMouth);
}

void Thinking(Canvas& c, float t) {
  Face(c);
  Brow(c, {36, 44}, {54, 44});
  Brow(c, {74, 38}, {92, 42});
  const Vec2 look{3, -3};
  DotEye(c, kLeftEye + look);
  DotEye(c, kRightEye + look);
  c.Fill(Capsule({50, 90}, {76, 86}, 4.5f), kInk);
  // Thought bubbles appear one by one, the rest pose shows all three.
  const int shown = t == 0 ? 3 : 1 + static_cast<int>(t * 4) % 4;
  for (int i = 0; i < 3 && i < shown; ++i)
    c.Outlined(Circle({96.0f + i * 9, 30.0f - i * 11}, 4.0f + i * 2.5f), kWhite, Hex(0x78909C),
               2.5f);
}

void Sleepy(Canvas& c, float t) {
  c.PushMove({0, 1.5f * Wave(t)});
  Face(c);
  ClosedEye(c, kLeftEye + Vec2{0, 6});
  ClosedEye(c, kRightEye + Vec2{0, 6});
  c.Fill(Ellipse({64, 92}, 6, 5 + 1.5f * Bump(t)), kMouth);
  c.Pop();
  for (int i = 0; i < 3; ++i) {
    // The three letters are a third of a loop apart, so one is always on its way. Each stays
    // opaque for two thirds of its path and then fades to nothing before it wraps.
    const float phase = std::fmod(t + i / 3.0f, 1.0f);
    Zed(c, {90 + 14 * phase, 34 - 26 * phase}, 8 + 6 * phase, std::min(1.0f, 3 * (1 - phase)));
  }
}

void Tongue(Canvas& c, float t) {
  Face(c);
  DotEye(c, kLeftEye);
  HappyEye(c, kRightEye + Vec2{0, 2});
  c.Fill(Polyline(Bezier({40, 80}, {64, 92}, {88, 80}), 4.5f), kInk);
  // The tongue swings about its root on the mouth line. The cut at y = 84 is made inside this
  // turn, so the flat edge tilts along with it.
  c.PushTurn({64, 84}, 0.3f * Wave(t));
  const Shape tongue = Union(RoundedBox({64, 96}, 11, 12, 10), Circle({64, 88}, 9));
  c.Outlined(Intersect(tongue, [](Vec2 p) { return 84 - p.y; }), Hex(0xFF6F82), Hex(0xA8283C), 3);
  c.Fill(Capsule({64, 90}, {64, 100}, 2.5f), Hex(0xD8485C));
  c.Pop();
}

void Kiss(Canvas& c, float t) {
  Face(c);
  HappyEye(c, kLeftEye + Vec2{0, 2});
  // Openness drops to 0.15 in the middle of the loop, just far enough for DotEye to draw the
  // closed line.
  DotEye(c, kRightEye, 1 - 0.85f * Bump(t));
  Blush(c);
  c.Fill(Polyline({{60, 80}, {68, 85}, {61, 90}, {68, 95}, {60, 100}}, 4.5f), kInk);
  const float fly = t;
  HeartShape(c, {80 + 26 * fly, 84 - 50 * fly}, 12 + 8 * fly, 1 - 0.6f * fly);
}

void Scared(Canvas& c, float t) {
  c.PushMove({1.5f * Wave(t, 3), 0});
  Face(c);
  // The blue is strongest at y = 18, the top of the fill, and clear at 62. The radius is 2 less
  // than the face's so that the tint stays inside the rim.
  c.Fill(Circle(kFace, kRadius - 2), Vertical(18, 62, Hex(0x6C8CFF, 0.95f), Hex(0x6C8CFF, 0)));
  Brow(c, {36, 42}, {54, 36});
  Brow(c, {92, 42}, {74, 36});
  c.Outlined(Circle(kLeftEye, 9), kWhite, kInk, 3);
  c.Outlined(Circle(kRightEye, 9), kWhite, kInk, 3);
  c.Fill(Circle(kLeftEye, 3), kInk);
  c.Fill(Circle(kRightEye, 3), kInk);
  const Shape teeth = RoundedBox({64, 90}, 22, 9, 6);
  c.Outlined(teeth, kWhite, kInk, 3.5f);
  c.Fill(Capsule({44, 90}, {84, 90}, 2.5f), kInk);
  for (float x : {53.0f, 64.0f, 75.0f}) c.Fill(Capsule({x, 82}, {x, 98}, 2.5f), kInk);
  c.Pop();
}

void SpiralEye(Canvas& c, Vec2 at, float turn) {
  std::vector<Vec2> spiral;
  // The 41 points wind about 2.7 times around while the radius grows from 1 to 10.6. `turn`
  // rotates the whole spiral, and a full turn per loop brings it back to its start.
  for (int i = 0; i <= 40; ++i) {
    const float a = turn + i * 0.42f, r = 1 + i * 0.24f;
    spiral.push_back(at + Vec2{std::cos(a), std::sin(a)} * r);
  }
  c.Fill(Polyline(std::move(spiral), 3), kInk);
}

void Dizzy(Canvas& c, float t) {
  c.PushTurn(kFace, 0.1f * Wave(t));
  Face(c);
  SpiralEye(c, kLeftEye + Vec2{0, 2}, -2 * kPi * t);
  SpiralEye(c, kRightEye + Vec2{0, 2}, -2 * kPi * t);
  c.Fill(Polyline({{46, 90}, {53, 84}, {60, 90}, {67, 84}, {74, 90}, {81, 84}}, 4), kInk);
  c.Pop();
  for (int i = 0; i < 3; ++i) {
    // The stars stand a third of a circle apart on a flat ellipse above the head. One full round
    // per loop makes the end meet the beginning.
    const float a = 2 * kPi * (t + i / 3.0f);
    const Vec2 at{64 + 40 * std::cos(a), 16 + 7 * std::sin(a)};
    c.Outlined(Star(at, 8, 3.5f, 5, a), Hex(0xFFE14D), Hex(0xC29100), 2);
  }
}

void Party(Canvas& c, float t) {
  Face(c);
  HappyEye(c, kLeftEye + Vec2{0, 2});
  HappyEye(c, kRightEye + Vec2{0, 2});
  OpenMouth(c, 22, 18, 78);
  c.PushTurn({42, 30}, -0.35f);
  const Shape hat = Polygon({{24, 34}, {60, 34}, {42, 4}});
  c.Outlined(hat, Hex(0x7C4DFF), Hex(0x3A1C99), 3);
  for (float y : {14.0f, 25.0f})
    c.Fill(Intersect(hat, RoundedBox({42, y}, 30, 3, 1)), Hex(0xFFD54F));
  c.Fill(Circle({42, 6}, 5), Hex(0xFF4081));
  c.Pop();
  const unsigned colors[] = {0xFF4081, 0x40C4FF, 0x69F0AE, 0xFFD740, 0xE040FB, 0xFF6E40};
  for (int i = 0; i < 6; ++i) {
    // Each piece starts a sixth of a loop after its neighbour, so the confetti falls as a steady
    // rain instead of a row. Adding i to the angle makes the pieces tumble differently.
    const float fall = std::fmod(t + i / 6.0f, 1.0f);
    const Vec2 at{12.0f + i * 21, -4 + 40 * fall};
    c.PushTurn(at, 6 * fall + i);
    c.Fill(RoundedBox(at, 4, 2, 1), Hex(colors[i]));
    c.Pop();
  }
}

void Devil(Canvas& c, float t) {
  const Color horn = Hex(0x5E2B97);
  // Drawn before the face, which then covers the lower ends of the horns.
  for (int side : {-1, 1})
    c.Outlined(Polygon({{64 + side * 20.0f, 24}, {64 + side * 44.0f, 30}, {64 + side * 42.0f, 7}}),
               Hex(0x8E4FD6), horn, 3);
  Face(c, {0xC79BFF, 0x9B59E6, 0x4A1F80});
  Brow(c, {34, 44}, {54, 52});
  Brow(c, {94, 44}, {74, 52});
  DotEye(c, kLeftEye + Vec2{0, 6}, 0.75f);
  DotEye(c, kRightEye + Vec2{0, 6}, 0.75f);
  const float grin = 1 + 0.1f * Bump(t);
  // The ellipse is limited to the band from y = 80 to 98, which gives a straight upper lip; only
  // the width changes with the loop.
  const Shape mouth = Intersect(Ellipse({64, 80}, 28 * grin, 18),
                                [](Vec2 p) { return std::max(80 - p.y, p.y - 98); });
  c.Fill(Grow(mouth, 2), Hex(0x3A0F55));
  c.Fill(mouth, Hex(0x5A1A6E));
  c.Fill(Intersect(mouth, RoundedBox({64, 82}, 30, 4, 1)), kWhite);
}

void Sick(Canvas& c, float t) {
  c.PushMove({0, 1.5f * Wave(t)});
  Face(c, {0xD7F59B, 0x9BD65A, 0x4E8A1E});
  ClosedEye(c, kLeftEye + Vec2{0, 6});
  ClosedEye(c, kRightEye + Vec2{0, 6});
  c.Fill(Polyline({{42, 92}, {50, 86}, {58, 92}, {66, 86}, {74, 92}, {82, 86}}, 4.5f),
         Hex(0x2E4A12));
  c.Pop();
  const float slide = std::fmod(t, 1.0f);
  Tear(c, {100, 40 + 18 * slide}, 6, 1 - 0.4f * slide);
}

void StarStruck(Canvas& c, float t) {
  Face(c);
  const float spin = 0.6f * Wave(t), grow = 1 + 0.15f * Bump(t);
  // The stars swing back and forth by up to 0.6 radians instead of spinning round, so the motion
  // closes at the end of the loop.
  for (Vec2 eye : {kLeftEye, kRightEye})
    c.Outlined(Star(eye, 14 * grow, 6 * grow, 5, spin), Hex(0xFFE14D), Hex(0xE07A00), 2.5f);
  OpenMouth(c, 24, 20, 78);
}

void Sweat(Canvas& c, float t) {
  Face(c);
  Brow(c, {36, 44}, {54, 40});
  Brow(c, {92, 44}, {74, 40});
  HappyEye(c, kLeftEye + Vec2{0, 2});
  HappyEye(c, kRightEye + Vec2{0, 2});
  OpenMouth(c, 20, 13, 80);
  Tear(c, {98, 34 + 14 * t}, 6, 1 - 0.5f * t);
}

}  // namespace

const std::vector<EmojiArt>& Emojis() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // names also end up in the output folder names, so renaming one moves its files.
  static const std::vector<EmojiArt> emojis{
      {"happy", Happy},
      {"laugh", Laugh},
      {"wink", Wink},
      {"love", Love},
      {"cool", Cool},
      {"angry", Angry},
      {"sad", Sad},
      {"cry", Cry},
      {"surprised", Surprised},
      {"thinking", Thinking},
      {"sleepy", Sleepy},
      {"tongue", Tongue},
      {"kiss", Kiss},
      {"scared", Scared},
      {"dizzy", Dizzy},
      {"party", Party},
      {"devil", Devil},
      {"sick", Sick},
      {"star_struck", StarStruck},
      {"sweat", Sweat},
  };
  return emojis;
}

}  // namespace artgen
