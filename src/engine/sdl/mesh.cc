/*
 * Builds flat shapes as lists of textured triangles and cuts them down to a partly filled look. A
 * cut trims each triangle by one half-plane after another and splits what is left into triangles
 * again, interpolating texture coordinates at the new edges so the picture is cropped, not
 * squeezed. Vertices are not shared: three in a row make one triangle.
 */
#include "engine/sdl/mesh.h"

#include <algorithm>
#include <cmath>

namespace zelmora::engine::sdl {

namespace {

// Keeps the points p with dot(normal, p) >= offset.
struct HalfPlane {
  Vec2 normal;
  float offset = 0;
  float Side(Vec2 p) const { return normal.x * p.x + normal.y * p.y - offset; }
};

using Polygon = std::vector<MeshVertex>;

MeshVertex Mix(const MeshVertex& a, const MeshVertex& b, float t) {
  return {{Lerp(a.position.x, b.position.x, t), Lerp(a.position.y, b.position.y, t)},
          {Lerp(a.uv.x, b.uv.x, t), Lerp(a.uv.y, b.uv.y, t)}};
}

// One Sutherland-Hodgman pass: the polygon's part on the kept side.
Polygon Clip(const Polygon& in, const HalfPlane& plane) {
  Polygon out;
  if (in.empty()) return out;
  for (size_t i = 0; i < in.size(); ++i) {
    const MeshVertex& a = in[i];
    const MeshVertex& b = in[(i + 1) % in.size()];
    const float sa = plane.Side(a.position), sb = plane.Side(b.position);
    if (sa >= 0) out.push_back(a);
    // The edge crosses the line, so a vertex goes in there: sa = 3 and sb = -1 give t = 3 / 4 of
    // the way from a to b. Differing signs keep the divisor from being 0.
    if ((sa >= 0) != (sb >= 0)) out.push_back(Mix(a, b, sa / (sa - sb)));
  }
  return out;
}

// Relies on the polygon being convex, which cutting a triangle by half-planes preserves. Fewer
// than three points add nothing.
void EmitFan(const Polygon& polygon, Mesh& out) {
  for (size_t i = 1; i + 1 < polygon.size(); ++i) {
    out.vertices.push_back(polygon[0]);
    out.vertices.push_back(polygon[i]);
    out.vertices.push_back(polygon[i + 1]);
  }
}

void ClipInto(const Mesh& mesh, const std::vector<HalfPlane>& planes, Mesh& out) {
  for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
    Polygon poly{mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]};
    for (const HalfPlane& plane : planes) poly = Clip(poly, plane);
    EmitFan(poly, out);
  }
}

// Screen direction at `degrees` clockwise from straight up (y grows down).
Vec2 Direction(float degrees) {
  const float rad = degrees * 3.14159265358979f / 180.f;
  return {std::sin(rad), -std::cos(rad)};
}

// The wedge from `from` to `to` degrees clockwise; at most half a turn wide,
// so two half-planes through the centre describe it.
std::vector<HalfPlane> Wedge(float from, float to) {
  const Vec2 d0 = Direction(from), d1 = Direction(to);
  // Each normal points into the wedge. For 0 to 90 degrees, d0 = (0, -1) gives (1, 0) and keeps x
  // >= 0, while d1 = (1, 0) gives (0, -1) and keeps y <= 0: the upper right quarter.
  return {{{-d0.y, d0.x}, 0}, {{d1.y, -d1.x}, 0}};
}

}  // namespace

void AddQuad(Mesh& mesh, Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max) {
  const MeshVertex a{min, uv_min}, b{{max.x, min.y}, {uv_max.x, uv_min.y}};
  const MeshVertex c{max, uv_max}, d{{min.x, max.y}, {uv_min.x, uv_max.y}};
  mesh.vertices.insert(mesh.vertices.end(), {a, b, c, a, c, d});
}

void AddRoundedRect(Mesh& mesh, Vec2 half, float radius) {
  const float r = std::clamp(radius, 0.f, std::min(half.x, half.y));
  const float xs[4] = {-half.x, -half.x + r, half.x - r, half.x};
  const float ys[4] = {-half.y, -half.y + r, half.y - r, half.y};
  // Both inner cuts sit at 0.5, so the middle column and row repeat the texture's centre line.
  const float us[4] = {0, 0.5f, 0.5f, 1};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Radius 0 leaves just the middle patch; a square whose radius equals its half extents
      // leaves just the four corners.
      if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
      AddQuad(mesh, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], us[row]},
              {us[col + 1], us[row + 1]});
    }
  }
}

Mesh ApplyFill(const Mesh& mesh, FillMethod method, float amount, Vec2 half) {
  amount = std::clamp(amount, 0.f, 1.f);
  if (method == FillMethod::None || amount >= 1) return mesh;
  Mesh out;
  if (amount <= 0) return out;
  switch (method) {
    case FillMethod::Horizontal:
      // With half.x 50 and amount 0.25 the offset is 25, so -x >= 25 keeps x from -50 to -25.
      ClipInto(mesh, {{{-1, 0}, half.x - 2 * half.x * amount}}, out);
      break;
    case FillMethod::Vertical:
      ClipInto(mesh, {{{0, 1}, half.y - 2 * half.y * amount}}, out);
      break;
    case FillMethod::Radial360: {
      const float end = 360.f * amount;
      // Two intersected half-planes cannot span more than half a turn, so amount 0.75, or 270
      // degrees, is cut as 0 to 180 plus 180 to 270.
      ClipInto(mesh, Wedge(0, std::min(end, 180.f)), out);
      if (end > 180) ClipInto(mesh, Wedge(180, end), out);
      break;
    }
    case FillMethod::None:
      break;
  }
  return out;
}

float Area(const Mesh& mesh) {
  float area = 0;
  for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
    const Vec2 a = mesh.vertices[i].position, b = mesh.vertices[i + 1].position,
               c = mesh.vertices[i + 2].position;
    // Half the cross product of two edges; abs makes the winding irrelevant.
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

}  // namespace zelmora::engine::sdl
