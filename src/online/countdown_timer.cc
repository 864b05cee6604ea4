#include "online/countdown_timer.h"

#include "engine/app_context.h"

namespace zelmora {

void CountdownTimer::init(int seconds, Callback callback) {
  totalSeconds = seconds;
  onTimerUpdate = std::move(callback);
}

void CountdownTimer::Start() {
  StartRoutine(Run());
}

engine::Routine CountdownTimer::Run() {
  while (totalSeconds > 1) {
    co_await engine::WaitSeconds(1);
    --totalSeconds;
    if (onTimerUpdate)
      onTimerUpdate(std::to_string(totalSeconds / 60) + ":" + std::to_string(totalSeconds % 60));
  }
  app().log().Info("Countdown: Ended" + std::to_string(totalSeconds));
  if (onTimerUpdate) onTimerUpdate("End");
  sceneObject().DestroyComponent(this);
}

}  // namespace zelmora
