#pragma once
// The host of the match view ("viewGame"): when the view starts to show it
// builds the board of the chosen game from the board templates; when the
// view has finished hiding it lets the match controller leave and removes
// the board 0.1 s later. During an online match it also minds the app going
// to the background.

#include <functional>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/views.h"
#include "platform/view_manager.h"

namespace zelmora {

// A board template: builds one board under `parent` and returns its root.
using BoardTemplate = std::function<engine::SceneObject&(engine::SceneObject& parent)>;

// The online and computer match controller as the view host sees it.
class IMatchLeave {
 public:
  virtual ~IMatchLeave() = default;
  virtual void LeaveGame(bool finishWindow) = 0;
  // The finish window is open: nothing in the match changes any more.
  virtual bool MatchOver() const = 0;
};

class GameUIViewController : public engine::Component, public platform::IViewEvents {
 public:
  static constexpr double kBoardRemovalDelay = 0.1;

  // Scene data.
  engine::Ref<engine::View> thisView;
  BoardTemplate prfGameViewMini, prfGameViewClassic;                  // online and computer
  BoardTemplate prfGameViewPassPlayMini, prfGameViewPassPlayClassic;  // pass-and-play

  // The board built for the current match, and its online match controller
  // (none for pass-and-play).
  engine::Ref<engine::SceneObject> gameView;
  engine::Ref<engine::Component> gameGUIController;  // an IMatchLeave
  // Device time (real seconds) of the last focus loss or of the view opening.
  double dtAppPaused = 0;

  // Music fades out, the transition sound plays, the board of
  // GameManager.type and .mode is built (none for Master and Quick), the
  // game start goes to analytics and the menu views hide.
  void OnViewEnable() override;
  // The match controller leaves (finish window handled); the board goes
  // 0.1 s later.
  void OnViewDisable() override;
  // Losing focus: the master role goes to the first other active human, so
  // a device in the foreground drives the room. Regaining focus in an online
  // random or private match, more than 10 s after the scene loaded and more
  // than 15 s after the focus was lost: the room is left, the menu and the
  // "Disconnected" popup show and the match view hides (the stake is gone).
  void OnApplicationFocus(bool hasFocus) override;

  static constexpr double kSceneSettleSeconds = 10;
  static constexpr double kBackgroundLimitSeconds = 15;
};

}  // namespace zelmora
