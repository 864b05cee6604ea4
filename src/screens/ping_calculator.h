#pragma once
// The connection indicator: each frame, the room service's latency in
// milliseconds in a label, and a mark shown only while the room service is
// connected and ready.

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

class PingCalculator : public engine::Component {
 public:
  engine::Ref<engine::Label> lblPing;
  engine::Ref<engine::SceneObject> viewConnected;

  void Awake() override;
  // "<ms> ms" and the mark; without a room service "--" and no mark.
  void Update() override;
};

// Builds a small indicator (a dot and the latency) at `position` on `parent`.
PingCalculator& BuildPingIndicator(engine::SceneObject& parent, engine::Vec2 position);

}  // namespace zelmora
