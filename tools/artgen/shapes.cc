/*
 * Builds closures that map a point to a signed distance, capturing their parameters by value so a
 * shape outlives the call that made it. Primitives compute the distance directly, while the
 * combinators at the end wrap other shapes and adjust either their result or the point passed in.
 * Heart and Star are assembled from the simpler shapes, and stroked ones measure distance to a
 * centre line, then subtract half the thickness.
 */
#include "shapes.h"

#include <algorithm>
#include <numbers>

namespace artgen {
namespace {

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float len2 = Dot(ba, ba);
  // h is the position of the nearest point along the segment, clamped to its ends. A zero-length
  // segment uses h = 0, giving the distance to a.
  const float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
  return Length(pa - ba * h);
}

}  // namespace

Shape Circle(Vec2 center, float radius) {
  return [=](Vec2 p) { return Length(p - center) - radius; };
}

Shape Ellipse(Vec2 center, float rx, float ry) {
  return [=](Vec2 p) {
    const Vec2 q = p - center;
    const float k0 = Length({q.x / rx, q.y / ry});
    const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
    // k1 is zero at the centre, where the division below would fail; the nearest edge there is the
    // shorter radius away.
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
  };
}

Shape RoundedBox(Vec2 center, float hx, float hy, float corner) {
  return [=](Vec2 p) {
    // Shrinking the box by corner and subtracting corner at the end rounds it. With hx 10 and
    // corner 2, a point 10 right of centre gives 2 + 0 - 2 = 0.
    const float qx = std::fabs(p.x - center.x) - hx + corner;
    const float qy = std::fabs(p.y - center.y) - hy + corner;
    const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - corner;
  };
}

Shape Capsule(Vec2 a, Vec2 b, float thickness) {
  return [=](Vec2 p) { return SegmentDistance(p, a, b) - thickness * 0.5f; };
}

Shape Polyline(std::vector<Vec2> points, float thickness) {
  return [points = std::move(points), thickness](Vec2 p) {
    float best = 1e9f;
    // With fewer than two points no segment is visited, so best stays huge and everything is
    // outside.
    for (size_t i = 0; i + 1 < points.size(); ++i)
      best = std::min(best, SegmentDistance(p, points[i], points[i + 1]));
    return best - thickness * 0.5f;
  };
}

Shape Polygon(std::vector<Vec2> v) {
  return [v = std::move(v)](Vec2 p) {
    // d stays squared until the return, so one square root serves all edges.
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      const Vec2 e = v[j] - v[i], w = p - v[i];
      const float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
      const Vec2 b = w - e * h;
      d = std::min(d, Dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      // Each edge crossed by a horizontal ray from p flips the sign. The half-open y test counts a
      // shared vertex once.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
  };
}

Shape Arc(Vec2 center, float radius, float from, float to, float thickness) {
  const Vec2 a = center + Vec2{std::cos(from), std::sin(from)} * radius;
  const Vec2 b = center + Vec2{std::cos(to), std::sin(to)} * radius;
  return [=](Vec2 p) {
    const Vec2 q = p - center;
    // atan2 returns -pi to pi, so shift into the turn starting at from: with from 3, -2.5 becomes
    // about 3.78.
    float angle = std::atan2(q.y, q.x);
    while (angle < from) angle += 2 * std::numbers::pi_v<float>;
    while (angle > from + 2 * std::numbers::pi_v<float>) angle -= 2 * std::numbers::pi_v<float>;
    const float d =
        angle <= to ? std::fabs(Length(q) - radius) : std::min(Length(p - a), Length(p - b));
    return d - thickness * 0.5f;
  };
}

std::vector<Vec2> Bezier(Vec2 a, Vec2 control, Vec2 b, int segments) {
  std::vector<Vec2> points;
  for (int i = 0; i <= segments; ++i) {
    const float t = static_cast<float>(i) / segments, u = 1 - t;
    points.push_back(a * (u * u) + control * (2 * u * t) + b * (t * t));
  }
  return points;
}

Shape Heart(Vec2 center, float size) {
  const float r = size * 0.27f;
  const Shape lobes =
      Union(Circle(center + Vec2{-r * 0.95f, 0}, r), Circle(center + Vec2{r * 0.95f, 0}, r));
  const Shape tip = Polygon({center + Vec2{-r * 1.85f, r * 0.35f},
                             center + Vec2{r * 1.85f, r * 0.35f}, center + Vec2{0, size * 0.78f}});
  return Union(lobes, tip);
}

Shape Star(Vec2 center, float outer, float inner, int points, float turn) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    // Subtracting pi/2 points the first tip up, as y runs down.
    const float angle =
        turn - std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / points;
    const float r = i % 2 == 0 ? outer : inner;
    v.push_back(center + Vec2{std::cos(angle), std::sin(angle)} * r);
  }
  return Polygon(std::move(v));
}

Shape Union(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::min(a(p), b(p)); };
}
Shape Intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape cut) {
  // Negating cut swaps its inside and outside: a = -3 and cut = -1 give 1, outside.
  return [a = std::move(a), cut = std::move(cut)](Vec2 p) { return std::max(a(p), -cut(p)); };
}
Shape Grow(Shape a, float amount) {
  return [a = std::move(a), amount](Vec2 p) { return a(p) - amount; };
}
Shape Moved(Shape a, Vec2 offset) {
  // Moving the shape means sampling it at the point shifted back.
  return [a = std::move(a), offset](Vec2 p) { return a(p - offset); };
}

}  // namespace artgen
