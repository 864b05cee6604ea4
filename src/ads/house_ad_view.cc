/*
 * Builds the full-screen ad from plain scene objects and runs its clock until it ends. Present
 * lays out named children and adds the HouseAdScreen last; Awake finds those children again by
 * name, Update adds up the time, and Finish hands the outcome to the caller. A set `done_` marks
 * an ad that is still running, and the steps that end an ad rely on it to report once. The names
 * used in Present and Awake must therefore stay in step.
 */
#include "ads/house_ad_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/views.h"

namespace zelmora {

namespace {

using engine::Color;
using engine::SceneObject;

struct Promotion {
  const char* headline;
  const char* message;
  uint32_t rgb;
};

// Present takes these rows in turn by the array's size, so the rotation follows a changed table;
// the size in the type has to be raised along with a new row.
constexpr std::array<Promotion, 4> kPromotions{{
    {"Spin to win!", "The fortune wheel gives a free spin every few hours.", 0x7B2FBE},
    {"Come back daily", "Seven days of rewards: claim one every day.", 0x1E88E5},
    {"Play with friends", "Open a private room and share its code.", 0x2E7D32},
    {"Level up", "Every match brings XP, every level brings coins.", 0xC62828},
}};

// Adds no component itself: callers attach the Image, Label or Button that the box needs.
SceneObject& AddBox(SceneObject& parent, const std::string& name, engine::Vec2 position,
                    engine::Vec2 size, Color color) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = color;
  return object;
}

engine::Label& AddText(SceneObject& parent, const std::string& name, engine::Vec2 position,
                       engine::Vec2 size, const std::string& text, float font, bool bold) {
  SceneObject& object = AddBox(parent, name, position, size, Color{1, 1, 1, 1});
  auto& label = object.AddComponent<engine::Label>();
  label.text = text;
  label.fontSize = font;
  label.bold = bold;
  return label;
}

}  // namespace

// A child that is not found leaves its reference empty, and Refresh tests each one before using
// it.
void HouseAdScreen::Awake() {
  RequestUpdates();
  SceneObject& root = sceneObject();
  if (SceneObject* countdown = root.Find("Countdown"))
    countdown_ = countdown->GetComponent<engine::Label>();
  if (SceneObject* progress = root.Find("Progress/Fill"))
    progress_ = progress->GetComponent<engine::Image>();
  if (SceneObject* close = root.Find("Close")) {
    close_ = close;
    close_label_ = close->GetComponentInChildren<engine::Label>();
    if (auto* button = close->GetComponent<engine::Button>()) {
      // The listener holds a Ref instead of `this`, so a click that comes after the screen is gone
      // does nothing.
      engine::Ref<HouseAdScreen> self(this);
      button->onClick.AddListener([self] {
        if (self) self->Close();
      });
    }
  }
  // Sets the first state at once: an interstitial starts with 3 s left, which hides its Close
  // button.
  Refresh();
}

void HouseAdScreen::Update() {
  // An empty callback means the ad has ended, so the clock stops.
  if (!done_) return;
  elapsed_ += static_cast<float>(app().clock().unscaledDeltaTime());
  // Only a video ends by itself; an interstitial keeps counting until it is closed.
  if (kind_ == HouseAdKind::RewardedVideo && elapsed_ >= kRewardedVideoSeconds) {
    Finish(HouseAdOutcome::Completed);
    return;
  }
  Refresh();
}

void HouseAdScreen::OnDestroy() {
  // Finish empties `done_` before it destroys the object, so this reports only a teardown that
  // came from elsewhere.
  if (done_) Finish(HouseAdOutcome::Failed);
}

void HouseAdScreen::Close() {
  if (!done_) return;
  if (kind_ == HouseAdKind::Interstitial) {
    if (elapsed_ < kInterstitialClosableAfter) return;
    Finish(HouseAdOutcome::Completed);
  } else {
    Finish(elapsed_ >= kRewardedVideoSeconds ? HouseAdOutcome::Completed
                                             : HouseAdOutcome::ClosedEarly);
  }
}

