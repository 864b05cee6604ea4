#include "match/update_player_timer.h"

#include "audio/audio_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/clock.h"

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

long UpdatePlayerTimer::FramesBeforeActing(double delta, long limit) {
  if (paused || !timer) return limit;
  const float time = GameManager::Instance().playerTime;
  if (time <= 0) return limit;
  // The same arithmetic as updateClock's, frame by frame.
  const float share = static_cast<float>(delta) / time;
  float fill = timer->fillAmount;
  for (long frame = 0; frame < limit; ++frame) {
    fill -= share;
    if ((fill < kWarningFill && !timeSoundsStarted) || fill <= 0) return frame;
  }
  return limit;
}

void UpdatePlayerTimer::SkipUpdates(long frames) {
  if (paused || !timer || frames <= 0) return;
  playerTime = GameManager::Instance().playerTime;
  if (playerTime <= 0) return;
  // updateClock's sums, frame by frame; none of these frames acts.
  const float share = static_cast<float>(app().clock().deltaTime()) / playerTime;
  engine::Color& color = timer->sceneObject().color;
  for (long frame = 0; frame < frames; ++frame) {
    color.g -= share;
    color.b -= share;
    timer->fillAmount -= share;
  }
}

bool UpdatePlayerTimer::UpdateActs() {
  return FramesBeforeActing(app().clock().deltaTime(), 1) == 0;
}

long UpdatePlayerTimer::QuietFrames(const engine::Clock& clock, double dt, long limit) {
  engine::Clock next = clock;
  next.Advance(dt);
  return FramesBeforeActing(next.deltaTime(), limit);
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
    host->PassExpiredTurnAsMaster();
    audio.PlaySFX(audio.clipTimeOver, 1);
  }
}

}  // namespace zelmora
