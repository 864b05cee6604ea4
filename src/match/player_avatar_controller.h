#pragma once
// A seat's avatar frame on the board: name, coins, avatar, clock, and the
// seat's standing: still playing (`Active`) and finished (`finished`). When
// a player leaves the room the frame shrinks and shows a marker.

#include "engine/audio_source.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

class PlayerAvatarController : public engine::Component {
 public:
  // Board data.
  engine::Ref<engine::Label> Name;
  engine::Ref<engine::Label> Coins;  // may be absent
  engine::Ref<engine::Image> Avatar;
  engine::Ref<engine::SceneObject> Timer;
  engine::Ref<engine::SceneObject> leftRoomObject;
  engine::Ref<engine::SceneObject> MainObject;
  // The frame's own left-room sound, independent of the sound setting.
  engine::Ref<engine::AudioSource> PlayerLeftRoomAudio;

  bool Active = true;     // the seat still plays
  bool finished = false;  // all four pawns are home

  // Unless the seat has finished: plays the left-room sound, marks the seat
  // inactive, empties the texts, shrinks the frame to 0.8 and shows the
  // marker.
  void PlayerLeftRoom();
  // The seat's player lost his connection and may come back (true), or came
  // back (false): the picture is dimmed while he is away; the seat keeps
  // playing (its turns run out as usual).
  void SetAway(bool away);
  bool away() const { return away_; }

  static constexpr float kAwayAlpha = 0.45f;

 private:
  bool away_ = false;
};

}  // namespace zelmora
