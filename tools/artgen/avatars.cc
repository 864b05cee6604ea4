/*
 * Draws round cartoon portraits of people and animals around the point {128, 128}, with y growing
 * downwards, and lists them in a table of names and draw functions. Each draw function starts with
 * Badge, which paints the background and sets the clip, and then layers parts from back to front,
 * so the order of the calls decides what hides what. Shapes behave as distance functions, negative
 * inside, which is why small lambdas can cut them along a line. People are rows of data that pass
 * through DrawPerson, while each animal is written out by hand and borrows the shared face
 * helpers.
 */
#include "avatars.h"

#include <cmath>
#include <numbers>

namespace artgen {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Vec2 kCenter{128, 128};
constexpr float kLine = 5;  // outline width of the cartoon parts

// The outline colour is derived from the fill, so a recoloured part keeps a matching darker edge.
Color Ink(Color c) {
  return Shade(c, 0.45f);
}

// Coloured disc with a light centre and a darker rim; later parts are clipped to it.
void Badge(Canvas& c, unsigned rgb) {
  const Color base = Hex(rgb);
  // The dark disc of radius 124 shows only as a rim 5 wide, because the next fill covers it out to
  // 119.
  c.Fill(Circle(kCenter, 124), Ink(base));
  c.Fill(Circle(kCenter, 119), Radial({110, 90}, 150, Shade(base, 1.35f), base));
  // Set only after the rim is painted: later parts may run far past the disc, as the shoulders and
  // bodies do, without touching the rim.
  c.SetClip(Circle(kCenter, 119));
}

void Part(Canvas& c, const Shape& shape, Color fill) {
  c.Outlined(shape, fill, Ink(fill), kLine);
}

// Takes a plain 0xRRGGBB number, as Person stores its colours; DrawPerson passes the shirt this
// way.
void Part(Canvas& c, const Shape& shape, unsigned rgb) {
  Part(c, shape, Hex(rgb));
}

// A dark eye with a glint, the simple readable kind.
void Eye(Canvas& c, Vec2 at, float size, Color color = Hex(0x2B1B14)) {
  c.Fill(Ellipse(at, size, size * 1.15f), color);
  // The glint sits up and to the right in either eye rather than being mirrored, so both seem lit
  // from the same side.
  c.Fill(Circle(at + Vec2{size * 0.35f, -size * 0.4f}, size * 0.36f), Hex(0xFFFFFF));
}

// A big eye: white, iris and glint (animals).
void BigEye(Canvas& c, Vec2 at, float size, Color iris) {
  Part(c, Circle(at, size), Hex(0xFFFFFF));
  c.Fill(Circle(at + Vec2{0, size * 0.1f}, size * 0.62f), iris);
  c.Fill(Circle(at + Vec2{0, size * 0.1f}, size * 0.32f), Hex(0x15100C));
  c.Fill(Circle(at + Vec2{size * 0.25f, -size * 0.2f}, size * 0.18f), Hex(0xFFFFFF));
}

// The angles run clockwise on screen because y grows downwards, so 0.5 pi points down and the arc
// is the bottom of a circle. `at` is the circle's centre, not the mouth: with a radius of 14 at y
// 136 the lowest point of the line is at y 150.
void Smile(Canvas& c, Vec2 at, float radius, float thickness, Color color = Hex(0x6B2A1E)) {
  c.Fill(Arc(at, radius, 0.22f * kPi, 0.78f * kPi, thickness), color);
}

// An open smile: a half disc with teeth at the top and a tongue below.
void OpenSmile(Canvas& c, Vec2 at, float width) {
  // The lambda is negative below at.y, so the intersection keeps the lower half of the ellipse.
  // `width` is a half width: 17 gives a mouth 34 across and 12.75 deep.
  const Shape mouth =
      Intersect(Ellipse(at, width, width * 0.75f), [y = at.y](Vec2 p) { return y - p.y; });
  c.Fill(Grow(mouth, 2.5f), Hex(0x5A1E14));
  c.Fill(mouth, Hex(0x7A2318));
  // The tongue is centred near the bottom of the mouth and would spill out of it, so it is cut to
  // the mouth's shape; the same goes for the teeth.
  c.Fill(Intersect(mouth, Ellipse(at + Vec2{0, width * 0.72f}, width * 0.6f, width * 0.35f)),
         Hex(0xE86A6A));
  c.Fill(Intersect(mouth, RoundedBox(at + Vec2{0, 2}, width, width * 0.14f, 1)), Hex(0xFFFFFF));
}

void Cheeks(Canvas& c, float y, float spread, float size) {
  c.FillSoft(Circle({128 - spread, y}, size), Hex(0xFF6F6F, 0.45f), 8);
  c.FillSoft(Circle({128 + spread, y}, size), Hex(0xFF6F6F, 0.45f), 8);
}

// The two strokes are centred on x 107 and 149, where DrawPerson puts the eyes, so both places
// must move together. A positive tilt lowers the outer ends.
void Brows(Canvas& c, float y, Color color, float tilt = 0) {
  c.Fill(Capsule({96, y + tilt}, {118, y - 3}, 6), color);
  c.Fill(Capsule({138, y - 3}, {160, y + tilt}, 6), color);
}

enum class Hair { Short, Long, Bun, Sides, Cap, Spiky };

// The people below fill this in by position, so swapping two flags here would still compile and
// quietly change their faces. For Hair::Cap, `hair` is also the colour of the cap. openSmile
// counts only when there is neither beard nor moustache.
struct Person {
  unsigned background, skin, hair, shirt;
  Hair style;
  bool glasses = false, beard = false, moustache = false, bindi = false, earrings = false;
  bool openSmile = true;
};

void DrawPerson(Canvas& c, const Person& who) {
  Badge(c, who.background);
  const Color skin = Hex(who.skin), hair = Hex(who.hair);
  // Long hair is drawn in two pieces: this back panel goes down before the body and head so that
  // they cover its middle, and the fringe is added on top later.
  if (who.style == Hair::Long) Part(c, RoundedBox({128, 150}, 66, 84, 56), hair);
  // Shoulders and neck.
  Part(c, Ellipse({128, 262}, 96, 74), who.shirt);
  Part(c, RoundedBox({128, 180}, 20, 26, 8), Shade(skin, 0.88f));
  // A darker collar laid over the lower end of the neck. It is cut to an ellipse 2 smaller than
  // the shoulders, which keeps it inside their edge.
  c.Fill(Intersect(Ellipse({128, 196}, 30, 12), Ellipse({128, 262}, 94, 72)),
         Shade(Hex(who.shirt), 0.8f));
  // Drawn before the head, which then hides the lower part of the bun.
  if (who.style == Hair::Bun) Part(c, Circle({128, 46}, 26), hair);
  // Ears, head.
  Part(c, Circle({77, 118}, 12), skin);
  // The ears are centred on the head's side edges, 128 - 51 = 77 and 128 + 51 = 179, so the head
  // drawn afterwards hides their inner halves.
  Part(c, Circle({179, 118}, 12), skin);
  if (who.earrings) {
    c.Fill(Circle({77, 138}, 5), Hex(0xFFD24A));
    c.Fill(Circle({179, 138}, 5), Hex(0xFFD24A));
  }
  // Named because the beard grows this same outline to follow the jaw.
  const Shape head = Ellipse({128, 112}, 51, 58);
  Part(c, head, skin);
  // Hair on top.
  const Shape top = Ellipse({128, 104}, 56, 63);
  switch (who.style) {
    case Hair::Short:
    case Hair::Bun:
    case Hair::Long:
      // The cut is negative above a wavy line, so hair is kept down to an edge that swings between
      // y 79 and 93.
      Part(c, Intersect(top, [](Vec2 p) { return p.y - (86 + 7 * std::sin(p.x * 0.11f)); }), hair);
      break;
    case Hair::Spiky: {
      // The outline starts at the left temple, zigzags across the top from x 74 to 182 in steps of
      // 18, and comes back along the hairline.
      std::vector<Vec2> spikes{{70, 100}};
      for (int i = 0; i <= 6; ++i)
        spikes.push_back({74 + i * 18.0f, i % 2 == 0 ? 42.0f - (i == 3) * 8 : 66.0f});
      spikes.push_back({186, 100});
      spikes.push_back({170, 86});
      spikes.push_back({86, 86});
      // The union gives spikes and scalp hair a single outline; drawn separately, they would show
      // a line where they meet.
      Part(c, Union(Polygon(spikes), Intersect(top, [](Vec2 p) { return p.y - 82; })), hair);
      break;
    }
    case Hair::Sides:
      Part(c, Ellipse({80, 98}, 12, 22), hair);
      Part(c, Ellipse({176, 98}, 12, 22), hair);
      break;
    case Hair::Cap: {
      const Color cap = Hex(who.hair);
      Part(c, Intersect(Ellipse({128, 98}, 58, 56), [](Vec2 p) { return p.y - 86; }), cap);
      // The peak is centred at x 150, right of the face, so the cap looks turned to one side.
      Part(c, Ellipse({150, 86}, 52, 11), Shade(cap, 0.85f));
      c.Fill(Circle({128, 44}, 6), Shade(cap, 0.7f));
      break;
    }
  }
  // Face.
  const Color dark = Hex(0x2B1B14);
  // The cap's peak reaches down to y 97, so the brows under it sit 4 lower than on other heads.
  Brows(c, who.style == Hair::Cap ? 100 : 96,
        who.style == Hair::Sides ? Hex(0xE8E8E8) : Shade(hair, 0.9f));
  Eye(c, {107, 116}, 7.5f);
  Eye(c, {149, 116}, 7.5f);
  c.Fill(Polyline(Bezier({124, 122}, {120, 134}, {130, 134}), 4), Shade(skin, 0.7f));
  if (who.beard) {
    // Around the jaw, rising into sideburns, with room for the mouth.
    const Shape jaw = Intersect(Grow(head, 3), [](Vec2 p) {
      const float dx = p.x - 128;
      // Negative below a parabola, so the beard starts at y 140 under the nose and climbs towards
      // the ears: 50 to the side the edge is at 140 - 0.011 * 2500 = 112.5.
      return 140 - 0.011f * dx * dx - p.y;
    });
    // The hole leaves skin around the mouth, and the white lower half of a smaller ellipse then
    // fills it as a smile.
    Part(c, Subtract(jaw, Ellipse({128, 148}, 17, 9)), hair);
    c.Fill(Union(Ellipse({117, 139}, 13, 6), Ellipse({139, 139}, 13, 6)), Shade(hair, 1.15f));
    c.Fill(Intersect(Ellipse({128, 148}, 13, 6), [](Vec2 p) { return 146 - p.y; }), Hex(0xFFFFFF));
  } else {
    Cheeks(c, 136, 32, 10);
  }
  if (who.moustache) {
    c.Fill(Union(Ellipse({116, 142}, 13, 6), Ellipse({140, 142}, 13, 6)), Hex(0xEDEDED));
    // The circle's centre is placed so that the smile's lowest point, y 150, comes out just below
    // the moustache, which ends at y 148.
    Smile(c, {128, 136}, 14, 4.5f, dark);
  } else if (!who.beard && who.openSmile) {
    OpenSmile(c, {128, 144}, 17);
  } else if (!who.beard) {
    Smile(c, {128, 132}, 17, 5, dark);
  }
  if (who.bindi) c.Fill(Circle({128, 98}, 4.5f), Hex(0xD7263D));
  if (who.glasses) {
    const Color frame = Hex(0x222222);
    // The rings share their centres with the eyes. Their inner edges lie at x 123 and 133, so the
    // bridge from 122 to 134 overlaps both and leaves no gap.
    c.Stroke(Circle({107, 116}, 16), 5, frame);
    c.Stroke(Circle({149, 116}, 16), 5, frame);
    c.Fill(Capsule({122, 114}, {134, 114}, 4), frame);
    c.Fill(Circle({101, 110}, 3.5f), Hex(0xFFFFFF, 0.6f));
    c.Fill(Circle({143, 110}, 3.5f), Hex(0xFFFFFF, 0.6f));
  }
}

// Animals share a head-and-face layout: ears, head, muzzle, eyes, nose.
void Whiskers(Canvas& c, Vec2 nose, Color color) {
  // The three whiskers on a side start 7 apart and end 13 apart, so they fan out away from the
  // nose.
  for (int side : {-1, 1})
    for (int i = -1; i <= 1; ++i)
      c.Fill(Capsule(nose + Vec2{side * 22.0f, 8.0f + i * 7},
                     nose + Vec2{side * 58.0f, 4.0f + i * 13}, 3),
             color);
}

void AnimalMouth(Canvas& c, Vec2 nose, Color color) {
  c.Fill(Capsule(nose, nose + Vec2{0, 12}, 4), color);
  // The two arcs mirror each other, 0.05 to 0.85 pi against 0.15 to 0.95 pi, and their inner ends
  // meet at the foot of the stem.
  c.Fill(Arc(nose + Vec2{-8, 10}, 8, 0.05f * kPi, 0.85f * kPi, 4), color);
  c.Fill(Arc(nose + Vec2{8, 10}, 8, 0.15f * kPi, 0.95f * kPi, 4), color);
}

void Cat(Canvas& c) {
  Badge(c, 0x7FC8F8);
  const Color fur = Hex(0xF59E42);
  Part(c, Ellipse({128, 250}, 80, 70), fur);
  // The ears come before the head, which covers their bases. The right one is the left one
  // mirrored by hand, x becoming 256 - x, so an edit to one needs the same edit to the other.
  Part(c, Polygon({{62, 112}, {70, 34}, {118, 72}}), fur);
  Part(c, Polygon({{194, 112}, {186, 34}, {138, 72}}), fur);
  c.Fill(Polygon({{74, 96}, {78, 52}, {104, 74}}), Hex(0xFFB3B3));
  c.Fill(Polygon({{182, 96}, {178, 52}, {152, 74}}), Hex(0xFFB3B3));
  Part(c, Ellipse({128, 128}, 70, 62), fur);
  for (int i = -1; i <= 1; ++i)
    c.Fill(Capsule({128.0f + i * 16, 68}, {128.0f + i * 14, 88}, 7), Shade(fur, 0.78f));
  c.Fill(Ellipse({128, 152}, 34, 24), Hex(0xFFF1DF));
  Eye(c, {102, 122}, 9);
  Eye(c, {154, 122}, 9);
  c.Fill(Heart({128, 140}, 22), Hex(0xE0607A));
  AnimalMouth(c, {128, 148}, Hex(0x5A3A2A));
  Whiskers(c, {128, 146}, Hex(0x5A3A2A, 0.7f));
}

void Dog(Canvas& c) {
  Badge(c, 0xA7E07A);
  const Color fur = Hex(0xC68B59), ear = Hex(0x7A4B2A);
  Part(c, Ellipse({128, 250}, 80, 70), fur);
  Part(c, Ellipse({128, 122}, 64, 66), fur);
  // Drawn after the head, unlike the cat's, so that these ears hang over its sides.
  Part(c, Ellipse({66, 124}, 22, 46), ear);
  Part(c, Ellipse({190, 124}, 22, 46), ear);
  c.Fill(Ellipse({152, 104}, 20, 18), Hex(0xF2D2B0));
  c.Fill(Ellipse({128, 158}, 36, 28), Hex(0xF2D2B0));
  Eye(c, {104, 116}, 9);
  Eye(c, {152, 108}, 9);
  c.Fill(Ellipse({128, 144}, 15, 11), Hex(0x2B1B14));
  c.Fill(Circle({124, 140}, 4), Hex(0xFFFFFF, 0.7f));
  AnimalMouth(c, {128, 152}, Hex(0x2B1B14));
  c.Fill(RoundedBox({128, 180}, 9, 12, 8), Hex(0xEF6F82));
}

void Bear(Canvas& c) {
  Badge(c, 0xF7D06B);
  const Color fur = Hex(0x8D5A3B);
  Part(c, Ellipse({128, 250}, 80, 70), fur);
  for (int side : {-1, 1}) {
    Part(c, Circle({128 + side * 54.0f, 70}, 24), fur);
    c.Fill(Circle({128 + side * 54.0f, 70}, 12), Hex(0xD9A47A));
  }
  Part(c, Ellipse({128, 126}, 68, 64), fur);
  c.Fill(Ellipse({128, 156}, 32, 24), Hex(0xE7C29E));
  Eye(c, {104, 118}, 9);
  Eye(c, {152, 118}, 9);
  c.Fill(Ellipse({128, 144}, 14, 10), Hex(0x2B1B14));
  AnimalMouth(c, {128, 150}, Hex(0x2B1B14));
  Cheeks(c, 140, 44, 10);
}

void Panda(Canvas& c) {
  Badge(c, 0x9AD3A8);
  const Color white = Hex(0xFAFAFA), black = Hex(0x2A2A2A);
  Part(c, Ellipse({128, 250}, 80, 70), black);
  for (int side : {-1, 1}) Part(c, Circle({128 + side * 54.0f, 70}, 24), black);
  // Outlined is called directly to choose the outline colour, which Part would derive from the
  // white fill.
  c.Outlined(Ellipse({128, 126}, 68, 64), white, Hex(0x555555), kLine);
  for (int side : {-1, 1}) {
    // The pivot is the patch's own centre, so the patch tilts in place, and the sign of `side`
    // mirrors the tilt. Pop has to come before the next part, or that would be turned as well.
    c.PushTurn({128 + side * 26.0f, 120}, side * 0.5f);
    c.Fill(Ellipse({128 + side * 26.0f, 120}, 17, 22), black);
    c.Pop();
    c.Fill(Circle({128 + side * 26.0f, 118}, 7), white);
    c.Fill(Circle({128 + side * 26.0f, 119}, 4), black);
  }
  c.Fill(Ellipse({128, 148}, 12, 9), black);
  AnimalMouth(c, {128, 152}, black);
  Cheeks(c, 150, 46, 9);
}

void Fox(Canvas& c) {
  Badge(c, 0x6FB7E9);
  const Color fur = Hex(0xF26B2A), white = Hex(0xFFF6EC);
  Part(c, Ellipse({128, 250}, 80, 70), fur);
  Part(c, Polygon({{60, 118}, {64, 30}, {120, 80}}), fur);
  Part(c, Polygon({{196, 118}, {192, 30}, {136, 80}}), fur);
  c.Fill(Polygon({{72, 100}, {72, 54}, {102, 80}}), Hex(0x3A2418));
  c.Fill(Polygon({{184, 100}, {184, 54}, {154, 80}}), Hex(0x3A2418));
  const Shape head =
      Polygon({{56, 110}, {96, 80}, {160, 80}, {200, 110}, {168, 160}, {128, 190}, {88, 160}});
  Part(c, Grow(head, 8), fur);
  // The white is cut to the head grown by 5 while the fur is grown by 8, which leaves a strip of
  // fur around the cheeks.
  c.Fill(Intersect(Grow(head, 5), Union(Ellipse({88, 160}, 46, 34), Ellipse({168, 160}, 46, 34))),
         white);
  Eye(c, {102, 126}, 8.5f);
  Eye(c, {154, 126}, 8.5f);
  c.Fill(Ellipse({128, 178}, 11, 8), Hex(0x2B1B14));
}

void Owl(Canvas& c) {
  Badge(c, 0xC7A4F2);
  const Color feather = Hex(0x8E6B4E), belly = Hex(0xE9D3B5);
  Part(c, Ellipse({128, 178}, 82, 96), feather);
  Part(c, Polygon({{54, 70}, {66, 28}, {98, 66}}), feather);
  Part(c, Polygon({{202, 70}, {190, 28}, {158, 66}}), feather);
  c.Fill(Ellipse({128, 214}, 50, 56), belly);
  // Rows lie 18 apart, and the odd row is shifted by 11, half the spacing of 22, so the feathers
  // overlap like bricks.
  for (int row = 0; row < 3; ++row)
    for (int i = -1; i <= 1; ++i)
      c.Fill(Arc({128.0f + i * 22 + (row % 2) * 11, 190.0f + row * 18}, 8, 0.1f * kPi, 0.9f * kPi,
                 3.5f),
             Shade(belly, 0.75f));
  BigEye(c, {98, 104}, 27, Hex(0xF7B731));
  BigEye(c, {158, 104}, 27, Hex(0xF7B731));
  Part(c, Polygon({{116, 128}, {140, 128}, {128, 152}}), Hex(0xF79F1F));
}

void Rabbit(Canvas& c) {
  Badge(c, 0xFF9EC4);
  const Color fur = Hex(0xF4F1EE), pink = Hex(0xFFB6C8);
  c.Outlined(Ellipse({128, 250}, 80, 70), fur, Hex(0x8C7F78), kLine);
  for (int side : {-1, 1}) {
    // The pivot at y 80 lies well below the ear's centre at y 48, so the ear swings from near its
    // base instead of spinning in place. The head then covers the lower end.
    c.PushTurn({128 + side * 26.0f, 80}, side * 0.18f);
    c.Outlined(Ellipse({128 + side * 26.0f, 48}, 18, 52), fur, Hex(0x8C7F78), kLine);
    c.Fill(Ellipse({128 + side * 26.0f, 50}, 8, 38), pink);
    c.Pop();
  }
  c.Outlined(Ellipse({128, 134}, 62, 58), fur, Hex(0x8C7F78), kLine);
  Eye(c, {106, 126}, 8.5f);
  Eye(c, {150, 126}, 8.5f);
  c.Fill(Heart({128, 146}, 16), Hex(0xF0708F));
  AnimalMouth(c, {128, 152}, Hex(0x8C5A5A));
  c.Fill(RoundedBox({128, 172}, 10, 7, 2), Hex(0xFFFFFF));
  Cheeks(c, 154, 40, 10);
}

void Robot(Canvas& c) {
  Badge(c, 0x5FD3C6);
  const Color steel = Hex(0xB8C4CE), screen = Hex(0x22303C), glow = Hex(0x6CF0FF);
  Part(c, RoundedBox({128, 252}, 84, 70, 30), steel);
  Part(c, Capsule({128, 46}, {128, 64}, 6), Shade(steel, 0.8f));
  Part(c, Circle({128, 40}, 10), Hex(0xFF5A5A));
  Part(c, RoundedBox({70, 124}, 12, 22, 6), Shade(steel, 0.85f));
  Part(c, RoundedBox({186, 124}, 12, 22, 6), Shade(steel, 0.85f));
  Part(c, RoundedBox({128, 124}, 62, 58, 22), steel);
  c.Outlined(RoundedBox({128, 120}, 46, 32, 14), screen, Hex(0x10161C), 4);
  // The soft halos go down first so that the sharp eyes stay crisp on top of them.
  c.FillSoft(Circle({108, 114}, 12), Hex(0x6CF0FF, 0.5f), 8);
  c.FillSoft(Circle({148, 114}, 12), Hex(0x6CF0FF, 0.5f), 8);
  c.Fill(Circle({108, 114}, 7), glow);
  c.Fill(Circle({148, 114}, 7), glow);
  c.Fill(Arc({128, 122}, 14, 0.2f * kPi, 0.8f * kPi, 4), glow);
  for (int i = -2; i <= 2; ++i)
    c.Fill(RoundedBox({128.0f + i * 14, 168}, 4, 5, 2), Shade(steel, 0.6f));
  c.Fill(Circle({128, 226}, 10), Hex(0xFFD24A));
}

void Penguin(Canvas& c) {
  Badge(c, 0x8EC5FF);
  const Color black = Hex(0x25303B), white = Hex(0xFFFFFF), orange = Hex(0xFF9F1C);
  Part(c, Ellipse({128, 176}, 84, 104), black);
  // Two ellipses that overlap between x 122 and 134 form one face patch with a notch at the top
  // middle.
  c.Fill(Union(Ellipse({104, 130}, 30, 36), Ellipse({152, 130}, 30, 36)), white);
  c.Fill(Ellipse({128, 210}, 52, 60), white);
  Eye(c, {108, 122}, 8.5f);
  Eye(c, {148, 122}, 8.5f);
  Part(c, Polygon({{112, 142}, {144, 142}, {128, 162}}), orange);
  Cheeks(c, 150, 38, 9);
}

void Lion(Canvas& c) {
  Badge(c, 0xFF8A65);
  const Color mane = Hex(0xB5651D), fur = Hex(0xF5B942);
  // The mane is built up as one shape so that Part draws a single outline around it rather than
  // one per tuft. The 14 tufts sit 76 from the centre, about 34 apart; with a radius of 24 they
  // overlap and leave no gaps.
  Shape fluff = Circle({128, 126}, 78);
  for (int i = 0; i < 14; ++i) {
    const float angle = i * 2 * kPi / 14;
    fluff = Union(std::move(fluff),
                  Circle(Vec2{128, 126} + Vec2{std::cos(angle), std::sin(angle)} * 76, 24));
  }
  Part(c, fluff, mane);
  c.Fill(Grow(Circle({128, 126}, 66), 0), Shade(mane, 0.85f));
  // The body follows the mane here, so the chest lies over its lower edge.
  Part(c, Ellipse({128, 250}, 70, 60), fur);
  for (int side : {-1, 1}) Part(c, Circle({128 + side * 46.0f, 80}, 17), fur);
  Part(c, Ellipse({128, 130}, 60, 58), fur);
  c.Fill(Ellipse({128, 158}, 32, 22), Hex(0xFFE7B8));
  Eye(c, {106, 122}, 9);
  Eye(c, {150, 122}, 9);
  c.Fill(Polygon({{116, 142}, {140, 142}, {128, 154}}), Hex(0x5A3A2A));
  AnimalMouth(c, {128, 152}, Hex(0x5A3A2A));
}

// Turns a Person into a plain function taking only a canvas, the same form as Cat or Dog, so both
// kinds fit one table. The reference parameter needs objects with static storage, which the
// constants below have.
template <const Person& who>
void DrawNamed(Canvas& c) {
  DrawPerson(c, who);
}

// Flags left out keep their defaults, so five values give a clean-shaven face with an open smile.
constexpr Person kBoy{0x4FC3F7, 0xD9A066, 0x1E1410, 0xE53935, Hair::Short};
constexpr Person kGirl{0xFFB74D, 0xE0AC7A, 0x2A1810, 0x8E24AA, Hair::Long,
                       false,    false,    false,    true,     true};
constexpr Person kGrandpa{0x81C784, 0xC98F5E, 0xF0F0F0, 0x5D4037, Hair::Sides, true, false, true};
constexpr Person kAunty{0xF06292, 0xB97A50, 0x1B120D, 0x00897B, Hair::Bun, false,
                        false,    false,    true,     true,     true};
constexpr Person kCapKid{0xFFD54F, 0xE8B78A, 0x1565C0, 0x43A047, Hair::Cap};
constexpr Person kBeard{0x9575CD, 0xA86F45, 0x2B1A12, 0xFB8C00, Hair::Short, false, true};
constexpr Person kGeek{0x4DB6AC, 0xF1C59B, 0x5A3A22, 0x3949AB, Hair::Spiky, true};
// The last value turns openSmile off, which selects the closed smile.
constexpr Person kScholar{0xE57373, 0x8D5A3B, 0x121212, 0xFDD835, Hair::Long, true,
                          false,    false,    false,    true,     false};

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<AvatarArt>& Avatars() {
  static const std::vector<AvatarArt> avatars{
      {"boy", DrawNamed<kBoy>},
      {"girl", DrawNamed<kGirl>},
      {"grandpa", DrawNamed<kGrandpa>},
      {"aunty", DrawNamed<kAunty>},
      {"cap_kid", DrawNamed<kCapKid>},
      {"beard", DrawNamed<kBeard>},
      {"geek", DrawNamed<kGeek>},
      {"scholar", DrawNamed<kScholar>},
      {"cat", Cat},
      {"dog", Dog},
      {"bear", Bear},
      {"panda", Panda},
      {"fox", Fox},
      {"owl", Owl},
      {"rabbit", Rabbit},
      {"robot", Robot},
      {"penguin", Penguin},
      {"lion", Lion},
  };
  return avatars;
}

}  // namespace artgen
