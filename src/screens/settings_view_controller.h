#pragma once
// The "Settings" popup: the music and sound toggles (stored preferences,
// applied by the audio manager) and the links out of the game: privacy
// policy, rating, sharing the app, more games, restoring purchases and the
// support mail, the "Dice" popup, and the board theme (the button names
// the chosen one; a tap moves to the next and stores it). It sits on each popup instance; the
// toggles are synced to the preferences when the popup shows and only then start listening.

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/share_sheet.h"

namespace zelmora {

class SettingsViewController : public engine::Component {
 public:
  engine::Ref<engine::Popup> thisView;
  engine::Ref<engine::Toggle> toggleMusic, toggleSound;
  engine::Ref<engine::Label> lblTheme;  // the chosen board theme's name

  // The popup shows: each toggle takes its preference (missing counts as
  // off) without notifying and plays its bump; then the listeners attach.
  void OnEnable() override;
  // The popup has finished hiding: the toggles' listeners go.
  void OnDestroy() override;

  // Toggle changes: 1 or 0 under the key, the audio manager re-reads its
  // settings, then the click (heard only when sounds are now on).
  void OnValueChangeMusic(bool _isOn);
  void OnValueChangeSound(bool _isOn);

  // Each plays the click sound first.
  void BtnPrivacyPolicyPressed();
  void BtnRateUsPressed();
  void BtnShareAppPressed();
  void BtnRestorePurchasePressed();
  void BtnMoreGamesPressed();
  void BtnSupportEmailPressed();
  // Opens the "Dice" popup over the settings.
  void BtnDicePressed();
  // Chooses the next board theme, stores it and names it on the button;
  // the next board drawn uses it.
  void BtnThemePressed();
  // Opens the "Gameplay" popup (auto-move, tutorial, rules) over them.
  void BtnGameplayPressed();
  // Logs "Finished sharing" and "Share Result = <result>".
  void FinishedSharing(platform::ShareResult result);

 private:
  void OpenAddress(const std::string& url);
  void PlayToggleBump(engine::Toggle& toggle);
  void Store(const std::string_view key, bool on);
  platform::ShareDone Finished();
};

// The "Settings" template: panel, the two toggle rows ("ToggleMusic",
// "ToggleSound"), the link buttons ("BtnPrivacyPolicy", "BtnRateUs",
// "BtnShareApp", "BtnMoreGames", "BtnSupportEmail", "BtnRestorePurchase"),
// the "BtnDice" and "BtnGameplay" buttons, the board theme row ("ThemeRow" with "BtnTheme")
// and the closing button (the popup's only button).
void BuildSettingsPopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
