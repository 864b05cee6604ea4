#pragma once
// An invite link (`/?room=CODE`) opens the game and joins that private room
// after login, through the private room screen as a player would: once the
// main menu is shown and the lobby lists the room (or after 15 s, when the
// screen's own "Room not found" answer follows), the Join tab gets the code
// and its join button is pressed.

#include <string>

#include "engine/component.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora::web {

class InviteJoin : public engine::Component {
 public:
  std::string code;

  void Start() override { RequestUpdates(); }
  void Update() override;

 private:
  double listedWait_ = 0;  // seconds in the menu waiting for the lobby's list
};

// Puts an InviteJoin for `code` under the device's persistent root.
void JoinRoomAfterLogin(engine::AppContext& app, const std::string& code);

}  // namespace zelmora::web
