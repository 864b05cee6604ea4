#pragma once
// A seat's turn clock: a ring that empties over GameManager.playerTime
// seconds (20) and fades from white to red. It runs while its seat has to
// act, starts the ticking warning when a quarter of the time is left and
// passes the turn when it runs out. Only the current seat's clock is shown,
// so only one runs at a time; hiding a clock resets it.

#include "board/match_observer.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace zelmora {

// What an expired clock asks of the match controller carrying it.
class ITurnClockHost {
 public:
  virtual ~ITurnClockHost() = default;
  // Passes the turn of the seat to move.
  virtual void SendFinishTurn(PassReason reason) = 0;
  // Online: the room's master passes another device's expired turn.
  virtual void PassExpiredTurnAsMaster() {}
  // Online: this device is the room's master.
  virtual bool IsMasterClient() const { return false; }
};

class UpdatePlayerTimer : public engine::Component {
 public:
  // Board data.
  engine::Ref<engine::Image> timer;  // the ring: fill = time left, colour = urgency
  // Online: the clock of layout seat 0, the local player's.
  bool myTimer = false;
  // The object carrying the match controller (an ITurnClockHost).
  engine::Ref<engine::SceneObject> GUIController;

  float playerTime = 20;
  bool timeSoundsStarted = false;
  bool paused = false;

  void Awake() override;
  // Stops the clock and the ticking warning.
  void Pause();
  // Full ring, white, running; the ticking is not stopped here (a Pause
  // precedes every restart in the turn flow).
  void restartTimer();
  // A hidden clock is reset and stops ticking.
  void OnDisable() override;
  // One frame of the clock while shown and not paused.
  void Update() override;
  // The ring's emptying is bookkeeping; the clock acts in the frame it starts
  // the warning or runs out.
  bool UpdateActs() override;
  long QuietFrames(const engine::Clock& clock, double dt, long limit) override;
  void SkipUpdates(long frames) override;
  void updateClock();

 private:
  ITurnClockHost* Host() const;
  // How many of the coming frames of `delta` scaled seconds empty the ring
  // without acting, up to `limit`.
  long FramesBeforeActing(double delta, long limit);
  // Keeps the plan's fill in step after `frames` frames of `share` went
  // off the clock.
  void FollowPlan(float fillBefore, float share, long frames);

  // What FramesBeforeActing last worked out: from the fill `fill` (carried
  // on by the frames since), `scanned` frames do not act, then `found`
  // tells whether the next one does; `endFill` is the fill after them.
  // It depends only on the fill, the share and the warning's state, so it
  // holds while the fill is the one it carried on to.
  struct Plan {
    bool valid = false, found = false, warned = false;
    float fill = 0, share = 0, endFill = 0;
    long scanned = 0;
  };
  Plan plan_;
  // The last plan found from a fresh start: a turn starts the clock full
  // again and again.
  Plan fresh_;
  void Expire();
};

}  // namespace zelmora
