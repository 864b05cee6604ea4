#pragma once
// The match board's marker: when the board of an online or computer match is
// created on the device that owns the room, it tells the room (event 198, no
// payload) that the board is up. Nobody acts on the event.

#include "engine/component.h"

namespace zelmora {

class GameInitScript : public engine::Component {
 public:
  void Start() override;
};

}  // namespace zelmora
