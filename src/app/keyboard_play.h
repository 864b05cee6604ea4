#pragma once
// Keys for every match kind, beside the taps: Space rolls the die that may
// be rolled now, and 1 to 4 move the first, second, ... of the pawns that
// are highlighted for the current seat (in the seat's pawn order; online and
// computer matches highlight only the local player's pawns).
// Each key presses the same button a tap would, so the rules see no
// difference. Keys are character codes for printable keys, as the desktop
// backend reports them. Lives on the persistent root for the whole run.

#include "engine/component.h"
#include "engine/ref.h"

namespace zelmora {

class DiceController;
class PassPlayGUIController;
class PawnController;

class KeyboardPlay : public engine::Component {
 public:
  static constexpr int kRollKey = ' ';
  static constexpr int kFirstPawnKey = '1';

  void Awake() override { RequestUpdates(); }
  void Update() override;

 private:
  // The match view's board while a match is open and nothing covers it.
  engine::SceneObject* Board();
  bool Roll(engine::SceneObject& board);
  bool Move(engine::SceneObject& board, int nth);
};

}  // namespace zelmora
