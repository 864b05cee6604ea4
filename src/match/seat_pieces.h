#pragma once
// The scene pieces both match boards (pass-and-play and online) build the
// same way: the layout metrics, where a seat's panel sits, a seat's die, the
// turn ring of a panel, a home lock, and the title with its leave control.
// Each board adds what only it has around these.

#include <functional>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "rules/board.h"

namespace zelmora {

class DiceController;
class UpdatePlayerTimer;

// Sizes of one board kind's squares and base pawns (at scale 1).
struct BoardMetrics {
  float squareSize;
  float pawnSize;
};
BoardMetrics BoardMetricsFor(BoardKind kind);

// Where the board's centre sits in the 720 x 1280 frame.
inline constexpr engine::Vec2 kBoardCentre{0, 20};

// The colour behind both boards.
inline constexpr uint32_t kMatchBackdrop = 0x1f3a5a;

// A seat's panel sits above the board for the top seats (1, 2) and below it
// for the bottom ones (0, 3), on the side of their base, `gap` beyond the
// board's edge.
engine::Vec2 SeatPanelPosition(int layoutSeat, float boardHalf, float gap);

// The tap target of a piece: an empty child on top of the piece's pictures,
// so a piece that may not be tapped still looks like itself.
engine::Button& AddTouchTarget(engine::SceneObject& piece);

// What a die's tap lands on: the die object itself, or a touch target on top.
enum class DieTap { WholeDie, TouchOverlay };

// Builds seat `seat`'s die "Dice<seat>" under `root`, beside the panel at
// `panel`: the face (showing 6), the roll animation, the shadow shown while
// it may not be tapped and the turn arrow in `arrowColor`. `addController`
// adds the match's die component to the die object; it is given the faces
// and parts, taps roll it, and it starts with the shot disabled.
DiceController& BuildSeatDie(
    engine::SceneObject& root, int seat, engine::Vec2 panel, engine::Color arrowColor, DieTap tap,
    const std::function<DiceController&(engine::SceneObject&)>& addController);

// The turn ring "Timer" of a panel, at `outward` x 60 beside its centre:
// a radial clock hidden until a turn starts, reporting to `root`'s match
// controller.
UpdatePlayerTimer& BuildTurnRing(engine::SceneObject& panel, engine::SceneObject& root,
                                 float outward);

// Seat `seat`'s home lock "HomeLock<seat>" (a dark square with a cross) on
// `position` of `pieces`, hidden until the match controller shows it.
engine::SceneObject& BuildHomeLock(engine::SceneObject& pieces, int seat, engine::Vec2 position,
                                   float squareSize);

// The match title "Title" and the control "BtnLeave" at the top of `root`;
// a tap on the control calls `onLeave`. Returns the title.
engine::Label& BuildTitleAndLeave(engine::SceneObject& root, std::function<void()> onLeave);

}  // namespace zelmora
