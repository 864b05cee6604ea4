#pragma once
// The dice of one room, rolled by the server: each human seat's online die
// (the forced six, no two sixes in a row, with the same counters and draws
// as the die a device rolled before) and the computer seats' script, drawn
// from one generator seeded per room, so the same server seed gives the
// same dice. Every value is counted in the server's DiceStats.

#include <cstdint>
#include <map>

#include "engine/random.h"
#include "referee/dice_stats.h"
#include "rules/bot_script.h"
#include "rules/dice.h"

namespace zelmora::referee {

class RoomDice {
 public:
  // `stats` must outlive the dice.
  RoomDice(uint64_t seed, services::RoomKind kind, DiceStats& stats);

  // The next value of match seat `seat`'s die (a fresh die on its first roll).
  int Roll(int seat);
  // The computer seats' 100 values, from a fresh script die.
  std::vector<int> ScriptValues();

 private:
  struct SeatDie {
    OnlineDie die;
    int runWithoutSix = 0;
  };

  engine::Random random_;
  services::RoomKind kind_;
  DiceStats& stats_;
  std::map<int, SeatDie> seats_;
};

}  // namespace zelmora::referee
