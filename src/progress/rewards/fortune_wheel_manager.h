#pragma once
// The fortune wheel: a free spin once per waiting period (counted in UTC
// across restarts from "LastFreeTurnTimeTicks"), paid spins at any time for
// TurnCost coins, a 6 s ease-in-out spin onto a sector drawn by weight, the
// prize added to the balance and optionally doubled by a rewarded video, and
// the countdown to the next free spin, also shown in the main menu.
//
// The manager sits on an always-active parent of the wheel view (`view`),
// so the countdown, the buttons and the back key are handled every frame
// even while the view is hidden.

#include <optional>
#include <string>
#include <vector>

#include "core/ticks.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/backend.h"
#include "progress/rewards/fortune_wheel_sector.h"

namespace zelmora {

class FortuneWheelManager : public engine::Component {
 public:
  std::vector<FortuneWheelSector> Sectors;
  int TurnCost = 300;
  int TimerMaxHours = 0, TimerMaxMinutes = 0, TimerMaxSeconds = 10;
  bool IsPaidTurnEnabled = true;
  bool IsFreeTurnEnabled = true;

  engine::Ref<engine::View> view;
  engine::Ref<engine::SceneObject> Circle;
  engine::Ref<engine::Button> FreeTurnButton, PaidTurnButton;
  engine::Ref<engine::SceneObject> buttonDoubleReward;
  engine::Ref<engine::SceneObject> viewRewardCoins;
  engine::Ref<engine::Label> DeltaCoinsText, CurrentCoinsText, lblCoin;
  engine::Ref<engine::SceneObject> viewMoreCoins;
  engine::Ref<engine::SceneObject> NextTurnTimerWrapper;
  engine::Ref<engine::Label> NextFreeTurnTimerText;
  // The main menu's countdown object; its text is taken into timeToFreeText.
  engine::Ref<engine::SceneObject> TimeToFreeTurnIndicator;
  engine::Ref<engine::Label> timeToFreeText;

  // The first wheel manager of the current device's scene, or null.
  static FortuneWheelManager* Find();

  void Awake() override;
  void Update() override;
  void OnDestroy() override { OnViewDisable(); }

  // The view starts to show: sound, balance, sector texts, free-spin clock
  // (a month-old last spin stored when none is), prize view hidden.
  void OnViewEnable();
  void OnViewDisable();

  // Both spin buttons: click sound, then a free spin if one is available,
  // else a paid one if enabled and affordable, else nothing. Ignored while
  // the wheel turns.
  void TurnWheelButtonClick();
  // Asks the server for the spin (it draws the sector, takes a paid spin's
  // cost and moves the free-spin clock) and turns the wheel onto its answer;
  // a refusal is shown and nothing turns. A wheel without sectors does not
  // turn (logged); a spin already asked for or turning is not asked again.
  void TurnWheel(bool free);
  void TurnWheelForFree() { TurnWheel(true); }
  void TurnWheelForCoins() { TurnWheel(false); }

  // Shows a sector's prize once the wheel stops: "+N", prize view, win
  // sound, and the balance the server answered for the spin.
  void RewardCoins(int amount);
  void BtnDoubleRewardPressed();
  // Watched: the server pays the prize again for the video; either way (or
  // once paid) a "PopupBtn1" popup tells the total.
  void OnDoubleRewardCompleted(bool watched);

  // The full period from the last free spin (a month ago when none).
  void SetNextFreeTime();
  // Writes the countdown, or "Ready!" and makes the free spin available.
  void UpdateFreeTurnTimer();
  // The main menu's set-up of its countdown (TimeToFreeTurnIndicator).
  void SetupTimerMainMenu();

  void ShowTurnButtons();
  void EnableButton(engine::Button& button);
  void DisableButton(engine::Button& button);

  void BtnClosePressed();
  void ResetTimer();
  void OnCoinValueChanged();

  // State the screens and tests read.
  bool isStarted() const { return _isStarted; }
  // A spin asked of the server, not answered yet.
  bool isClaiming() const { return claiming_; }
  bool isFreeTurnAvailable() const { return _isFreeTurnAvailable; }
  float startAngle() const { return _startAngle; }
  float finalAngle() const { return _finalAngle; }
  int finalSector() const { return _finalSector; }
  int currentCoinsAmount() const { return _currentCoinsAmount; }
  TickTime nextFreeTurnTime() const { return _nextFreeTurnTime; }
  // The last countdown text written ("03:59:59" or "Ready!").
  const std::string& freeTurnTimerText() const { return timer_text_; }

 private:
  // Turns the wheel onto the sector the server drew.
  void StartSpin(bool free, const platform::RewardResult& result);
  void ShowPrizePopup(bool doubled);
  void RotationStep();
  void StoreMonthOldSpinIfAbsent();
  TickTime LastFreeSpin() const;
  void WriteTimer(const std::string& text);

  bool _isStarted = false;
  float _startAngle = 0, _finalAngle = 0;
  float _currentLerpRotationTime = 0;
  int _currentCoinsAmount = 1000, _previousCoinsAmount = 1000;
  TickTime _nextFreeTurnTime{};
  bool _isFreeTurnAvailable = false;
  int _finalSector = 0;
  int lastRewardAmount = 0;
  std::string timer_text_;
  int coin_listener_ = 0;
  bool claiming_ = false;
  // The server's answer for the spin that turns, landed when it stops.
  std::optional<platform::RewardResult> spin_result_;
};

}  // namespace zelmora