void HouseAdScreen::Finish(HouseAdOutcome outcome) {
  // The callback is taken out before Destroy, so that OnDestroy finds none and cannot report a
  // second ending. It runs last, from the local, and no member is touched after it.
  auto done = std::move(done_);
  done_ = {};
  // When OnDestroy is the caller, the object is already going away and must not be destroyed
  // again.
  if (!sceneObject().destroying()) sceneObject().Destroy();
  if (done) done(outcome);
}

void HouseAdScreen::Refresh() {
  const float total =
      kind_ == HouseAdKind::Interstitial ? kInterstitialClosableAfter : kRewardedVideoSeconds;
  // Rounds up: a video at 3.2 s has 6.8 s left and shows 7. An interstitial reaches 0 exactly when
  // Close starts to accept it, and stays at 0 after that.
  const int left = static_cast<int>(std::ceil(std::max(0.0f, total - elapsed_)));
  if (kind_ == HouseAdKind::Interstitial) {
    if (close_) close_->SetActive(left == 0);
    if (countdown_) countdown_->text = left > 0 ? "Close in " + std::to_string(left) : "";
  } else {
    if (countdown_) countdown_->text = "Reward in " + std::to_string(left) + " s";
    if (close_label_) close_label_->text = "Close (no reward)";
  }
  // An interstitial left open past 3 s would give more than 1 without the clamp.
  if (progress_) progress_->fillAmount = std::clamp(elapsed_ / total, 0.0f, 1.0f);
}

void FullScreenAdPresenter::Present(HouseAdKind kind, std::function<void(HouseAdOutcome)> done) {
  // Calls 0 to 3 show the four rows, and call 4 starts again at row 0.
  const Promotion& promotion = kPromotions[next_promotion_++ % kPromotions.size()];
  SceneObject& layer = app_.views().popupLayer();
  SceneObject& root = layer.CreateChild("HouseAd");
  root.size = app_.scene().size;
  root.blocksInput = true;
  root.SetAsLastSibling();

  SceneObject& backdrop = AddBox(root, "Backdrop", {}, root.size, Color::FromRgb(promotion.rgb));
  backdrop.AddComponent<engine::Image>();
  // Positions are offsets from the parent's center: a scene 1280 high puts the tag at -600.
  AddText(root, "Tag", {0, -root.size.y / 2 + 40}, {400, 40},
          kind == HouseAdKind::Interstitial ? "Advertisement" : "Rewarded video", 24, false);
  const float width = std::max(200.0f, root.size.x - 80);
  AddText(root, "Headline", {0, -120}, {width, 100}, promotion.headline, 64, true);
  AddText(root, "Message", {0, 0}, {width, 120}, promotion.message, 32, false);
  AddText(root, "Countdown", {0, 120}, {500, 50}, "", 28, false);

  SceneObject& track = AddBox(root, "Progress", {0, 180}, {520, 18}, Color{1, 1, 1, 0.25f});
  track.AddComponent<engine::Image>().shape = engine::Shape::RoundedRectangle;
  SceneObject& fill = AddBox(track, "Fill", {}, track.size, Color{1, 1, 1, 0.9f});
  auto& fill_image = fill.AddComponent<engine::Image>();
  fill_image.fillMethod = engine::FillMethod::Horizontal;
  fill_image.fillAmount = 0;

  // The backing is a child: the label must not take its transparency.
  SceneObject& close = AddBox(root, "Close", {0, 280}, {340, 80}, Color{1, 1, 1, 1});
  SceneObject& backing = AddBox(close, "Backing", {}, close.size, Color{0, 0, 0, 0.45f});
  backing.AddComponent<engine::Image>().shape = engine::Shape::RoundedRectangle;
  close.AddComponent<engine::Button>();
  AddText(close, "Label", {}, close.size, "Close", 30, true);

  root.AddComponent<HouseAdScreen>(kind, std::move(done));
}

}  // namespace zelmora
