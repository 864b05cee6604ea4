#pragma once
// Which object a tap lands on. The scene is searched from the top of the
// drawing order down (last child first, children before their parent):
// - inactive objects and their children are never hit, nor objects faded
//   out (world alpha at most kInvisibleAlpha, which the renderer skips);
// - an interactive widget (Button, Toggle, InputField, Dropdown) under the
//   point takes the tap when it is interactable and enabled; a disabled one
//   swallows the tap, so nothing beneath it fires by surprise;
// - an object with `blocksInput` stops the search (panels, popups);
// - other objects (pictures, labels) let the tap through;
// - children of a scroll container are only hit inside its rect.

#include "engine/math.h"

namespace zelmora::engine {
class Component;
class SceneObject;
class ScrollRect;
}  // namespace zelmora::engine

namespace zelmora::engine::sdl {

// Objects at or below this world alpha are neither drawn nor hit.
constexpr float kInvisibleAlpha = 0.002f;

enum class HitKind { None, Widget, Blocked };

struct Hit {
  HitKind kind = HitKind::None;
  SceneObject* object = nullptr;  // the hit widget's or the blocking object
  Component* widget = nullptr;    // the widget taking the tap (kind Widget)
};

// The topmost hit at `point` (logical pixels) below and including `root`.
Hit HitTest(SceneObject& root, Vec2 point);

// The interactive widget of `object` (Button, Toggle, InputField or Dropdown,
// in that order), or null. `usable` tells whether it takes taps now.
Component* WidgetOf(const SceneObject& object, bool* usable = nullptr);

// The topmost active scroll container whose rect holds `point`, or null.
ScrollRect* ScrollRectAt(SceneObject& root, Vec2 point);

}  // namespace zelmora::engine::sdl
