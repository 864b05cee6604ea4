/*
 * Runs the settings popup: two audio toggles, the board theme, links to web pages, sharing and
 * support mail. BuildSettingsPopup creates the widgets, stores the ones that change later in the
 * controller and binds the buttons to its methods. OnEnable then fills those widgets from the
 * preferences and starts listening to the toggles, and a change goes through Store to the
 * preferences and the audio manager. Callbacks that can outlive the popup hold a Ref to the
 * controller and test it before use.
 */
#include "screens/settings_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/config/board_theme.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/tweens.h"
#include "platform/engine.h"
#include "screens/link_account_control.h"
#include "screens/popup_style.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

void SettingsViewController::OnEnable() {
  auto& prefs = app().prefs();
  const auto sync = [&](const engine::Ref<engine::Toggle>& toggle, std::string_view key) {
    if (!toggle) return;
    // Set without notifying, because this only shows the stored state; a notification would save
    // it again and play a click. A key that was never stored reads as 0, which shows as off.
    toggle->SetIsOnWithoutNotify(prefs.GetInt(std::string(key), 0) != 0);
    PlayToggleBump(*toggle);
  };
  sync(toggleMusic, GameConfig::MusicKey);
  sync(toggleSound, GameConfig::SoundsKey);
  screens::SetText(lblTheme, std::string(ChosenBoardTheme(prefs).name));
  // The listeners capture this Ref instead of `this`, so a toggle that fires after the controller
  // is gone does nothing.
  engine::Ref<SettingsViewController> self(this);
  if (toggleMusic)
    toggleMusic->onValueChanged.AddListener([self](bool on) {
      if (self) self->OnValueChangeMusic(on);
    });
  if (toggleSound)
    toggleSound->onValueChanged.AddListener([self](bool on) {
      if (self) self->OnValueChangeSound(on);
    });
}

void SettingsViewController::OnDestroy() {
  // Clears every listener on the toggle, including any that other code may have added, not just
  // the one from OnEnable.
  if (toggleMusic) toggleMusic->onValueChanged.RemoveAllListeners();
  if (toggleSound) toggleSound->onValueChanged.RemoveAllListeners();
}

void SettingsViewController::PlayToggleBump(engine::Toggle& toggle) {
  engine::SceneObject& object = toggle.sceneObject();
  // A bump still running is stopped and the scale put back to 1 first. Otherwise a new bump would
  // start from a half-grown size, and the yoyo would return to that size and leave the toggle
  // enlarged.
  app().tweens().KillTarget(&object);
  object.scale = {1, 1, 1};
  app()
      .tweens()
      .Scale(object, {1.12f, 1.12f, 1}, 0.09f)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetUnscaled();
}

void SettingsViewController::Store(std::string_view key, bool on) {
  // The preference is written before updateAudioSettings, which gets no argument and so is not
  // told the new value here. The click comes last, after the audio manager has updated.
  app().prefs().SetInt(std::string(key), on ? 1 : 0);
  AudioManager& audio = AudioManager::Instance();
  audio.updateAudioSettings();
  audio.OnButtonClick();
}

void SettingsViewController::OnValueChangeMusic(bool _isOn) {
  Store(GameConfig::MusicKey, _isOn);
}

void SettingsViewController::OnValueChangeSound(bool _isOn) {
  Store(GameConfig::SoundsKey, _isOn);
}

void SettingsViewController::OpenAddress(const std::string& url) {
  // The click is played here for every link button, so the handlers that call this must not play
  // it themselves.
  AudioManager::Instance().OnButtonClick();
  if (platform::ISystemServices* system = app().system())
    system->OpenUrl(url);
  else
    engine::LogError("No way to open " + url + " on this device");
}

void SettingsViewController::BtnPrivacyPolicyPressed() {
  OpenAddress(GameConfig::Instance().urlPrivacyPolicy());
}

void SettingsViewController::BtnRateUsPressed() {
  OpenAddress(GameConfig::Instance().urlRateUs());
}

void SettingsViewController::BtnMoreGamesPressed() {
  OpenAddress(GameConfig::Instance().urlMoreGames());
}

void SettingsViewController::BtnRestorePurchasePressed() {
  AudioManager::Instance().OnButtonClick();
}

// Gives each request its own completion callback. Both outcomes log the result; a living
// controller does it through FinishedSharing, which adds a line of its own.
platform::ShareDone SettingsViewController::Finished() {
  engine::Ref<SettingsViewController> self(this);
  return [self](platform::ShareResult result) {
    // The popup may be gone by then; the result is only logged.
    if (self)
      self->FinishedSharing(result);
    else
      engine::LogInfo(std::string("Share Result = ") + platform::ToString(result));
  };
}

void SettingsViewController::BtnShareAppPressed() {
  // Played before the sheet is looked up, so the button responds even on a device that cannot
  // share.
  AudioManager::Instance().OnButtonClick();
  auto* sheet = app().Get<platform::IShareSheet>();
  if (!sheet) {
    engine::LogError("No share sheet on this device");
    return;
  }
  platform::ShareRequest request;
  request.text = GameConfig::Instance().shareAppMessage();
  sheet->Share(request, Finished());
}

