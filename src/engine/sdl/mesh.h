#pragma once
// Triangle meshes in an object's own frame (origin at its pivot), with
// texture coordinates. Every look the renderer draws (plain rect, picture,
// rounded rect, circle) is built here and then cut to its fill, so bar and
// radial fills work for shapes and pictures alike, rotated or not.

#include <vector>

#include "engine/math.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {

struct MeshVertex {
  Vec2 position;  // local units, origin at the pivot
  Vec2 uv;        // texture coordinates, 0..1
};

// Triangles, three vertices each.
struct Mesh {
  std::vector<MeshVertex> vertices;
  void Clear() { vertices.clear(); }
  bool Empty() const { return vertices.empty(); }
};

// Appends the rect [min, max] as two triangles mapping to [uv_min, uv_max].
void AddQuad(Mesh& mesh, Vec2 min, Vec2 max, Vec2 uv_min = {0, 0}, Vec2 uv_max = {1, 1});

// Appends a rect of half extents `half` with corners of `radius` (clamped to
// the shorter half extent), as nine patches over a circle texture: corners map
// to the circle's quadrants, edges and centre to its opaque middle.
void AddRoundedRect(Mesh& mesh, Vec2 half, float radius);

// The part of `mesh` a fill shows. The rect of half extents `half` is filled:
// Horizontal from the left, Vertical from the bottom, Radial360 clockwise from
// the top around the centre. `amount` is clamped to 0..1; None keeps all.
Mesh ApplyFill(const Mesh& mesh, FillMethod method, float amount, Vec2 half);

// Total area of the mesh's triangles (tests, culling).
float Area(const Mesh& mesh);

}  // namespace zelmora::engine::sdl
