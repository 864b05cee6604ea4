#pragma once
// Points in time as the backend stores them: "ticks", the number of 100 ns
// intervals since midnight at the start of 1 January of year 1 (UTC), written
// as decimal digits. Header-only: the player record and the reward screens
// share this one definition.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora {

using TickDuration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
// A wall-clock time with tick resolution; wide enough for year 1.
using TickTime = std::chrono::time_point<std::chrono::system_clock, TickDuration>;

// Ticks of 1970-01-01 00:00 UTC.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// The time's ticks.
constexpr int64_t ToTicks(TickTime time) {
  return time.time_since_epoch().count() + kUnixEpochTicks;
}

constexpr TickTime FromTicks(int64_t ticks) {
  return TickTime(TickDuration(ticks - kUnixEpochTicks));
}

// Now, at tick resolution.
inline TickTime TickNow() {
  return std::chrono::time_point_cast<TickDuration>(std::chrono::system_clock::now());
}

// The same time of day one calendar month earlier; a day the earlier month
// lacks becomes its last day (31 March gives 28 or 29 February).
inline TickTime OneMonthBefore(TickTime time) {
  using namespace std::chrono;
  const sys_days day = floor<days>(time);
  const TickDuration time_of_day = time - day;
  year_month_day date{day};
  date -= months{1};
  if (!date.ok()) date = date.year() / date.month() / last;
  return sys_days{date} + time_of_day;
}

// Ticks as the backend text.
inline std::string TicksText(TickTime time) {
  return std::to_string(ToTicks(time));
}

// The ticks in `text`; nothing when it is not a plain decimal count.
inline std::optional<int64_t> ParseTicks(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace zelmora
