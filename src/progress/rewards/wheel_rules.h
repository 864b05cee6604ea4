#pragma once
// The fortune wheel's arithmetic, free of any scene: where each sector
// stops, the spin's easing and the free-spin countdown (the server draws
// the sector: services/backend/reward_rules.h).

#include <optional>
#include <string>
#include <vector>

#include "core/ticks.h"

namespace zelmora {

// Seconds a spin takes.
inline constexpr float kWheelSpinSeconds = 6;
// Full turns added to every spin.
inline constexpr int kWheelExtraDegrees = 1800;

// The angle (degrees) at which the pointer shows sector `k` of `n`:
// (k + 1) * (360 / n), the division an integer one. n must be positive.
int SectorStopAngle(int k, int n);

// The spin's ease-in-out at fraction `a` of its time: 6a^5 - 15a^4 + 10a^3.
float SpinCurve(float a);

// The free-spin countdown for `remaining`: "HH:MM:SS" (whole hours, days
// included, then minutes and seconds, each cut to whole units) while any of
// them is above 0; nothing once the spin is ready.
std::optional<std::string> FreeTurnCountdown(TickDuration remaining);

}  // namespace zelmora
