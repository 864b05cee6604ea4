#pragma once
// A match referee with dice statistics of its own, for the room service of
// in-process services that run with their devices (the in-process world,
// the test worlds, the simulator): their roll requests are answered, and
// their matches settled in the host's store, as the game server does.

#include <cstdint>

#include "referee/dice_stats.h"
#include "referee/match_referee.h"
#include "referee/match_settlement.h"
#include "services/inproc/service_host.h"

namespace zelmora::referee {

class LocalReferee {
 public:
  // Referees the rooms of `host` from now on and settles their matches at
  // once in its store; a seat that cannot pay is taken out of its room
  // between two requests. The referee must outlive the host's rooms.
  LocalReferee(uint64_t seed, services::ServiceHost& host)
      : referee_(seed, stats_),
        settlement_(
            host.store(), host.log(), [&host] { return host.now_ms(); },
            [](const std::function<void()>& job) { job(); }) {
    settlement_.SetUnpaidSeat(
        [&host](const std::string& room, const std::string& account, const std::string& why) {
          host.RunSoon([&host, room, account, why](int64_t now_ms) {
            host.rooms().TakeOutOfRoom(room, account, {services::RoomErrorCode::StakeNotPaid, why},
                                       now_ms);
          });
        });
    referee_.SetOutcomes(&settlement_);
    host.rooms().SetReferee(&referee_);
  }
  LocalReferee(const LocalReferee&) = delete;
  LocalReferee& operator=(const LocalReferee&) = delete;

  const DiceStats& stats() const { return stats_; }

 private:
  DiceStats stats_;
  MatchReferee referee_;
  MatchSettlement settlement_;
};

}  // namespace zelmora::referee
