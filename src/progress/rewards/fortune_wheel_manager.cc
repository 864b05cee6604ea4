/*
 * Takes the wheel from a button press to the prize. TurnWheel asks the server, StartSpin aims the
 * wheel at the sector it answered, and RotationStep, driven by Update, turns it there and invokes
 * the sector's callback. Two flags follow each other to keep spins apart: claiming_ while the
 * answer is awaited, _isStarted while the wheel turns. The server's balance is held back in
 * spin_result_ until RewardCoins lands it. The free-spin wait is kept as the time of the last spin
 * in the preferences, from which the next one is derived.
 */
#include "progress/rewards/fortune_wheel_manager.h"

#include <chrono>
#include <cmath>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/message_bus.h"
#include "progress/rewards/utc_clock.h"
#include "progress/rewards/wheel_rules.h"
#include "screens/coin_label.h"
#include "screens/server_reward.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {
constexpr float kHidePrizeAfter = 3.9f;
constexpr const char* kReady = "Ready!";

// The record is used directly, so the game manager must hold one before the view shows or a paid
// turn is offered.
MyPlayerData& Record() {
  return *GameManager::Instance().myPlayerData;
}
}  // namespace

FortuneWheelManager* FortuneWheelManager::Find() {
  return engine::AppContext::Current().scene().GetComponentInChildren<FortuneWheelManager>();
}

void FortuneWheelManager::Awake() {
  RequestUpdates();
}

void FortuneWheelManager::Update() {
  if (app().input().GetBackKeyDown() && view && view->isShown()) view->Hide();
  ShowTurnButtons();
  // Once the free turn is available the timer is left alone, so "Ready!" stays until
  // SetNextFreeTime clears the flag. The buttons were set just above and follow on the next frame.
  if (IsFreeTurnEnabled && !_isFreeTurnAvailable) UpdateFreeTurnTimer();
  if (_isStarted) RotationStep();
}

void FortuneWheelManager::OnViewEnable() {
  AudioManager& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  OnCoinValueChanged();
  if (viewMoreCoins) viewMoreCoins->SetActive(false);
  // Both figures start from the same balance, so the next coin animation counts from what the
  // label shows.
  _currentCoinsAmount = _previousCoinsAmount = Record().GetCoins();
  if (CurrentCoinsText) CurrentCoinsText->text = std::to_string(_currentCoinsAmount);
  for (FortuneWheelSector& sector : Sectors)
    if (sector.ValueTextObject) sector.ValueTextObject->text = sector.RewardValue;
  if (IsFreeTurnEnabled) {
    SetNextFreeTime();
    StoreMonthOldSpinIfAbsent();
  } else if (NextTurnTimerWrapper) {
    NextTurnTimerWrapper->SetActive(false);
  }
  if (TimeToFreeTurnIndicator)
    timeToFreeText = TimeToFreeTurnIndicator->GetComponentInChildren<engine::Label>();
  if (viewRewardCoins) viewRewardCoins->SetActive(false);
  // A second show without a hide between them must not add another listener; OnViewDisable puts
  // the id back to 0 so the next show registers again.
  if (!coin_listener_) {
    engine::Ref<FortuneWheelManager> self(this);
    coin_listener_ = app().bus().AddListener("OnCoinValueChanged", [self](const std::any&) {
      if (self) self->OnCoinValueChanged();
    });
  }
}

void FortuneWheelManager::OnViewDisable() {
  if (coin_listener_) app().bus().RemoveListener("OnCoinValueChanged", coin_listener_);
  coin_listener_ = 0;
}

void FortuneWheelManager::TurnWheelButtonClick() {
  AudioManager::Instance().OnButtonClick();
  if (_isStarted) return;
  if (_isFreeTurnAvailable) {
    // A free turn is used before coins. With no free turn, 250 coins and a cost of 300, a press
    // only clicks.
    TurnWheelForFree();
  } else if (IsPaidTurnEnabled && Record().GetCoins() >= TurnCost) {
    TurnWheelForCoins();
  }
}

