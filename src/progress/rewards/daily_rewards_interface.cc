/*
 * Shows the reward calendar and carries a claim from button to payout. Awake takes the calendar,
 * Start fills the cells and wires the buttons, and Update then ticks the clock and watches the
 * wait. UpdateUI derives the cell states, the visible buttons and readyToClaim from the calendar,
 * so code that changes the calendar calls it afterwards. A claim goes through Claim to the server,
 * is recorded on the calendar, and reaches OnClaimPrize through the claim listener, which is
 * registered only while the view shows.
 */
#include "progress/rewards/daily_rewards_interface.h"

#include <cstdio>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "progress/rewards/daily_reward_calendar.h"
#include "screens/fx_coin.h"
#include "screens/server_reward.h"

namespace zelmora {

namespace {

constexpr uint32_t kClaimable = 0x176B2A;
constexpr uint32_t kWaiting = 0x574A80;
constexpr uint32_t kClaimed = 0x5A4B3C;

// Hours are not wrapped into days: 90061 seconds gives "25:01:01".
std::string Clock(std::chrono::seconds left) {
  const long long total = left.count();
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                total % 60);
  return text;
}

void Show(engine::Ref<engine::Button>& button, bool shown) {
  if (button) button->sceneObject().SetActive(shown);
}

}  // namespace

// UpdateUI matches cells by the day stored here, so a cell has to be filled before its state means
// anything.
void DailyRewardCell::Fill(int cellDay, const platform::DailyReward& cellReward) {
  day = cellDay;
  reward = cellReward;
  if (lblDay) lblDay->text = "Day " + std::to_string(day);
  if (lblReward) lblReward->text = std::to_string(reward.reward);
}

void DailyRewardCell::SetState(State cellState) {
  state_ = cellState;
  const uint32_t rgb = state_ == State::ClaimableNow ? kClaimable
                       : state_ == State::Claimed    ? kClaimed
                                                     : kWaiting;
  if (face) face->color = engine::Color::FromRgb(rgb);
  if (claimedMark) claimedMark->SetActive(state_ == State::Claimed);
}

DailyRewardsInterface* DailyRewardsInterface::Find() {
  return engine::AppContext::Current().scene().GetComponentInChildren<DailyRewardsInterface>();
}

void DailyRewardsInterface::Awake() {
  RequestUpdates();
  timing_ = &DailyRewardCalendar::Instance();
}

void DailyRewardsInterface::Start() {
  for (size_t i = 0; i < dailyRewardCells.size(); ++i) {
    // An empty slot still uses up its number: with the second slot empty, the third cell is day 3.
    if (!dailyRewardCells[i]) continue;
    const int day = static_cast<int>(i) + 1;
    const platform::DailyReward* reward = timing_->GetReward(day);
    // A day the calendar does not know gets a default reward, so the cell is still numbered and
    // can take a state.
    dailyRewardCells[i]->Fill(day, reward ? *reward : platform::DailyReward{});
  }
  if (panelDebug) panelDebug->SetActive(isDebug);
  Show(buttonClose, false);
  engine::Ref<DailyRewardsInterface> self(this);
  const auto connect = [self](engine::Ref<engine::Button>& button, auto action) {
    if (!button) return;
    // The listener holds a Ref and tests it before calling in, so a press that comes after the
    // controller is gone does nothing.
    button->onClick.AddListener([self, action] {
      if (self) action(*self);
    });
  };
  connect(buttonClaim, [](DailyRewardsInterface& d) { d.BtnClaimPressed(); });
  connect(buttonDoubleReward, [](DailyRewardsInterface& d) { d.BtnDoubleRewardPressed(); });
  connect(buttonCloseReward, [](DailyRewardsInterface& d) { d.BtnCloseRewardPressed(); });
  connect(buttonClose, [](DailyRewardsInterface& d) { d.BtnClosePressed(); });
  connect(buttonCloseWindow, [](DailyRewardsInterface& d) { d.BtnClosePressed(); });
  // The debug buttons refresh at once because CheckTimeDifference returns early while readyToClaim
  // is set and would not show the shifted time.
  connect(buttonAdvanceDay, [](DailyRewardsInterface& d) {
    d.timing_->AddDebugTime(std::chrono::hours(24));
    d.UpdateUI();
  });
  connect(buttonAdvanceHour, [](DailyRewardsInterface& d) {
    d.timing_->AddDebugTime(std::chrono::hours(1));
    d.UpdateUI();
  });
  connect(buttonReset, [](DailyRewardsInterface& d) {
    d.timing_->Reset();
    d.UpdateUI();
  });
  connect(buttonReloadScene, [](DailyRewardsInterface& d) { d.app().LoadScene(); });
  UpdateUI();
}

