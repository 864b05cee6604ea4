#pragma once
// The scene as the renderer draws it: every object that is drawn, in drawing
// order, with its place on the logical screen. Checks compare where taps land
// with what a player sees there.

#include <string>
#include <vector>

#include "engine/sdl/placement.h"

namespace zelmora::engine {
class AppContext;
class SceneObject;
}  // namespace zelmora::engine

namespace zelmora::uicheck {

struct DrawnObject {
  engine::SceneObject* object = nullptr;
  engine::sdl::Placement placement;
  engine::sdl::Bounds clip;  // scroll containers cut their children to this
  size_t subtreeEnd = 0;     // index one past the object's last drawn descendant
  // What the player sees there: a picture or shape, a widget, or a surface
  // that takes the taps (views, popups, panels).
  bool paints = false;
  bool opaque = false;  // a solid shape at full alpha: nothing beneath shows
  bool covers = false;  // blocks taps or paints opaque
};

// Every object the renderer would visit, in drawing order.
std::vector<DrawnObject> DrawnScene(engine::AppContext& app);

// Whether `entry` lies under the logical point (inside its rect and clip).
bool Under(const DrawnObject& entry, engine::Vec2 point);

// The last drawn object that paints at `point`, or null.
engine::SceneObject* TopmostAt(const std::vector<DrawnObject>& scene, engine::Vec2 point);

// Taps a grid over the whole screen through the real hit test and returns a
// line for every tap that lands on a widget the player cannot see there: one
// not drawn, or drawn beneath a view, popup, panel or opaque shape that is not
// part of it. `step` is the grid spacing in logical pixels.
std::vector<std::string> TapFaults(engine::AppContext& app, float step = 16);

}  // namespace zelmora::uicheck
