/*
 * Walks a popup through a fixed table of steps. BuildTutorialPopup lays out empty labels and binds
 * the buttons, OnEnable fills them with the first step, and each later move goes through ShowStep,
 * the only place that changes step_. "Next" on the last step and "Skip" both end in Finish, which
 * stores the seen mark and closes the popup.
 */
#include "screens/tutorial_view.h"

#include <array>
#include <string>

#include "audio/audio_manager.h"
#include "core/config/play_options.h"
#include "engine/app_context.h"
#include "screens/popup_style.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using screens::Bind;
using Controller = TutorialViewController;

// The step count shown to the player and the last-step test follow this array's size. Raise the
// size only together with a new row: a missing row would hold null pointers, which cannot become
// label texts.
constexpr std::array<TutorialStep, 7> kSteps = {{
    {"Roll the die",
     "Tap your die when it shows the arrow. The number is how far one of your "
     "pawns walks.",
     "\u2680 \u2681 \u2682 \u2683 \u2684 \u2685"},
    {"Leave the base on a six",
     "A pawn leaves its base only when you roll a six. Then it "
     "stands on your start square.",
     "\u2685 \u2192 \u25CF"},
    {"Capture",
     "Land where an opponent has a single pawn: it goes back to its base, and you "
     "roll again.",
     "\u25CF \u2192 \u25CB \u2716"},
    {"Safe squares", "No pawn is captured on a star square, nor on a start square.",
     "\u2605 \u25CF \u25CB"},
    {"The home column",
     "After a lap a pawn turns into its own coloured column. Only it walks "
     "there, and home takes the exact count.",
     "\u25CF \u2192 \u2302"},
    {"Extra rolls", "A six, a capture and a pawn reaching home each give you another roll.",
     "\u2685 \u2716 \u2302 \u21BB"},
    {"Three sixes",
     "The third six in a row is not played: your turn ends. First with all four "
     "pawns home wins.",
     "\u2685 \u2685 \u2685 \u2715"},
}};

}  // namespace

std::span<const TutorialStep> TutorialSteps() {
  // The table has static storage, so the span stays valid for the whole run.
  return kSteps;
}

void TutorialViewController::OnEnable() {
  ShowStep(0);
}

void TutorialViewController::ShowStep(int index) {
  const int last = static_cast<int>(kSteps.size()) - 1;
  // An index of -1 becomes 0 and 7 becomes 6, so step_ can index the table whatever the caller
  // passes.
  step_ = index < 0 ? 0 : index > last ? last : index;
  const TutorialStep& step = kSteps[static_cast<size_t>(step_)];
  // step_ counts from 0 and the label from 1: step_ 2 reads "3 of 7".
  screens::SetText(lblStep, std::to_string(step_ + 1) + " of " + std::to_string(last + 1));
  screens::SetText(lblTitle, step.title);
  screens::SetText(lblText, step.text);
  screens::SetText(lblPicture, step.picture);
  // Written on every step, so going back from the last one turns "Play" into "Next" again.
  screens::SetText(lblNext, step_ == last ? "Play" : "Next");
  if (btnBack) btnBack->interactable = step_ > 0;
}

void TutorialViewController::BtnBackPressed() {
  AudioManager::Instance().OnButtonClick();
  ShowStep(step_ - 1);
}

void TutorialViewController::BtnNextPressed() {
  AudioManager::Instance().OnButtonClick();
  // Tested before moving on: ShowStep would clamp the index and show the last step again, and the
  // tutorial would never end here.
  if (step_ == static_cast<int>(kSteps.size()) - 1) return Finish();
  ShowStep(step_ + 1);
}

void TutorialViewController::BtnSkipPressed() {
  AudioManager::Instance().OnButtonClick();
  Finish();
}

void TutorialViewController::Finish() {
  app().prefs().SetInt(std::string(kTutorialSeenKey), 1);
  if (thisView) thisView->Close();
}

void BuildTutorialPopup(SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 820;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "How to Play", false);
  auto& controller = root.AddComponent<Controller>();
  controller.thisView = &popup;
  // The texts stay empty here because ShowStep writes them when the popup shows.
  controller.lblStep = &style::AddText(panel, "lblStep", {0, -300}, {520, 36}, "",
                                       style::kSmallSize, style::kMuted, true);
  controller.lblTitle = &style::AddText(panel, "lblTitle", {0, -240}, {540, 56}, "",
                                        style::kHeadingSize - 4, style::kInk, true);
  SceneObject& picture = style::AddBox(panel, "Picture", {0, -110}, {520, 150}, 0xEADFC8, 24);
  controller.lblPicture =
      &style::AddText(picture, "lblPicture", {}, {500, 130}, "", 64, style::kCoralInk, true);
  controller.lblText = &style::AddText(panel, "lblText", {0, 70}, {540, 170}, "", style::kBodySize,
                                       style::kInk, false);
  // "Back" and "Next" are 250 wide with positions 270 apart, which leaves a gap of 20.
  controller.btnBack = &style::AddPillButton(panel, "BtnBack", {-135, 215}, {250, 78}, "Back",
                                             style::kSky, style::kBodySize);
  controller.btnNext = &style::AddPillButton(panel, "BtnNext", {135, 215}, {250, 78}, "Next",
                                             style::kGreen, style::kBodySize);
  // The caption inside the button, kept so that ShowStep can change its wording.
  controller.lblNext = &style::PillCaption(*controller.btnNext);
  engine::Button& skip = style::AddPillButton(panel, "BtnSkip", {0, 320}, {250, 70}, "Skip",
                                              style::kMuted, style::kBodySize);
  Bind(*controller.btnBack, controller, [](Controller& c) { c.BtnBackPressed(); });
  Bind(*controller.btnNext, controller, [](Controller& c) { c.BtnNextPressed(); });
  Bind(skip, controller, [](Controller& c) { c.BtnSkipPressed(); });
}

}  // namespace zelmora
