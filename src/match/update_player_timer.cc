#include "match/update_player_timer.h"

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"

namespace zelmora {

namespace {
constexpr float kWarningFill = 0.25f;
const engine::Color kWhite{1, 1, 1, 1};
}  // namespace

void UpdatePlayerTimer::Awake() {
  RequestUpdates();
}

void UpdatePlayerTimer::Pause() {
  paused = true;
  AudioManager::Instance().OnCountdownTimerClickStop();
}

void UpdatePlayerTimer::restartTimer() {
  paused = false;
  if (timer) {
    timer->fillAmount = 1;
    timer->sceneObject().color = kWhite;
  }
  timeSoundsStarted = false;
}

void UpdatePlayerTimer::OnDisable() {
  if (!timer) return;
  restartTimer();
  paused = false;
  if (AudioManager::HasInstance()) AudioManager::Instance().OnCountdownTimerClickStop();
}

void UpdatePlayerTimer::Update() {
  if (!paused) updateClock();
}

void UpdatePlayerTimer::updateClock() {
  if (!timer) return;
  playerTime = GameManager::Instance().playerTime;
  if (playerTime <= 0) return;
  const float share = static_cast<float>(app().clock().deltaTime()) / playerTime;
  engine::Color& color = timer->sceneObject().color;
  color.g -= share;
  color.b -= share;
  timer->fillAmount -= share;
  if (timer->fillAmount < kWarningFill && !timeSoundsStarted) {
    timeSoundsStarted = true;
    AudioManager::Instance().OnCountdownTimerClickStart();
  }
  if (timer->fillAmount <= 0) Expire();
}

ITurnClockHost* UpdatePlayerTimer::Host() const {
  if (!GUIController) return nullptr;
  return GUIController->GetComponent<ITurnClockHost>();
}

void UpdatePlayerTimer::Expire() {
  app().log().Info("TIME 0");
  auto& audio = AudioManager::Instance();
  audio.OnCountdownTimerClickStop();
  const auto& manager = GameManager::Instance();
  if (manager.offlineMode) return;
  ITurnClockHost* host = Host();
  if (!host) {
    app().log().Error("Turn clock has no match controller");
    return;
  }
  if (manager.type == MyGameType::PassNPlay) {
    host->SendFinishTurn(PassReason::Timeout);
  } else if (myTimer) {
    app().log().Info("Timer call finish turn");
    host->SendFinishTurn(PassReason::Timeout);
    audio.PlaySFX(audio.clipTimeOver, 1);
  } else if (host->IsMasterClient()) {
    host->SendFinishTurnByMasterClent();
    audio.PlaySFX(audio.clipTimeOver, 1);
  }
}

}  // namespace zelmora
