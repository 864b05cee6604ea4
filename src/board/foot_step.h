#pragma once
// A footprint left on the board by each step of a walk: it shows for a
// moment, fades out and removes its own object.

#include "engine/component.h"

namespace zelmora {

class FootStep : public engine::Component {
 public:
  float visibleSeconds = 0.4f;  // before the fade starts
  float fadeSeconds = 0.6f;

  // Starts the fade; the object is destroyed when it ends.
  void Start() override;
};

}  // namespace zelmora
