/*
 * init has to store its values before the engine calls Start, which launches the coroutine that
 * counts down, reports and removes the component.
 */
#include "online/countdown_timer.h"

#include <algorithm>

#include "engine/app_context.h"

namespace zelmora {

std::string CountdownTimer::Reading(int seconds) {
  seconds = std::max(0, seconds);
  const int rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void CountdownTimer::init(int seconds, Callback callback) {
  totalSeconds = seconds;
  onTimerUpdate = std::move(callback);
}

void CountdownTimer::Start() {
  StartRoutine(Run());
}

engine::Routine CountdownTimer::Run() {
  // Stops at 1, not 0: from 3 the callback gets "0:02", "0:01" and, with no further wait, "End".
  while (totalSeconds > 1) {
    co_await engine::WaitSeconds(1);
    --totalSeconds;
    if (onTimerUpdate) onTimerUpdate(Reading(totalSeconds));
  }
  app().log().Info("Countdown: Ended" + std::to_string(totalSeconds));
  if (onTimerUpdate) onTimerUpdate("End");
  sceneObject().DestroyComponent(this);
}

}  // namespace zelmora