void SettingsViewController::BtnSupportEmailPressed() {
  AudioManager::Instance().OnButtonClick();
  auto* sheet = app().Get<platform::IShareSheet>();
  if (!sheet) {
    engine::LogError("No mail composer on this device");
    return;
  }
  const GameConfig& strings = GameConfig::Instance();
  platform::MailRequest mail;
  mail.subject = std::string(GameConfig::email_mailSubject);
  mail.body = std::string(GameConfig::email_plainMailBody);
  // The begin and end iterators come from two separate calls, so the accessor must keep returning
  // a reference to one container; returning a copy would pair iterators of different lists.
  mail.to.assign(strings.email_mailToRecipients().begin(), strings.email_mailToRecipients().end());
  // A string_view converts to std::string only explicitly, which emplace_back does and push_back
  // would not.
  for (std::string_view cc : GameConfig::email_mailCCRecipients) mail.cc.emplace_back(cc);
  for (std::string_view bcc : GameConfig::email_mailBCCRecipients) mail.bcc.emplace_back(bcc);
  sheet->ComposeMail(mail, Finished());
}

void SettingsViewController::BtnDicePressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowPopup(app().views(), "Dice");
}

void SettingsViewController::BtnThemePressed() {
  AudioManager::Instance().OnButtonClick();
  // The current theme is read from the preferences at each press rather than remembered, so they
  // remain the only record of the choice. The label is then set the same way as in OnEnable.
  const BoardTheme& next = NextBoardTheme(ChosenBoardTheme(app().prefs()));
  ChooseBoardTheme(app().prefs(), next);
  screens::SetText(lblTheme, std::string(next.name));
}

void SettingsViewController::BtnGameplayPressed() {
  AudioManager::Instance().OnButtonClick();
  screens::ShowPopup(app().views(), "Gameplay");
}

void SettingsViewController::FinishedSharing(platform::ShareResult result) {
  engine::LogInfo("Finished sharing");
  engine::LogInfo(std::string("Share Result = ") + platform::ToString(result));
}

namespace {

using engine::SceneObject;
using screens::Bind;
using Controller = SettingsViewController;

}  // namespace

void BuildSettingsPopup(SceneObject& root, engine::Popup& popup) {
  // Positions are relative to the panel's centre, so this height gives a range of -500 to 500.
  // Close follows the height, at 415, but the rows above it are fixed numbers and have to be moved
  // by hand if the height changes.
  constexpr float kHeight = 1000;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Settings", false);
  auto& controller = root.AddComponent<Controller>();
  controller.thisView = &popup;
  controller.toggleMusic = &AddToggleRow(panel, "ToggleMusic", -372, "\u266B", "Music");
  controller.toggleSound = &AddToggleRow(panel, "ToggleSound", -284, "\u266A", "Sounds");
  SceneObject& themeRow = AddSettingsRow(panel, "ThemeRow", -196, "\u25A6", "Board");
  // The caption starts empty because OnEnable writes the name of the chosen theme, and
  // BtnThemePressed rewrites it later.
  engine::Button& theme =
      style::AddPillButton(themeRow, "BtnTheme", {142, 0}, {200, 60}, "", style::kSky, 26);
  controller.lblTheme = &style::PillCaption(theme);
  Bind(theme, controller, [](Controller& c) { c.BtnThemePressed(); });
  Bind(style::AddPillButton(panel, "BtnDice", {-135, -96}, {250, 78}, "Dice", style::kPlum,
                            style::kBodySize),
       controller, [](Controller& c) { c.BtnDicePressed(); });
  Bind(style::AddPillButton(panel, "BtnGameplay", {135, -96}, {250, 78}, "Gameplay", style::kSky,
                            style::kBodySize),
       controller, [](Controller& c) { c.BtnGameplayPressed(); });

  struct Link {
    const char* name;
    const char* text;
    uint32_t rgb;
    // A pointer to member lets one loop bind every link; an action must be a method of the
    // controller with no parameters and no result.
    void (Controller::*action)();
  };
  const Link links[] = {
      {"BtnPrivacyPolicy", "Privacy", style::kSky, &Controller::BtnPrivacyPolicyPressed},
      {"BtnRateUs", "Rate Us", style::kOrange, &Controller::BtnRateUsPressed},
      {"BtnShareApp", "Share App", style::kGreen, &Controller::BtnShareAppPressed},
      {"BtnMoreGames", "More Games", style::kSky, &Controller::BtnMoreGamesPressed},
      {"BtnSupportEmail", "Support", style::kCoral, &Controller::BtnSupportEmailPressed},
      {"BtnRestorePurchase", "Restore", style::kMuted, &Controller::BtnRestorePurchasePressed},
  };
  // Fills two columns row by row, in the order of the table. The integer division i / 2 gives the
  // row: entry 0 lands at (-135, 4), entry 3 at (135, 104) and entry 5 at (135, 204). The bound
  // has to match the number of entries, and another row would run into the account control at 306.
  for (int i = 0; i < 6; ++i) {
    const Link& link = links[i];
    const float x = i % 2 == 0 ? -135.f : 135.f;
    const float y = 4.f + 100.f * (i / 2);
    // The action is copied into the closure because `link` refers to a local array that is gone by
    // the time the button is pressed.
    Bind(style::AddPillButton(panel, link.name, {x, y}, {250, 78}, link.text, link.rgb,
                              style::kBodySize),
         controller, [action = link.action](Controller& c) { (c.*action)(); });
  }
  AddLinkAccountControl(panel, {0, 306}, 520);
  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  // The callback captures nothing, so it does not depend on the controller still being alive when
  // the popup closes.
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

}  // namespace zelmora