void DailyRewardsInterface::Update() {
  // The clock moves first, so the check below reads this frame's time.
  timing_->TickTime();
  CheckTimeDifference();
}

void DailyRewardsInterface::OnDestroy() {
  Listen(false);
}

void DailyRewardsInterface::CheckTimeDifference() {
  // Once a reward is ready the countdown rests; without this test UpdateUI would run every frame
  // and the claim text could be overwritten.
  if (readyToClaim || timing_->Rewards().empty()) return;
  const std::chrono::seconds left = timing_->TimeUntilNextReward();
  if (left.count() <= 0) {
    // UpdateUI sets the flag again from the calendar. If the calendar still offers nothing, it
    // falls back to false and the next frame checks again.
    readyToClaim = true;
    UpdateUI();
  } else if (textTimeDue) {
    textTimeDue->text = "Come back in " + Clock(left) + " for your next reward";
  }
}

void DailyRewardsInterface::OnViewEnable() {
  Listen(true);
  UpdateUI();
}

void DailyRewardsInterface::OnViewDisable() {
  Listen(false);
}

// Old listeners are removed before new ones are added, so calling this twice with true leaves one
// of each. An id of 0 means not registered. Before Awake there is no calendar and the call does
// nothing.
void DailyRewardsInterface::Listen(bool on) {
  if (!timing_) return;
  if (claim_id_) timing_->RemoveClaimListener(claim_id_);
  if (init_id_) timing_->RemoveInitializeListener(init_id_);
  claim_id_ = init_id_ = 0;
  if (!on) return;
  engine::Ref<DailyRewardsInterface> self(this);
  claim_id_ = timing_->AddClaimListener([self](int day) {
    if (self) self->OnClaimPrize(day);
  });
  init_id_ = timing_->AddInitializeListener([self](bool error, const std::string& message) {
    if (self) self->OnInitialize(error, message);
  });
}

void DailyRewardsInterface::UpdateUI() {
  timing_->RefreshRewardsState();
  const int available = timing_->AvailableReward();
  const int last = timing_->LastReward();
  bool claimable = false;
  for (auto& cell : dailyRewardCells) {
    if (!cell) continue;
    // The available day is tested first and so wins over the comparison with the last claimed day.
    // With available 3 and last 2, days 1 and 2 are claimed, 3 is claimable and 4 onwards wait.
    // With available 0 and last 3, days 1 to 3 are claimed and the rest wait.
    if (cell->day == available) {
      cell->SetState(DailyRewardCell::State::ClaimableNow);
      claimable = true;
    } else if (cell->day > last) {
      cell->SetState(DailyRewardCell::State::NotYetClaimable);
    } else {
      cell->SetState(DailyRewardCell::State::Claimed);
    }
  }
  // The calendar decides even where the view has fewer cells than days.
  claimable = claimable || available > 0;
  Show(buttonClaim, claimable);
  Show(buttonDoubleReward, claimable);
  // Either the two claim buttons show or Close does, never both. When nothing is claimable the
  // status text is left alone here, and CheckTimeDifference writes the countdown on the next
  // frame.
  Show(buttonClose, !claimable);
  if (claimable) {
    if (buttonDoubleReward)
      buttonDoubleReward->interactable = AdsManager::Instance().isRewaredVideoReady();
    if (textTimeDue) textTimeDue->text = "You can claim your reward!";
  }
  readyToClaim = claimable;
}

