#pragma once
// The server's referee of online matches, behind the room logic's referee
// hook: it rolls the dice (a roll request of a seat is answered to every
// device of the room with the server's value) and draws the computer seats'
// dice in the bot script of each match room it sees made. Every value it
// draws is counted in its DiceStats.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "referee/dice_stats.h"
#include "referee/room_dice.h"
#include "services/rooms/room_referee.h"

namespace zelmora::referee {

class MatchReferee : public services::RoomReferee {
 public:
  // `seed` seeds every room's dice with the order the rooms are made in, so
  // the same seed and the same requests give the same dice. `stats` must
  // outlive the referee.
  MatchReferee(uint64_t seed, DiceStats& stats);

  void OnCreate(const std::string& room, services::RoomKind kind,
                services::RoomProperties& properties) override;
  services::RefereeVerdict OnEvent(const services::Room& room, int sender_actor, uint8_t code,
                                   const services::EventPayload& payload, int64_t now_ms) override;
  void OnRemoved(const std::string& room) override;

 private:
  struct RoomMatch {
    explicit RoomMatch(uint64_t seed, services::RoomKind kind, DiceStats& stats)
        : dice(seed, kind, stats) {}
    RoomDice dice;
  };
  // The room's state, made on first need.
  RoomMatch& MatchOf(const std::string& room, services::RoomKind kind);

  uint64_t seed_;
  uint64_t rooms_made_ = 0;
  DiceStats& stats_;
  std::map<std::string, std::unique_ptr<RoomMatch>, std::less<>> rooms_;
};

}  // namespace zelmora::referee
