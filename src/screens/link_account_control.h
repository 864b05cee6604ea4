#pragma once
// The control that links a guest account to Facebook, with its bonus: the
// account and its coins are kept and can be reached again from any device.
// The profile and the settings carry it while the device is not logged in
// with Facebook.

#include <string>

#include "engine/math.h"

namespace zelmora::engine {
class Button;
class SceneObject;
}  // namespace zelmora::engine

namespace zelmora {

// Text of the control: "Link Facebook +5000".
std::string LinkAccountText();

// Adds the control ("BtnLinkFacebook") at `position`, `width` wide; null,
// and nothing added, when the device is logged in with Facebook already.
engine::Button* AddLinkAccountControl(engine::SceneObject& parent, engine::Vec2 position,
                                      float width);

}  // namespace zelmora
