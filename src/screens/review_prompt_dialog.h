#pragma once
// The in-app review prompt of a device without an app store (the desktop):
// a small "ReviewPrompt" popup that asks the player to rate the game. "Rate
// now" opens the store page and records "GameRated" = 1; "Never" records
// that he does not want to be asked again; "Later" records nothing (the
// question waits its interval, see rating_prompt.h). Either way the flow
// ends. A flow is always granted, on the next frame.

#include "platform/review_prompt.h"
#include "screens/rating_prompt.h"

namespace zelmora::engine {
class AppContext;
class SceneObject;
class Popup;
}  // namespace zelmora::engine

namespace zelmora {

class ReviewPromptDialog : public platform::IReviewPrompt {
 public:
  static constexpr const char* kPopupName = "ReviewPrompt";
  static constexpr const char* kGameRatedPrefKey = RatingPrompt::kGameRatedPrefKey;

  // Registers the popup's template with the device's view manager.
  explicit ReviewPromptDialog(engine::AppContext& app);

  void RequestReview(std::function<void(bool granted)> ready) override;
  // Shows the popup; `done` runs when the player has answered.
  void LaunchReview(std::function<void()> done) override;

 private:
  engine::AppContext& app_;
};

// The popup's template: title, message, "Rate now", "Later" and "Never".
void BuildReviewPromptPopup(engine::SceneObject& root, engine::Popup& popup);

}  // namespace zelmora
