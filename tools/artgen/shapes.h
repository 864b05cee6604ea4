#pragma once
// Signed-distance shapes for the art generator: negative inside, positive
// outside, in design units. Shapes compose with Union/Intersect/Subtract and
// are drawn by Canvas, which turns the distance into anti-aliased coverage.

#include <cmath>
#include <functional>
#include <vector>

namespace artgen {

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
};

inline float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
inline float Length(Vec2 a) {
  return std::sqrt(Dot(a, a));
}

using Shape = std::function<float(Vec2)>;

Shape Circle(Vec2 center, float radius);
// Axis-aligned ellipse; the distance is a close approximation.
Shape Ellipse(Vec2 center, float rx, float ry);
// Axis-aligned box of half sizes (hx, hy) with rounded corners.
Shape RoundedBox(Vec2 center, float hx, float hy, float corner);
// A thick line with round ends.
Shape Capsule(Vec2 a, Vec2 b, float thickness);
// A thick open polyline with round ends and joints.
Shape Polyline(std::vector<Vec2> points, float thickness);
// A filled simple polygon (any winding, concave allowed).
Shape Polygon(std::vector<Vec2> points);
// Thick circular arc from angle `from` to `to` (radians, y down, clockwise).
Shape Arc(Vec2 center, float radius, float from, float to, float thickness);
// Points along a quadratic Bezier curve, ends included.
std::vector<Vec2> Bezier(Vec2 a, Vec2 control, Vec2 b, int segments = 24);
// Heart with its top cleft at `center` roughly `size` wide.
Shape Heart(Vec2 center, float size);
// Star with `points` tips between radii `inner` and `outer`, rotated by `turn`.
Shape Star(Vec2 center, float outer, float inner, int points, float turn = 0);

Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape cut);
// Grows (positive) or shrinks (negative) a shape by `amount`.
Shape Grow(Shape a, float amount);
// The shape moved by `offset`.
Shape Moved(Shape a, Vec2 offset);

}  // namespace artgen
