#pragma once
// "Now" for the reward timers (free wheel spins, daily rewards), in UTC at
// tick resolution. One per device (an app context slot): the system clock by
// default, a set time in tests and debug runs, so countdowns can be checked
// at exact moments.

#include <optional>

#include "core/ticks.h"
#include "engine/app_context.h"

namespace zelmora {

class UtcClock {
 public:
  TickTime Now() const { return fixed_ ? *fixed_ : TickNow(); }
  // Freezes the clock at `time`; Advance moves it on.
  void Set(TickTime time) { fixed_ = time; }
  // Moves a set clock forward (back for negative durations); a clock that
  // follows the system is set to now first.
  void Advance(TickDuration by) { fixed_ = Now() + by; }
  // Follows the system clock again.
  void UseSystemClock() { fixed_.reset(); }

  // The clock of `app`, made on first use.
  static UtcClock& Of(engine::AppContext& app) { return app.GetOrCreate<UtcClock>(); }

 private:
  std::optional<TickTime> fixed_;
};

}  // namespace zelmora
