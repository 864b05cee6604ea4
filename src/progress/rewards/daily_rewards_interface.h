#pragma once
// The daily-rewards view's controller: shows the calendar, claims the day's
// coins (optionally doubled by a rewarded video) through the daily-reward
// timing component, and tells the main menu whether a reward is ready
// (`readyToClaim`). Like the wheel it sits on an always-active parent of its
// view (`canvas`), so the ready check runs while the view is hidden.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/backend.h"
#include "platform/daily_reward_timing.h"

namespace zelmora {

// One day of the calendar.
class DailyRewardCell : public engine::Component {
 public:
  enum class State { ClaimableNow, NotYetClaimable, Claimed };

  engine::Ref<engine::Label> lblDay, lblReward;
  engine::Ref<engine::SceneObject> face, claimedMark;
  int day = 0;
  platform::DailyReward reward;

  // Writes the day and reward.
  void Fill(int cellDay, const platform::DailyReward& cellReward);
  void SetState(State cellState);
  State state() const { return state_; }

 private:
  State state_ = State::NotYetClaimable;
};

class DailyRewardsInterface : public engine::Component {
 public:
  engine::Ref<engine::View> canvas;
  std::vector<engine::Ref<DailyRewardCell>> dailyRewardCells;
  engine::Ref<engine::SceneObject> panelReward;
  engine::Ref<engine::Label> textReward;
  engine::Ref<engine::Image> imageReward;
  engine::Ref<engine::Button> buttonCloseReward;
  engine::Ref<engine::Button> buttonClaim, buttonDoubleReward, buttonClose, buttonCloseWindow;
  engine::Ref<engine::Label> textTimeDue;
  bool isDebug = false;
  engine::Ref<engine::SceneObject> panelDebug;
  engine::Ref<engine::Button> buttonAdvanceDay, buttonAdvanceHour, buttonReset, buttonReloadScene;
  // Pictures of the rewards by sprite name; a drawn coin for the others.
  std::map<std::string, engine::Picture> rewardPictures;

  bool readyToClaim = false;

  // The first daily-rewards controller of the current device's scene, or null.
  static DailyRewardsInterface* Find();

  // Takes the device's timing component (DailyRewardCalendar).
  void Awake() override;
  // Fills the cells, shows the debug panel only when isDebug, connects the
  // buttons, then UpdateUI.
  void Start() override;
  // Advances the timing clock; unless readyToClaim, becomes ready when the
  // wait is over or writes "Come back in HH:MM:SS for your next reward".
  void Update() override;
  void OnDestroy() override;

  // The view starts showing: listens to claims and initialisation, UpdateUI.
  void OnViewEnable();
  // The view has hidden: stops listening.
  void OnViewDisable();

  // Cell states and buttons from the timing component; sets readyToClaim.
  void UpdateUI();
  // Shows the day's reward as the server paid it and lands its balance.
  void OnClaimPrize(int day);
  void OnInitialize(bool error, const std::string& message);
  void CheckTimeDifference();

  // The button actions.
  // Claim asks the server for the day; the double asks after a video, with
  // its completion token (not watched: the single reward).
  void BtnClaimPressed();
  void BtnDoubleRewardPressed();
  void BtnCloseRewardPressed();
  void BtnClosePressed();

  platform::IDailyRewardTiming* timing() const { return timing_; }

 private:
  void Listen(bool on);
  // Asks the server for today's reward (doubled by a watched video); its
  // answer is recorded on the calendar, a refusal shown.
  void Claim(bool withVideo);

  platform::IDailyRewardTiming* timing_ = nullptr;
  platform::IDailyRewardTiming::ListenerId claim_id_ = 0, init_id_ = 0;
  bool claiming_ = false;
  // The server's answer while its claim is being recorded.
  std::optional<platform::RewardResult> paid_;
};

}  // namespace zelmora