void FortuneWheelManager::TurnWheel(bool free) {
  const int n = static_cast<int>(Sectors.size());
  // Tested before claiming_ is raised, so this exit cannot leave the wheel locked.
  if (n == 0) {
    engine::LogError("The fortune wheel has no sectors");
    return;
  }
  if (_isStarted || claiming_) return;
  // The server draws the sector and moves the clock; the wheel turns onto
  // its answer.
  claiming_ = true;
  platform::ClaimRewardRequest request;
  request.kind = free ? platform::RewardKind::WheelFreeSpin : platform::RewardKind::WheelPaidSpin;
  if (!free) request.request_id = NewRewardRequestId();
  engine::Ref<FortuneWheelManager> self(this);
  ClaimServerReward(
      request,
      [self, free](const platform::RewardResult& result) {
        if (self) self->StartSpin(free, result);
      },
      [self](const platform::BackendError&) {
        // _isStarted was never set, so lowering this flag is enough to let the player press again.
        if (self) self->claiming_ = false;
      });
}

void FortuneWheelManager::StartSpin(bool free, const platform::RewardResult& result) {
  // Lowered first, so every way out of this method allows another request.
  claiming_ = false;
  const int n = static_cast<int>(Sectors.size());
  // Valid sectors run from 0 to n - 1; with 8 sectors an answer of 8 is turned away. No spin will
  // follow to land the balance, so it lands here at once.
  if (result.sector < 0 || result.sector >= n) {
    engine::LogError("The server drew a sector the wheel does not have: " +
                     std::to_string(result.sector));
    LandServerBalance(result);
    return;
  }
  AudioManager::Instance().OnSpinWheelRotation();
  _currentLerpRotationTime = 0;
  _finalSector = result.sector;
  // Kept until the wheel stops; landing it now would give the prize away while the wheel still
  // turns.
  spin_result_ = result;
  // Taken before the cost comes off: from 1000 coins and a cost of 300, this stays 1000 while the
  // current figure drops to 700. RewardCoins and ShowPrizePopup animate from this same figure.
  _previousCoinsAmount = _currentCoinsAmount;
  _isStarted = true;
  _finalAngle = static_cast<float>(SectorStopAngle(_finalSector, n) + kWheelExtraDegrees);

  if (free) {
    // The server's clock decides; the countdown runs from its answer.
    const TickTime now = UtcClock::Of(app()).Now();
    // Only the difference between two server times is used, so a device clock that is off does not
    // change the length of the wait.
    const TickTime next = now + std::chrono::milliseconds(result.next_ms - result.server_ms);
    using namespace std::chrono;
    const TickDuration period =
        hours(TimerMaxHours) + minutes(TimerMaxMinutes) + seconds(TimerMaxSeconds);
    // SetNextFreeTime adds the period back, so it is taken off here. With a period of 10 s and a
    // server wait of 25 s, now + 15 s is stored and the next turn comes out at now + 25 s.
    app().prefs().SetString(MyPlayerData::LastFreeTurnTimePrefKey, TicksText(next - period));
    SetNextFreeTime();
  } else {
    // Only the displayed figure drops here; the balance from the server lands in RewardCoins.
    _currentCoinsAmount -= TurnCost;
    if (DeltaCoinsText) DeltaCoinsText->text = "-" + std::to_string(TurnCost);
    UIManager::Instance().ShowFXCoin(CurrentCoinsText.get(), _previousCoinsAmount,
                                     _currentCoinsAmount, true);
  }
}

void FortuneWheelManager::RotationStep() {
  _currentLerpRotationTime += static_cast<float>(app().clock().deltaTime());
  // The time limit ends the spin even without a Circle or if the angle is never met exactly.
  const bool reached = Circle && Circle->rotation == _finalAngle;
  if (_currentLerpRotationTime > kWheelSpinSeconds || reached) {
    // Cleared before the callback runs, so the callback finds the wheel at rest.
    _isStarted = false;
    _currentLerpRotationTime = kWheelSpinSeconds;
    // Whole turns are dropped so that the next spin starts from the resting angle: 2205 degrees
    // becomes 45.
    _startAngle = std::fmod(_finalAngle, 360.0f);
    // The wheel rests where it stopped; the same angle in the first turn.
    if (Circle) Circle->rotation = _startAngle;
    // The index was checked when the spin began; this covers a sector list that has been shortened
    // since.
    if (_finalSector < static_cast<int>(Sectors.size()))
      Sectors[_finalSector].RewardCallback.Invoke();
    engine::Ref<engine::SceneObject> prize = viewRewardCoins;
    Invoke("HideCoinsDelta", kHidePrizeAfter, [prize] {
      if (prize) prize->SetActive(false);
    });
    return;
  }
  // The share of the spin that has passed, at most 1 because the branch above takes anything
  // later. SpinCurve shapes it before it moves the angle from start to final.
  const float a = _currentLerpRotationTime / kWheelSpinSeconds;
  if (Circle) Circle->rotation = std::lerp(_startAngle, _finalAngle, SpinCurve(a));
}

