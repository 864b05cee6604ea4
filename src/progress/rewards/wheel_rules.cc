/*
 * Pure functions for the wheel's stop angles, spin easing and countdown text.
 */
#include "progress/rewards/wheel_rules.h"

#include <chrono>
#include <cstdio>

namespace zelmora {

int SectorStopAngle(int k, int n) {
  // With n = 7 the step is 51, so the last sector stops at 357, not 360.
  return (k + 1) * (360 / n);
}

float SpinCurve(float a) {
  const float a3 = a * a * a;
  return 6 * a3 * a * a - 15 * a3 * a + 10 * a3;
}

std::optional<std::string> FreeTurnCountdown(TickDuration remaining) {
  using namespace std::chrono;
  // The cast drops fractions: 0.9 seconds left already counts as ready.
  const long long total = duration_cast<seconds>(remaining).count();
  const long long hours = total / 3600, minutes = total / 60 % 60, secs = total % 60;
  if (hours <= 0 && minutes <= 0 && secs <= 0) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, secs);
  return std::string(text);
}

}  // namespace zelmora
