#pragma once
// A stand-in scene for the client until the game's screens plug in: a title,
// a Ludo board of coloured squares with pawns, player chips with a running
// turn-clock ring, a level bar, a toggle, a drop-down, an input field and
// buttons (one disabled), and a status label that tells what was pressed.
// It exercises every look the renderer has.
//
// Known objects (paths below the scene): "Board", "Board/Base_Red" (and
// _Green, _Yellow, _Blue), "Board/Cell_C_R" for the path squares (column C,
// row R of the 15 x 15 grid), "Players/Player_0..3/Clock", "Controls/Sound",
// "Controls/Players", "Name", "Buttons/Play", "Buttons/Settings",
// "Buttons/Locked", "Status".

#include "engine/math.h"

namespace zelmora::engine {
class SceneObject;
}

namespace zelmora::engine::sdl {

// Seat colours of the demo board.
inline const Color kDemoRed = Color::FromRgb(0xE53935);
inline const Color kDemoGreen = Color::FromRgb(0x43A047);
inline const Color kDemoYellow = Color::FromRgb(0xFDD835);
inline const Color kDemoBlue = Color::FromRgb(0x1E88E5);

// Builds the demo below `scene` (the app's scene root).
void BuildDemoScene(SceneObject& scene);

}  // namespace zelmora::engine::sdl
