#pragma once
// A short notice at the bottom of the screen, above every view and popup,
// that fades away by itself ("Copied to the clipboard"). It never takes a
// tap.

#include <string>

namespace zelmora::engine {
class AppContext;
class SceneObject;
}  // namespace zelmora::engine

namespace zelmora {

// Seconds a notice stays fully visible before it fades out over 0.3 s.
inline constexpr float kToastSeconds = 2.2f;

// Shows `text` on the current scene of `app`; a notice still showing is
// replaced. Returns the notice's object (named "Toast").
engine::SceneObject& ShowToast(engine::AppContext& app, const std::string& text);

}  // namespace zelmora
