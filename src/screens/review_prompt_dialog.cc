/*
 * Puts the rating question in a popup of its own and stores the answer through RatingPrompt. The
 * constructor registers the template, which LaunchReview later fetches by name, giving each button
 * its callback before showing it.
 */
#include "screens/review_prompt_dialog.h"

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/engine.h"
#include "screens/popup_style.h"

namespace zelmora {

ReviewPromptDialog::ReviewPromptDialog(engine::AppContext& app) : app_(app) {
  app_.views().RegisterPopup(kPopupName, BuildReviewPromptPopup);
}

// Always grants, but through Post, so the caller never gets its answer from inside this call.
void ReviewPromptDialog::RequestReview(std::function<void(bool granted)> ready) {
  if (ready) app_.Post([ready = std::move(ready)] { ready(true); });
}

void ReviewPromptDialog::LaunchReview(std::function<void()> done) {
  engine::Popup* popup = app_.views().GetPopup(kPopupName);
  if (!popup) {
    // Without a popup nobody can answer, so done is posted here to let the caller carry on.
    if (done) app_.Post(std::move(done));
    return;
  }
  engine::AppContext* app = &app_;
  // Indices 0, 1 and 2 follow the order of the AddPopupButton calls in BuildReviewPromptPopup;
  // reordering those would swap the answers.
  popup->SetButtonCallback(0, [app, done] {
    AudioManager::Instance().OnButtonClick();
    app->log().Info("Review prompt answered: rate now");
    // Stored before the page opens, so the answer counts even when there is no system service to
    // open it.
    RatingPrompt::NoteRated(app->prefs());
    if (platform::ISystemServices* system = app->system())
      system->OpenUrl(GameConfig::Instance().urlRateUs());
    if (done) done();
  });
  popup->SetButtonCallback(1, [app, done] {
    AudioManager::Instance().OnPopupClosed();
    app->log().Info("Review prompt answered: later");
    if (done) done();
  });
  popup->SetButtonCallback(2, [app, done] {
    AudioManager::Instance().OnPopupClosed();
    app->log().Info("Review prompt answered: never");
    RatingPrompt::NoteNever(app->prefs());
    if (done) done();
  });
  popup->Show();
}

void BuildReviewPromptPopup(engine::SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 470;
  engine::SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "Enjoying Zelmora?", false);
  AddPopupMessage(panel, popup, -40, 160).text =
      "If you like the game, a rating helps other players find it.";
  // Centres 196 apart and a width of 186 leave gaps of 10, and the outer edges at 289 stay inside
  // the panel's half width of 300.
  AddPopupButton(panel, popup, "Rate now", kPopupGreen, {-196, kHeight / 2 - 85}, 186);
  AddPopupButton(panel, popup, "Later", kPopupOrange, {0, kHeight / 2 - 85}, 186);
  AddPopupButton(panel, popup, "Never", kPopupGrey, {196, kHeight / 2 - 85}, 186);
}

}  // namespace zelmora
