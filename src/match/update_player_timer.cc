/*
 * Each update takes the frame's share of the turn time off a ring's fill and off its green and
 * blue, starts the warning below a quarter and passes the turn on at zero. UpdateActs and
 * QuietFrames ask FramesBeforeActing how many coming frames would only drain the ring, and
 * SkipUpdates applies such frames in one call. The forecast is cached in plan_; updateClock and
 * SkipUpdates report their frames to FollowPlan, which moves the cache along or drops it. It holds
 * only while forecast, update and skip do the same float arithmetic.
 */
#include "match/update_player_timer.h"

#include <algorithm>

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
    // The drain subtracts from the colour rather than deriving it from the fill, so green and blue
    // match the fill only when both start from 1.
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

// Simulates the drain by repeated subtraction, since a division could miss the acting frame by a
// rounding step. With delta 1.25 and a time of 20 the share is 0.0625: twelve frames take a full
// ring to exactly 0.25, which is not below the threshold, so the thirteenth acts and the result is
// 12.
long UpdatePlayerTimer::FramesBeforeActing(double delta, long limit) {
  if (paused || !timer) return limit;
  const float time = GameManager::Instance().playerTime;
  if (time <= 0) return limit;
  // The same arithmetic as updateClock's, frame by frame.
  const float share = static_cast<float>(delta) / time;
  long frame = 0;
  float fill = timer->fillAmount;
  if (plan_.valid && plan_.share == share && plan_.warned == timeSoundsStarted &&
      plan_.fill == fill) {
    if (plan_.found || limit <= plan_.scanned) return std::min(limit, plan_.scanned);
    // The cached scan met no acting frame and the caller looks further ahead, so the scan resumes
    // from endFill.
    frame = plan_.scanned;
    fill = plan_.endFill;
  } else if (fresh_.valid && fresh_.share == share && fresh_.warned == timeSoundsStarted &&
             fresh_.fill == fill) {
    plan_ = fresh_;
    return std::min(limit, plan_.scanned);
  } else {
    plan_ = {true, false, timeSoundsStarted, fill, share, fill, 0};
  }
  const bool fresh = frame == 0;
  for (; frame < limit; ++frame) {
    fill -= share;
    if ((fill < kWarningFill && !timeSoundsStarted) || fill <= 0) {
      plan_.found = true;
      break;
    }
  }
  plan_.scanned = frame;
  if (!plan_.found) plan_.endFill = fill;
  if (fresh && plan_.found) fresh_ = plan_;
  return frame;
}

void UpdatePlayerTimer::FollowPlan(float fillBefore, float share, long frames) {
  if (!plan_.valid) return;
  // A frame that acts lies past scanned, so taking it drops the plan; so does a fill or share the
  // plan was not made for.
  if (plan_.fill != fillBefore || plan_.share != share || plan_.scanned < frames) {
    plan_.valid = false;
    return;
  }
  plan_.fill = timer->fillAmount;
  plan_.scanned -= frames;
}

void UpdatePlayerTimer::SkipUpdates(long frames) {
  if (paused || !timer || frames <= 0) return;
  playerTime = GameManager::Instance().playerTime;
  if (playerTime <= 0) return;
  // updateClock's sums, frame by frame; none of these frames acts.
  const float share = static_cast<float>(app().clock().deltaTime()) / playerTime;
  engine::Color& color = timer->sceneObject().color;
  const float before = timer->fillAmount;
  for (long frame = 0; frame < frames; ++frame) {
    color.g -= share;
    color.b -= share;
    timer->fillAmount -= share;
  }
  FollowPlan(before, share, frames);
}

bool UpdatePlayerTimer::UpdateActs() {
  return FramesBeforeActing(app().clock().deltaTime(), 1) == 0;
}

long UpdatePlayerTimer::QuietFrames(const engine::Clock& clock, double dt, long limit) {
  engine::Clock next = clock;
  // Only the copy advances, so asking does not move the real clock.
  next.Advance(dt);
  return FramesBeforeActing(next.deltaTime(), limit);
}

void UpdatePlayerTimer::updateClock() {
  if (!timer) return;
  playerTime = GameManager::Instance().playerTime;
  if (playerTime <= 0) return;
  const float share = static_cast<float>(app().clock().deltaTime()) / playerTime;
  engine::Color& color = timer->sceneObject().color;
  const float before = timer->fillAmount;
  color.g -= share;
  color.b -= share;
  timer->fillAmount -= share;
  FollowPlan(before, share, 1);
  if (timer->fillAmount < kWarningFill && !timeSoundsStarted) {
    timeSoundsStarted = true;
    AudioManager::Instance().OnCountdownTimerClickStart();
  }
  // One long frame can both start the warning and empty the ring; the start comes first, so
  // Expire's stop has the last word.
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
