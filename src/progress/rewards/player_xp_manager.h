#pragma once
// Experience and levels. XP is earned by playing and kept on the device
// ("mKey_playerXP", it only grows); the level lives in the player's backend
// data. Reaching the level's threshold in table "XP" raises the level by one
// (at most one per gain) and leaves a coin reward pending ("key_rewardStatus"
// = 1) until it is claimed from the "RewardXPLevelUp" popup, optionally
// doubled by a rewarded video. The flag survives restarts; two level-ups
// before a claim still grant one reward.

#include <string>

#include "core/config/game_config.h"
#include "core/persistent_singleton.h"
#include "engine/ref.h"
#include "engine/views.h"
#include "progress/experience_award.h"
#include "progress/rewards/xp_manager.h"

namespace zelmora {

class GameManager;

class PlayerXPManager : public PersistentSingleton<PlayerXPManager>, public IExperienceAward {
 public:
  engine::Ref<XpManager> xpData;
  // What the server pays for a level (GameConfig), for the popup.
  int rewardCoinsPerLevelUp = GameConfig::rewardForLevelUp;
  GameManager* gameManager = nullptr;  // taken when the component starts
  std::string key_rewardStatus = "key_rewardStatus";
  int XPGamePlayed = 1;
  int XPGameWin = 2;
  int XPGameRunnerUp = 1;

  void Start() override;

  // An online or computer match started.
  void AddOnGamePlayed() override { AddPlayerXP(XPGamePlayed); }
  // The finish window: first place, or any other place.
  void AddOnGameWin() override { AddPlayerXP(XPGameWin); }
  void AddOnGameRunnerUp() override { AddPlayerXP(XPGameRunnerUp); }
  // The finish window's award: a win when the first finisher's id is the
  // local player's room nickname, otherwise a runner-up.
  void AddOnGameFinished(const std::string& firstFinisherId, const std::string& myNickname);

  // Adds XP (stored at once); when the total reaches the current level's
  // threshold logs "Level UP <level+1>", raises the level by one (which
  // pushes it and sends "OnPlayerXPLevelChanged") and sets the reward flag.
  void AddPlayerXP(int amount);
  int playerXP() const;

  // Progress within the current level, (XP - previous) / (next - previous),
  // not clamped. A level whose threshold does not lie above the previous one
  // (repeated or missing table values) reads as full, 1.
  float GetImageFillAmount() const;

  // The pending-reward flag: true only when the stored value is 1.
  bool GetRewardAvailable() const;
  void SetRewardAvailable();
  void SetRewardClaimed();

  // Shows the "RewardXPLevelUp" popup: "+<reward> Coins", button 1 claims,
  // button 2 (visible only while a rewarded video is ready) doubles. An open
  // reward popup is not opened a second time. A claim made when no reward is
  // pending any more (claimed elsewhere) only closes the popup.
  void ShowUIPopupReward();
  // The double-reward video's end: the server pays twice the reward for a
  // watched video (its completion token), else the single reward, and a
  // "PopupBtn1" popup says what it paid. Nothing is asked when the reward
  // was claimed otherwise meanwhile.
  void OnDoubleRewardCompleted(bool watched);

 protected:
  // Becomes the device's experience award, which the matches and the finish
  // window call; the slot is cleared again with the component.
  void AwakeSingleton() override;
  void OnDestroy() override;

 private:
  float Threshold(int level) const;
  void Claim();

  engine::Ref<engine::Popup> reward_popup_;
};

}  // namespace zelmora
