/*
 * Adds up experience in the device's preferences, compares it with the level table and keeps a
 * pending-reward flag that leads to a server claim. A gain goes through AddPlayerXP, which may
 * raise the level and set the flag; the popup then offers the single or the video reward. Both
 * claim paths test and clear that same flag before asking the server, so whichever runs first
 * takes the reward and the other stops.
 */
#include "progress/rewards/player_xp_manager.h"

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/log.h"
#include "screens/popup_style.h"
#include "screens/server_reward.h"

namespace zelmora {

namespace {
constexpr const char* kTableName = "XP";

std::string Number(float value) {
  // std::to_string writes six decimals, so 150 arrives as "150.000000". The erase stops at the
  // point, which keeps the zeros of the whole part, and the point goes next: "150". 2.5 stays
  // "2.5".
  std::string text = std::to_string(value);
  // Trailing zeros say nothing in a log line.
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}
}  // namespace

// The shared pointer is built on an empty owner, so it never deletes the manager and does not keep
// it alive either; OnDestroy must clear the slot.
void PlayerXPManager::AwakeSingleton() {
  // The slot does not own the manager: the scene does.
  app().Set<IExperienceAward>(std::shared_ptr<IExperienceAward>(
      std::shared_ptr<void>(), static_cast<IExperienceAward*>(this)));
}

void PlayerXPManager::OnDestroy() {
  // Clears the slot only if it still points here, so an award registered later by another object
  // is left in place.
  if (app().Get<IExperienceAward>() == static_cast<IExperienceAward*>(this))
    app().Reset<IExperienceAward>();
}

void PlayerXPManager::Start() {
  gameManager = &GameManager::Instance();
}

void PlayerXPManager::AddOnGameFinished(const std::string& firstFinisherId,
                                        const std::string& myNickname) {
  if (firstFinisherId == myNickname) {
    AddOnGameWin();
  } else {
    AddOnGameRunnerUp();
  }
}

int PlayerXPManager::playerXP() const {
  return app().prefs().GetInt(MyPlayerData::PlayerXPPrefKey, 0);
}

float PlayerXPManager::Threshold(int level) const {
  if (!xpData) {
    engine::LogError("GraphName is invalid!");
    return -1;
  }
  return xpData->GetXPValue(kTableName, level);
}

// The threshold is looked up for the level held before the gain, and reaching it exactly is
// enough: with a threshold of 10, going from 9 to 10 levels up. A gain that passes two thresholds
// raises one level now, and the next gain raises the other.
void PlayerXPManager::AddPlayerXP(int amount) {
  const int xp = playerXP() + amount;
  app().prefs().SetInt(MyPlayerData::PlayerXPPrefKey, xp);
  MyPlayerData& record = *GameManager::Instance().myPlayerData;
  const int level = record.GetPlayerXPLevel();
  if (Threshold(level) <= static_cast<float>(xp)) {
    engine::LogInfo("Level UP " + std::to_string(level + 1));
    record.SetPlayerXPLevel(level + 1);
    SetRewardAvailable();
  }
}

float PlayerXPManager::GetImageFillAmount() const {
  const int level = GameManager::Instance().myPlayerData->GetPlayerXPLevel();
  const float next = Threshold(level);
  // Level 1 has no level before it, so its progress counts from 0.
  const float previous = level >= 2 ? Threshold(level - 1) : 0;
  const float xp = static_cast<float>(playerXP());
  engine::LogInfo("Level UP - O_nextLevelValue | " + Number(next));
  engine::LogInfo("Level UP - _previousLevelValue | " + Number(previous));
  engine::LogInfo("Level UP - _nextLevelValue | " + Number(next));
  engine::LogInfo("Level UP - _clampCurrentXP | " + Number(xp));
  // Also keeps the division below from dividing by zero. With thresholds of 100 and 250, 175 XP at
  // level 2 gives (175 - 100) / (250 - 100) = 0.5.
  if (next <= previous) return 1;
  return (xp - previous) / (next - previous);
}

bool PlayerXPManager::GetRewardAvailable() const {
  return app().prefs().GetInt(key_rewardStatus, 0) == 1;
}

void PlayerXPManager::SetRewardAvailable() {
  app().prefs().SetInt(key_rewardStatus, 1);
}

void PlayerXPManager::SetRewardClaimed() {
  app().prefs().SetInt(key_rewardStatus, 0);
}

void PlayerXPManager::ShowUIPopupReward() {
  // A popup that is already closing does not count as open, so a new one may be shown while it
  // goes away.
  if (reward_popup_ && !reward_popup_->closing()) return;
  AudioManager::Instance().OnCoinBonusReward();
  engine::LogInfo("UIPopup: Level UP Reward");
  engine::Popup* popup = app().views().GetPopup("RewardXPLevelUp");
  // The flag is untouched here, so the reward stays pending and can be offered again.
  if (!popup) return;
  popup->SetTexts({"+" + std::to_string(rewardCoinsPerLevelUp) + " Coins"});
  engine::Ref<PlayerXPManager> self(this);
  popup->SetButtonCallback(0, [self] {
    if (self) self->Claim();
  });
  popup->SetButtonCallback(1, [self] {
    if (!self) return;
    // The manager may disappear while the video plays, so the reference is tested again when it
    // ends.
    AdsManager::Instance().ShowRewaredVideo([self](bool watched) {
      if (self) self->OnDoubleRewardCompleted(watched);
    });
  });
  OfferRewardVideo(*popup, AdsManager::Instance().isRewaredVideoReady());
  reward_popup_ = popup;
  popup->Show();
}

void PlayerXPManager::Claim() {
  AudioManager::Instance().OnButtonClick();
  if (!GetRewardAvailable()) return;
  // Cleared before the request goes out, so a second press while the server is still answering
  // asks for nothing.
  SetRewardClaimed();
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::LevelReward;
  ClaimServerReward(request,
                    [](const platform::RewardResult& result) { LandServerBalance(result); });
}

void PlayerXPManager::OnDoubleRewardCompleted(bool watched) {
  AudioManager::Instance().OnCoinBonusReward();
  // Claimed some other way while the video ran: one reward per level-up.
  if (!GetRewardAvailable()) return;
  SetRewardClaimed();
  engine::Ref<PlayerXPManager> self(this);
  auto paid = [self, watched](const platform::RewardResult& result) {
    // Done before the check on the manager, so the balance lands even when the manager is gone and
    // only the popup is dropped.
    LandServerBalance(result);
    if (!self) return;
    engine::Popup* popup = self->app().views().GetPopup("PopupBtn1");
    if (!popup) return;
    // The amount is the one the server reports, not rewardCoinsPerLevelUp.
    popup->SetTexts({watched ? "Double Reward" : "Reward",
                     "You Got +" + std::to_string(result.coins) + " coins."});
    popup->SetButtonCallback(0, [] { AudioManager::Instance().OnButtonClick(); });
    popup->Show();
  };
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::LevelReward;
  // Not watched: the single reward.
  if (watched)
    ClaimServerRewardWithVideo(request, paid);
  else
    ClaimServerReward(request, paid);
}

}  // namespace zelmora
