/*
 * Builds two popups and runs the first of them, where the player sets the auto-move preferences.
 * The builder puts the controller on the popup's root, hands it the toggles and binds the two
 * buttons; each time the popup is enabled the controller copies the stored preferences into the
 * toggles and listens for changes, which are written straight back. The second popup is static
 * text with a closing button and needs no controller.
 */
#include "screens/gameplay_view.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/config/play_options.h"
#include "engine/app_context.h"
#include "screens/popup_style.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

using engine::SceneObject;
using screens::Bind;

// The adjoining literals join into one string, and each blank line in it starts a new paragraph.
// The figures (six, four pawns, 20 seconds) are plain words here, so a changed game rule has to be
// changed in this text too.
const char* const kRulesText =
    "Roll the die and walk a pawn that many squares round the board to its "
    "home in the middle. The first to bring all four pawns home wins; the "
    "others play on for the next places.\n\n"
    "A pawn leaves its base only on a six. A six rolls again, but the third "
    "six in a row is not played: the turn is over.\n\n"
    "Land where an opponent has a single pawn to capture it: it goes back "
    "to its base and you roll again. Pawns on a star square are safe, and so is "
    "your own coloured home column.\n\n"
    "Home takes the exact count. A pawn reaching home rolls again too. A turn "
    "has 20 seconds; a roll without a move passes the turn.";

void GameplayViewController::OnEnable() {
  auto& prefs = app().prefs();
  // One game type stands for each toggle, and the same type is used to read and to write, so a
  // toggle shows again what it stored. An unset toggle is skipped: the builder adds the component
  // before it assigns them.
  const auto sync = [&](const engine::Ref<engine::Toggle>& toggle, MyGameType type) {
    if (!toggle) return;
    // Set without notifying, or showing the popup could write the preference back and play the
    // click sound.
    toggle->SetIsOnWithoutNotify(AutoMoves(prefs, type));
    engine::Ref<GameplayViewController> self(this);
    // The popup can be enabled many times; without this the listeners would pile up, and after
    // three openings one tap would click three times.
    toggle->onValueChanged.RemoveAllListeners();
    toggle->onValueChanged.AddListener([self, type](bool on) {
      if (!self) return;
      SetAutoMoves(self->app().prefs(), type, on);
      AudioManager::Instance().OnButtonClick();
    });
  };
  sync(toggleAutoMoveOffline, MyGameType::PassNPlay);
  sync(toggleAutoMoveOnline, MyGameType::OnlineRandom);
}

void GameplayViewController::OnDestroy() {
  // The toggles are objects of their own and may be gone before this component, hence the checks.
  if (toggleAutoMoveOffline) toggleAutoMoveOffline->onValueChanged.RemoveAllListeners();
  if (toggleAutoMoveOnline) toggleAutoMoveOnline->onValueChanged.RemoveAllListeners();
}

void GameplayViewController::BtnRulesPressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowPopup(app().views(), "Rules");
}

void GameplayViewController::BtnTutorialPressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowPopup(app().views(), "Tutorial");
}

void BuildGameplayPopup(SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 620;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Gameplay", false);
  auto& controller = root.AddComponent<GameplayViewController>();
  style::AddText(panel, "AutoMoveCaption", {0, -185}, {520, 40}, "A single move plays by itself",
                 style::kSmallSize, style::kMuted, true);
  controller.toggleAutoMoveOffline = &AddToggleRow(panel, "ToggleAutoMoveOffline", -115, "\u2693",
                                                   "Offline matches", style::kSmallSize);
  controller.toggleAutoMoveOnline = &AddToggleRow(panel, "ToggleAutoMoveOnline", -15, "\u2601",
                                                  "Online matches", style::kSmallSize);
  Bind(style::AddPillButton(panel, "BtnTutorial", {-135, 100}, {250, 78}, "How to play",
                            style::kGreen, style::kBodySize),
       controller, [](GameplayViewController& c) { c.BtnTutorialPressed(); });
  Bind(style::AddPillButton(panel, "BtnRules", {135, 100}, {250, 78}, "Rules", style::kPlum,
                            style::kBodySize),
       controller, [](GameplayViewController& c) { c.BtnRulesPressed(); });
  // Positions count from the panel's centre with y growing downwards: 620 / 2 - 85 = 225 puts the
  // button 85 above the lower edge.
  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  // Index 0 is "Close", the only button added through AddPopupButton; the other two are bound to
  // the controller.
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

void BuildRulesPopup(SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 1000;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Rules", false);
  // The text box spans -400 to 360 (760 high, centred on -20), and the button's centre is at 1000
  // / 2 - 85 = 415; a longer text needs a taller panel.
  engine::Label& text =
      style::AddText(panel, "RulesText", {0, -20}, {540, 760}, kRulesText, style::kSmallSize,
                     style::kInk, false, engine::TextAlign::Left);
  text.wrap = true;
  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

}  // namespace zelmora