void FortuneWheelManager::RewardCoins(int amount) {
  // Remembered for the popup, which needs the single prize after a video.
  lastRewardAmount = amount;
  _currentCoinsAmount += amount;
  if (buttonDoubleReward)
    buttonDoubleReward->SetActive(AdsManager::Instance().isRewaredVideoReady());
  if (DeltaCoinsText) DeltaCoinsText->text = "+" + std::to_string(amount);
  if (viewRewardCoins) viewRewardCoins->SetActive(true);
  AudioManager::Instance().OnSpinWheelWin();
  // The spin has landed: the balance the server paid shows now.
  if (spin_result_) LandServerBalance(*spin_result_);
  // Cleared so that one answer lands once. If this is called without a spin, only the shown
  // figures change.
  spin_result_.reset();
  UIManager::Instance().ShowFXCoin(CurrentCoinsText.get(), _previousCoinsAmount,
                                   _currentCoinsAmount, true);
}

void FortuneWheelManager::BtnDoubleRewardPressed() {
  engine::Ref<FortuneWheelManager> self(this);
  AdsManager::Instance().ShowRewaredVideo([self](bool watched) {
    if (self) self->OnDoubleRewardCompleted(watched);
  });
}

void FortuneWheelManager::OnDoubleRewardCompleted(bool watched) {
  // Hidden whatever the outcome, so the same prize is not offered for doubling again.
  if (buttonDoubleReward) buttonDoubleReward->SetActive(false);
  if (!watched) return ShowPrizePopup(false);
  engine::Ref<FortuneWheelManager> self(this);
  platform::ClaimRewardRequest request;
  request.kind = platform::RewardKind::WheelDouble;
  // The popup waits for the payment, and this call passes no refusal handler of its own.
  ClaimServerRewardWithVideo(request, [self](const platform::RewardResult& result) {
    if (!self) return;
    self->_currentCoinsAmount += static_cast<int>(result.coins);
    LandServerBalance(result);
    self->ShowPrizePopup(true);
  });
}

void FortuneWheelManager::ShowPrizePopup(bool doubled) {
  AudioManager::Instance().OnCoinBonusReward();
  UIManager::Instance().ShowFXCoin(CurrentCoinsText.get(), _previousCoinsAmount,
                                   _currentCoinsAmount, true);
  engine::Popup* popup = app().views().GetPopup("PopupBtn1");
  if (!popup) return;
  // The popup counts the prize already paid as well: a prize of 500 reads 1000 when doubled,
  // though the video itself added only the coins in the server's answer.
  const int shown = doubled ? 2 * lastRewardAmount : lastRewardAmount;
  popup->SetTexts(
      {doubled ? "Double Reward" : "Reward", "You Got +" + std::to_string(shown) + " coins."});
  popup->SetButtonCallback(0, [] { AudioManager::Instance().OnButtonClick(); });
  popup->Show();
}

TickTime FortuneWheelManager::LastFreeSpin() const {
  const engine::Preferences& prefs = app().prefs();
  const char* key = MyPlayerData::LastFreeTurnTimePrefKey;
  if (prefs.HasKey(key)) {
    if (auto ticks = ParseTicks(prefs.GetString(key))) return FromTicks(*ticks);
    // Unreadable text is logged and treated as no stored spin. It stays in the preferences until a
    // free spin overwrites it, because StoreMonthOldSpinIfAbsent only looks for the key.
    engine::LogError(std::string("Stored ") + key + " is not a time: " + prefs.GetString(key));
  }
  return OneMonthBefore(UtcClock::Of(app()).Now());
}

