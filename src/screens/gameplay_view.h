#pragma once
// The "Gameplay" popup, from the settings: the two auto-move toggles (a
// roll with exactly one move plays it by itself; core/config/play_options.h)
// and the ways to the tutorial and to the "Rules" popup, the rules of the
// game on one page.

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

class GameplayViewController : public engine::Component {
 public:
  engine::Ref<engine::Toggle> toggleAutoMoveOffline, toggleAutoMoveOnline;

  // The popup shows: the toggles take their preferences, then listen.
  void OnEnable() override;
  void OnDestroy() override;
  // Opens the "Rules" popup over this one.
  void BtnRulesPressed();
  // Plays the tutorial ("Tutorial" popup) again.
  void BtnTutorialPressed();
};

// The rules of the game, as the "Rules" popup shows them.
extern const char* const kRulesText;

// The "Gameplay" template: the toggles "ToggleAutoMoveOffline" and
// "ToggleAutoMoveOnline", the "BtnTutorial" and "BtnRules" buttons and the
// closing button.
void BuildGameplayPopup(engine::SceneObject& root, engine::Popup& popup);
// The "Rules" template: the rules text ("RulesText") and the closing button.
void BuildRulesPopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
