#pragma once
// A match referee with dice statistics of its own, for a room service that
// runs in one process with its devices (the in-process services, the test
// worlds, the simulator): their roll requests are answered as the game
// server answers them.

#include <cstdint>

#include "referee/dice_stats.h"
#include "referee/match_referee.h"
#include "services/rooms/room_service_logic.h"

namespace zelmora::referee {

class LocalReferee {
 public:
  // Referees the rooms of `rooms` from now on; the referee must outlive
  // `rooms` (declare it before the service host).
  LocalReferee(uint64_t seed, services::RoomServiceLogic& rooms) : referee_(seed, stats_) {
    rooms.SetReferee(&referee_);
  }
  LocalReferee(const LocalReferee&) = delete;
  LocalReferee& operator=(const LocalReferee&) = delete;

  const DiceStats& stats() const { return stats_; }

 private:
  DiceStats stats_;
  MatchReferee referee_;
};

}  // namespace zelmora::referee
