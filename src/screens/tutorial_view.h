#pragma once
// The "Tutorial" popup: how to play in seven short steps (roll, leaving
// the base on a six, capture, safe squares, the home column, extra rolls,
// three sixes), each a picture of the board's pieces and two lines, with
// "Back", "Next" ("Play" on the last) and "Skip". Finishing or skipping it
// marks it seen (core/config/play_options.h, "TutorialSeen"); the
// "Gameplay" popup replays it.

#include <span>
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora {

struct TutorialStep {
  const char* title;
  const char* text;
  const char* picture;  // a few glyphs standing for the board's pieces
};

// The steps, in order.
std::span<const TutorialStep> TutorialSteps();

class TutorialViewController : public engine::Component {
 public:
  engine::Ref<engine::Popup> thisView;
  engine::Ref<engine::Label> lblStep, lblTitle, lblText, lblPicture;
  engine::Ref<engine::Button> btnBack, btnNext;
  engine::Ref<engine::Label> lblNext;

  // The popup shows: the first step.
  void OnEnable() override;
  int step() const { return step_; }
  // Shows step `index` (clamped to the steps).
  void ShowStep(int index);
  void BtnBackPressed();
  // The next step; on the last, the tutorial ends as seen.
  void BtnNextPressed();
  // Ends the tutorial, seen.
  void BtnSkipPressed();

 private:
  void Finish();
  int step_ = 0;
};

// The "Tutorial" template: "lblStep", "lblTitle", "Picture", "lblText",
// "BtnBack", "BtnNext", "BtnSkip".
void BuildTutorialPopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
