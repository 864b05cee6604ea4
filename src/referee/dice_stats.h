#pragma once
// What the server's dice have shown, so anyone can check that only the
// stated rule steers them: counts per face, rolls, the longest run without
// a six, per room kind, seat kind and seat, and chi-square tests against
// the rule and between seats and room kinds.
//
// The tests use the rule's own chances for each roll (the die's regime
// before it, see dice_rule.h): the observed counts minus their expected
// counts form a martingale, so d' C⁻¹ d over five faces is chi-square with
// 5 degrees of freedom for dice that keep the rule, however the rolls are
// spread over matches.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rules/dice_rule.h"
#include "rules/match_state.h"
#include "services/rooms/room_kind.h"

namespace zelmora::referee {

// The rolls of one group of dice.
struct DiceTally {
  std::array<int64_t, 6> faces{};
  std::array<int64_t, kDieRegimes> regimes{};  // rolls made in each regime
  int64_t rolls = 0;
  int longestRunWithoutSix = 0;

  void Add(const DiceTally& other);
};

struct ChiSquare {
  double statistic = 0;
  int degreesOfFreedom = 0;
  // Nothing while too few rolls make the test meaningless.
  std::optional<double> pValue;
};

// The tally against the rule's chances for its rolls.
ChiSquare TestAgainstRule(const DiceTally& tally);
// Whether the groups differ from each other beyond what the rule allows
// (the joint test of every group less the test of their sum).
ChiSquare TestBetween(const std::vector<DiceTally>& groups);
// The upper tail of the chi-square distribution.
double ChiSquarePValue(double statistic, int degreesOfFreedom);

// Every roll the server's dice made, thread-safe: rolls are counted on the
// room logic's thread and read by the statistics endpoint.
class DiceStats {
 public:
  // One roll of `seat` (the match seat; −1 for the computer seats' shared
  // script) in `regime`, giving `value`; `runWithoutSix` is that die's run
  // of non-sixes after it.
  void Record(services::RoomKind room, SeatKind seatKind, int seat, DieRegime regime, int value,
              int runWithoutSix);
  // The answer of GET /stats/dice (JSON).
  std::string Report() const;

  // Per room kind and seat kind, for tests.
  DiceTally Tally(services::RoomKind room, SeatKind seatKind) const;

 private:
  using Key = std::tuple<services::RoomKind, SeatKind, int>;
  mutable std::mutex mutex_;
  std::map<Key, DiceTally> tallies_;
};

}  // namespace zelmora::referee
