/*
 * Rolls the values of one room and reports each to its statistics. Human seats keep a die each
 * between rolls, while a script comes from a new die; both draw from the same generator, so the
 * order of calls decides the values.
 */
#include "referee/room_dice.h"

namespace zelmora::referee {

RoomDice::RoomDice(uint64_t seed, services::RoomKind kind, DiceStats& stats)
    : random_(seed), kind_(kind), stats_(stats) {}

int RoomDice::Roll(int seat) {
  auto it = seats_.find(seat);
  if (it == seats_.end()) it = seats_.emplace(seat, SeatDie{OnlineDie::Create(random_)}).first;
  SeatDie& s = it->second;
  // Read before the draw, so the value is counted under the regime it was drawn in.
  const DieRegime regime =
      RegimeOf(s.die.forceSixCount(), s.die.forceSixRollStep(), s.die.previousStep1() == 6);
  const int value = s.die.NextRandomStep(random_);
  s.runWithoutSix = value == 6 ? 0 : s.runWithoutSix + 1;
  stats_.Record(kind_, SeatKind::Human, seat, regime, value, s.runWithoutSix);
  return value;
}

std::vector<int> RoomDice::ScriptValues() {
  ScriptDie die;
  die.Reset(random_);
  std::vector<int> values;
  int run = 0;
  for (int i = 0; i < kBotScriptLength; ++i) {
    const DieRegime regime =
        RegimeOf(die.forceSixCount, die.forceSixRollStep, die.previousStep1 == 6);
    const int value = die.NextRandomStep(random_);
    // Values 6, 2, 5 record runs of 0, 1 and 2.
    run = value == 6 ? 0 : run + 1;
    stats_.Record(kind_, SeatKind::Computer, -1, regime, value, run);
    values.push_back(value);
  }
  return values;
}

}  // namespace zelmora::referee
