#pragma once
// Keys for a pass-and-play match, beside the taps: Space rolls the die that
// may be rolled now, and 1 to 4 move the first, second, ... of the pawns
// that are highlighted for the current seat (in the seat's pawn order).
// Each key presses the same button a tap would, so the rules see no
// difference. Keys are character codes for printable keys, as the desktop
// backend reports them. Lives on the persistent root for the whole run.

#include "engine/component.h"
#include "engine/ref.h"

namespace zelmora {

class PassPlayGUIController;

class KeyboardPlay : public engine::Component {
 public:
  static constexpr int kRollKey = ' ';
  static constexpr int kFirstPawnKey = '1';

  void Awake() override { RequestUpdates(); }
  void Update() override;

 private:
  PassPlayGUIController* Board();
  bool Roll(PassPlayGUIController& board);
  bool Move(PassPlayGUIController& board, int nth);

  engine::Ref<PassPlayGUIController> board_;
};

}  // namespace zelmora