void DailyRewardsInterface::BtnClaimPressed() {
  AudioManager::Instance().OnCoinAdded();
  Claim(false);
}

void DailyRewardsInterface::BtnDoubleRewardPressed() {
  engine::Ref<DailyRewardsInterface> self(this);
  AdsManager::Instance().ShowRewaredVideo([self](bool watched) {
    if (!self) return;
    AudioManager::Instance().OnCoinAdded();
    // A video not watched claims the single reward.
    self->Claim(watched);
  });
}

void DailyRewardsInterface::Claim(bool withVideo) {
  // One request at a time: the flag stays up until one of the two handlers below clears it, so
  // both have to do so.
  if (claiming_) return;
  claiming_ = true;
  // UpdateUI derives this anew from the calendar, at the latest when the answer comes.
  readyToClaim = false;
  engine::Ref<DailyRewardsInterface> self(this);
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::DailyReward;
  auto paid = [self](const platform::RewardResult& result) {
    if (!self) return;
    self->claiming_ = false;
    // Set before the claim is recorded because OnClaimPrize reads the paid coins from it, and
    // cleared afterwards so that a later claim notice is not shown with this answer.
    self->paid_ = result;
    self->timing_->RecordServerClaim(result.day);
    self->paid_.reset();
    self->UpdateUI();
  };
  // The calendar is not touched by a refusal, so UpdateUI can offer the same day again.
  auto refused = [self](const platform::BackendError&) {
    if (!self) return;
    self->claiming_ = false;
    self->UpdateUI();
  };
  if (withVideo)
    ClaimServerRewardWithVideo(request, paid, refused);
  else
    ClaimServerReward(request, paid, refused);
}

void DailyRewardsInterface::BtnCloseRewardPressed() {
  AudioManager::Instance().OnButtonClick();
  // The panel is put away along with the view; left active, it would still be there when the view
  // next opens.
  if (panelReward) panelReward->SetActive(false);
  if (canvas) canvas->Hide();
}

void DailyRewardsInterface::BtnClosePressed() {
  AudioManager::Instance().OnButtonClick();
  if (canvas) canvas->Hide();
}

void DailyRewardsInterface::OnClaimPrize(int day) {
  const platform::DailyReward* reward = timing_->GetReward(day);
  if (!reward) {
    engine::LogError("No daily reward for day " + std::to_string(day));
    return;
  }
  if (panelReward) panelReward->SetActive(true);
  if (imageReward) {
    auto it = rewardPictures.find(reward->sprite);
    imageReward->picture = it != rewardPictures.end() ? it->second : DrawCoinPicture(128);
  }
  // The coins the server paid for the claim (none: a claim made here only).
  const int amount = paid_ ? static_cast<int>(paid_->coins) : reward->reward;
  if (textReward) {
    // A reward without a count is named by its unit alone. An amount of 50 with unit "coins" reads
    // "You got 50 coins!", while 0 leaves out the number.
    textReward->text = amount < 1 ? "You got " + reward->unit + "!"
                                  : "You got " + std::to_string(amount) + " " + reward->unit + "!";
  }
  if (paid_) LandServerBalance(*paid_);
}

void DailyRewardsInterface::OnInitialize(bool error, const std::string& message) {
  if (error) {
    engine::LogError("Daily rewards: " + message);
  } else {
    UpdateUI();
    // A view that opened by itself has no reason to stay when there is nothing to claim, unless
    // the calendar asks to keep it open.
    if (!timing_->KeepOpen() && timing_->AvailableReward() == 0 && canvas) canvas->Hide();
  }
  CheckTimeDifference();
}

}  // namespace zelmora
