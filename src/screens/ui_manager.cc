/*
 * Shows popups fetched by name and runs the coin effect. AwakeSingleton registers the popup
 * templates that the later GetPopup calls look up; ShowMessage is the common path for one-button
 * messages, and a name without a popup shows nothing. ShowFXCoin starts separate tweens for each
 * coin and one CountCoins routine for the label. Nothing but the time constants keeps these in
 * step, so a change to one of them has to be checked against the others.
 */
#include "screens/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/tweens.h"
#include "platform/analytics.h"
#include "screens/popup_style.h"

namespace zelmora {

namespace {
constexpr int kTargetFrameRate = 30;
// Traced for coin 5: it starts to pop out at 0.25 + 0.05 = 0.30 s, has its full size at 0.55 s,
// leaves at 1.30 s and arrives at 1.80 s.
constexpr float kAppear = 0.25f;
constexpr float kRipple = 0.01f;
constexpr float kHold = 0.75f;
constexpr float kFlight = 0.5f;
constexpr float kFadeStart = 1.5f;
constexpr float kFade = 0.4f;
// Coins leave one after another but fade together, so late ones are still flying when the fade
// ends at 1.9 s. The last of 20 arrives at 1.94 s, before the removal at 2.11 s.
constexpr float kDestroyAfterFade = 0.21f;
// The count starts as the first coins reach the label.
constexpr float kCountDelay = 1.25f;
// Where coins fly without a label: straight up, off the screen.
constexpr engine::Vec2 kNoLabelTarget{0, -1000};

std::string PlainNumber(float amount) {
  // Rounds down, so 149.9 shows as 149 and a rising count does not show its end amount early.
  return std::to_string(static_cast<long long>(std::floor(amount)));
}
}  // namespace

void UIManager::AwakeSingleton() {
  app().clock().SetTargetFrameRate(kTargetFrameRate);
  RegisterDefaultPopups(app().views());
  // A picture set beforehand is kept.
  if (!prfFXCoin.picture) prfFXCoin.picture = DrawCoinPicture(96);
}

void UIManager::Start() {
  auto* analytics = app().Get<platform::IAnalytics>();
  // Analytics is optional: without the service only a warning is logged and the game goes on.
  if (!analytics) {
    engine::LogWarning("No analytics service on this device");
    return;
  }
  platform::AnalyticsOptions options;
  options.crashReporting = true;
  options.logging = true;
  options.logLevel = platform::AnalyticsLogLevel::Verbose;
  analytics->Start(ANALYTICS_API_KEY, options);
}

engine::Popup* UIManager::ShowMessage(const std::string& name, const std::string& title,
                                      const std::string& message, std::function<void()> then) {
  engine::Popup* popup = app().views().GetPopup(name);
  if (!popup) return nullptr;
  // Texts and callback are set before Show, so the popup appears complete.
  popup->SetTexts({title, message});
  // The popup hides itself after the callback (it closes on its button).
  popup->SetButtonCallback(0, [then = std::move(then)] {
    AudioManager::Instance().OnPopupClosed();
    if (then) then();
  });
  popup->Show();
  return popup;
}

void UIManager::ShowPopupPurchaseCompleted(int coins) {
  ShowMessage("PopupBtn1", "Purchase Completed",
              "Thank you for purchasing, " + std::to_string(coins) +
                  " Coins have been added to your wallet.");
}

void UIManager::ShowPopupNoMoreCoins() {
  engine::Popup* popup = app().views().GetPopup("PopupNoMoreCoins");
  if (!popup) return;
  popup->SetTexts({"Buy Coins", "Insufficient coins for the selected bet."});
  popup->SetButtonTexts({"Buy Coins", "Not Now"});
  // The popup may outlive this manager; the reference lets the button skip the store in that case.
  engine::Ref<UIManager> self(this);
  popup->SetButtonCallback(0, [self] {
    AudioManager::Instance().OnPopupClosed();
    if (self) self->ShowCoinStore();
  });
  popup->SetButtonCallback(1, [] { AudioManager::Instance().OnPopupClosed(); });
  popup->Show();
}

void UIManager::ShowCoinStore() {
  if (engine::Popup* popup = app().views().GetPopup("CoinStore")) popup->Show();
}

void UIManager::ShowPopupDailyRewards() {
  if (engine::Popup* popup = app().views().GetPopup("DailyRewards")) popup->Show();
}

void UIManager::ShowPopupFreeVideoAdsCompleted(int coins) {
  ShowMessage("PopupBtn1", "Free Coins",
              "You have received " + std::to_string(coins) + " coins and added to your wallet.");
}

void UIManager::ShowPopupFreeVideoAdsNotAvailable() {
  ShowMessage("PopupBtn1", "No Free Coins", "Free coins not available. Try again later.");
}

void UIManager::ShowPopupFreeVideoAdsNotCompleted() {
  ShowMessage("PopupBtn1", "No Free Coins", "Watch video ads till end to get the reward.");
}

void UIManager::ShowPopupNoRoomToJoin() {
  ShowMessage("PopupBtn1", "Room not found",
              "No room available with the code. Check code and try again.");
}

void UIManager::ShowPopupGameDisconnected() {
  ShowMessage("PopupBtn1", "Disconnected", "You lost last game as you were disconnected.");
}

engine::Popup* UIManager::ShowPopupGameReconnectAndRejoin() {
  return ShowMessage("PopupBtn1", "Rejoining Room", "Rejoining your room.");
}

void UIManager::UpdateCoinsAmount(float delay, engine::Label* lblCoin, float previousCoinsAmount,
                                  float currentCoinsAmount) {
  if (!lblCoin) return;
  StartRoutine(CountCoins(delay, engine::Ref<engine::Label>(lblCoin), previousCoinsAmount,
                          currentCoinsAmount));
}

// The label is taken as a reference object by value, so the routine keeps its own copy across
// waits and can tell when the label has gone.
engine::Routine UIManager::CountCoins(float delay, engine::Ref<engine::Label> label, float previous,
                                      float current) {
  co_await engine::WaitSeconds{delay};
  double elapsed = 0;
  while (elapsed < kCountSeconds) {
    if (!label) co_return;
    // From 100 to 200, 0.15 s into the count gives t = 0.5 and the text "150". The first pass has
    // t = 0 and writes the previous amount.
    const float t = std::clamp(static_cast<float>(elapsed / kCountSeconds), 0.0f, 1.0f);
    label->text = PlainNumber(engine::Lerp(previous, current, t));
    elapsed += app().clock().deltaTime();
    co_await engine::NextFrame{};
  }
  // The loop ends without having written t = 1, so the exact final amount is set here.
  if (label) label->text = PlainNumber(current);
}

void UIManager::ShowFXCoin(engine::Label* lblCoin, float previousCoinsAmount,
                           float currentCoinsAmount, bool onlyText) {
  if (onlyText) {
    UpdateCoinsAmount(0.01f, lblCoin, previousCoinsAmount, currentCoinsAmount);
    return;
  }
  // With no coins to fly, the label is not counted either and keeps its text.
  if (fxCoinCount <= 0) return;
  for (int i = 0; i < fxCoinCount; ++i) FlyCoin(i, lblCoin);
  // Every coin would start the same count at the same moment; one does.
  if (lblCoin) UpdateCoinsAmount(kCountDelay, lblCoin, previousCoinsAmount, currentCoinsAmount);
}

void UIManager::FlyCoin(int index, engine::Label* lblCoin) {
  auto& tweens = app().tweens();
  auto& random = app().random();
  engine::SceneObject& coin = prfFXCoin.Instantiate(sceneObject());
  coin.position = {random.RangeFloat(fxCoinRangeMin, fxCoinRangeMax),
                   random.RangeFloat(fxCoinRangeMin, fxCoinRangeMax)};
  // The coin turns opaque while its size is still zero, so the player first sees it when it pops
  // out.
  coin.color = engine::Color{1, 1, 1, 0};
  tweens.Fade(coin, 1, kAppear);
  // Read before the size is set to zero, since the pop-out needs it as its goal.
  const engine::Vec2 full_size = coin.size;
  coin.size = {0, 0};
  // Move works on the coin's own position, so the label's world position is converted first.
  const engine::Vec2 target =
      lblCoin ? coin.LocalPositionFor(lblCoin->sceneObject().WorldPosition()) : kNoLabelTarget;

  engine::Sequence& timeline = tweens.CreateSequence();
  timeline.AppendInterval(kAppear);
  timeline.AppendInterval(index * kRipple);
  timeline.Append(tweens.Size(coin, full_size, kAppear).SetEase(engine::Ease::InOutBack));
  timeline.AppendInterval(kHold);
  timeline.Append(tweens.Move(coin, target, kFlight).SetEase(engine::Ease::OutSine));

  // Runs beside the timeline with its own delay, so coins shrink and fade at the same time
  // whatever their index.
  tweens.Scale(coin, {0.5f, 0.5f, 1}, kFade).SetDelay(kFadeStart);
  engine::Ref<engine::SceneObject> ref(&coin);
  engine::Ref<UIManager> self(this);
  tweens.Fade(coin, 0, kFade).SetDelay(kFadeStart).OnComplete([self, ref] {
    if (!self) return;
    // The delayed removal is scheduled on the manager, hence the check above; the coin has its own
    // check because it may be gone by then.
    self->Invoke("DestroyFXCoin", kDestroyAfterFade, [ref] {
      if (ref) ref->Destroy();
    });
  });
}

}  // namespace zelmora