// Fixes the fallback at one moment; otherwise every reading would count a month back from a later
// now.
void FortuneWheelManager::StoreMonthOldSpinIfAbsent() {
  const char* key = MyPlayerData::LastFreeTurnTimePrefKey;
  if (!app().prefs().HasKey(key))
    app().prefs().SetString(key, TicksText(OneMonthBefore(UtcClock::Of(app()).Now())));
}

void FortuneWheelManager::SetNextFreeTime() {
  using namespace std::chrono;
  _nextFreeTurnTime =
      LastFreeSpin() + hours(TimerMaxHours) + minutes(TimerMaxMinutes) + seconds(TimerMaxSeconds);
  // Cleared even if the wait is already over; the next Update runs the timer and sets it again in
  // that case.
  _isFreeTurnAvailable = false;
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
  const auto countdown = FreeTurnCountdown(_nextFreeTurnTime - UtcClock::Of(app()).Now());
  if (countdown) {
    WriteTimer(*countdown);
  } else {
    WriteTimer(kReady);
    _isFreeTurnAvailable = true;
  }
}

void FortuneWheelManager::WriteTimer(const std::string& text) {
  timer_text_ = text;
  if (NextFreeTurnTimerText) NextFreeTurnTimerText->text = text;
  if (timeToFreeText) timeToFreeText->text = text;
}

// _nextFreeTurnTime starts at its zero value, so the menu calls this to base its countdown on the
// stored spin before the wheel view is first opened.
void FortuneWheelManager::SetupTimerMainMenu() {
  if (TimeToFreeTurnIndicator)
    timeToFreeText = TimeToFreeTurnIndicator->GetComponentInChildren<engine::Label>();
  if (!IsFreeTurnEnabled) {
    if (NextTurnTimerWrapper) NextTurnTimerWrapper->SetActive(false);
    return;
  }
  SetNextFreeTime();
  StoreMonthOldSpinIfAbsent();
}

void FortuneWheelManager::ShowTurnButtons() {
  if (_isFreeTurnAvailable) {
    if (FreeTurnButton) {
      FreeTurnButton->sceneObject().SetActive(true);
      EnableButton(*FreeTurnButton);
    }
    return;
  }
  if (IsPaidTurnEnabled) {
    if (PaidTurnButton) PaidTurnButton->sceneObject().SetActive(true);
    if (FreeTurnButton) FreeTurnButton->sceneObject().SetActive(false);
    const bool enough = Record().GetCoins() >= TurnCost;
    // The hint is held back during a spin. With 250 coins and a cost of 300 it shows, while the
    // paid button stays enabled and TurnWheelButtonClick turns the press down.
    if (viewMoreCoins) viewMoreCoins->SetActive(!_isStarted && !enough);
    if (PaidTurnButton) {
      if (_isStarted) {
        DisableButton(*PaidTurnButton);
      } else {
        EnableButton(*PaidTurnButton);
      }
    }
    return;
  }
  // With paid turns off, the free button stays visible but greyed out during the wait.
  if (FreeTurnButton) {
    FreeTurnButton->sceneObject().SetActive(true);
    DisableButton(*FreeTurnButton);
  }
}

void FortuneWheelManager::EnableButton(engine::Button& button) {
  button.interactable = true;
  button.sceneObject().color = engine::Color{1, 1, 1, 1};
}

// The whole colour is written, not just the alpha, so a tint put on the button elsewhere is lost
// here and in EnableButton.
void FortuneWheelManager::DisableButton(engine::Button& button) {
  button.interactable = false;
  button.sceneObject().color = engine::Color{1, 1, 1, 0.5f};
}

void FortuneWheelManager::BtnClosePressed() {
  if (view) view->Hide();
}

// The running countdown keeps its _nextFreeTurnTime; the deletion takes effect when
// SetNextFreeTime next runs, as on the next show of the view.
void FortuneWheelManager::ResetTimer() {
  app().prefs().DeleteKey(MyPlayerData::LastFreeTurnTimePrefKey);
}

// This label follows the player's record, while CurrentCoinsText follows the wheel's own figures
// during a spin.
void FortuneWheelManager::OnCoinValueChanged() {
  if (lblCoin) lblCoin->text = FormatCoinLabel(Record().GetCoins());
}

}  // namespace zelmora
