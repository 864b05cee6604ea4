#pragma once
// What the game server's dice have shown, as the game reads it for the Dice
// screen: the counts per face over every roll the server drew, how many of
// them the players' dice and the computer seats' dice made (their rules
// differ a little), and the test of the counts against the stated rule.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/backend.h"

namespace zelmora::platform {

struct DiceCounts {
  std::array<int64_t, 6> faces{};  // faces 1 … 6, every seat
  int64_t rolls = 0;
  int64_t humanRolls = 0;     // of which the players' dice
  int64_t computerRolls = 0;  // and the computer seats' dice
  int longestRunWithoutSix = 0;
  // The chi-square test of the counts against the rule; none while too few
  // rolls make it meaningless.
  std::optional<double> pValue;
};

class DiceStatsSource {
 public:
  virtual ~DiceStatsSource() = default;
  // Asks the server for its counts; exactly one callback runs, later, on the
  // device's main thread (ServiceUnavailable when the server cannot be
  // reached).
  virtual void Fetch(BackendCallback<DiceCounts> on_counts, BackendErrorCallback on_error) = 0;
};

}  // namespace zelmora::platform
