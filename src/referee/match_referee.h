#pragma once
// The server's referee of online matches, behind the room logic's referee
// hook. Per match room it rolls the dice (a roll request of a seat is
// answered to every device of the room with the server's value), draws the
// computer seats' dice in the bot script, and from the match's start keeps
// the match (RoomMatch): every roll, move, turn end and finish is checked
// and applied before it is relayed, and a refused one reaches nobody. It
// passes a silent seat's turn on time itself, and tells its MatchOutcomes
// when a match starts, a place is decided, and a match ends or is lost with
// its room. Every value it draws is counted in its DiceStats.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "referee/dice_stats.h"
#include "referee/match_journal.h"
#include "referee/match_outcomes.h"
#include "referee/room_match.h"
#include "services/rooms/room_referee.h"

namespace zelmora::referee {

struct RefereeSettings {
  TurnClock clock;
  // A DiceRoll a device sends itself is refused in a match room (only roll
  // requests are answered); off (tests that set a board up by hand), it is
  // checked against the turn like any roll.
  bool refuse_device_dice = true;
};

class MatchReferee : public services::RoomReferee {
 public:
  // `seed` seeds every room's dice with the order the rooms are made in, so
  // the same seed and the same requests give the same dice. `stats` must
  // outlive the referee.
  MatchReferee(uint64_t seed, DiceStats& stats, RefereeSettings settings = {});

  // Who hears of matches starting, places and ends (null: nobody); it must
  // outlive the referee or be unset first.
  void SetOutcomes(MatchOutcomes* outcomes) { outcomes_ = outcomes; }
  // Where every match is written from its start on (null: nowhere); it must
  // outlive the referee or be unset first.
  void SetJournal(MatchJournal* journal) { journal_ = journal; }

  void OnCreate(const std::string& room, services::RoomKind kind,
                services::RoomProperties& properties) override;
  services::RefereeVerdict OnEvent(const services::Room& room, int sender_actor, uint8_t code,
                                   const services::EventPayload& payload, int64_t now_ms) override;
  void OnRemoved(const std::string& room) override;
  void OnMatchLost(const std::string& room) override;
  void OnPresence(const services::Room& room, const services::RoomPlayer& player,
                  services::PresenceChange change, int64_t now_ms) override;
  std::vector<services::RefereeAnnouncement> OnTick(int64_t now_ms) override;
  int64_t NextDueMs() const override;

  // The match of `room`, or null (tools and tests).
  const RoomMatch* MatchOf(const std::string& room) const;

 private:
  struct Kept {
    std::unique_ptr<RoomMatch> match;
    MatchRecord record;
    uint64_t seed = 0;  // the room's dice
    // Reported lost: nothing of it is reported any more.
    bool lost = false;
    // When the server passes the room's current seat (its entry in due_),
    // the largest int64_t when never.
    int64_t due = std::numeric_limits<int64_t>::max();
  };
  // Started, neither ended nor lost.
  static bool UnderWay(const Kept& kept) {
    return kept.match->started() && !kept.match->ended() && !kept.lost;
  }
  // The room's state, made on first need.
  Kept& KeptOf(const std::string& room, services::RoomKind kind);
  // Checks and applies one event of `room` to its match.
  services::RefereeVerdict Judge(const services::Room& room, Kept& kept, int sender_actor,
                                 uint8_t code, const services::EventPayload& payload,
                                 int64_t now_ms);
  // Files `room` under the time its match's next pass is due, after any
  // change to the match.
  void Reschedule(const std::string& room, Kept& kept);
  // Takes `room` out of the rooms and their due times.
  void Forget(const std::string& room);
  // Fixes the seats of `room`'s match from what the room knows now.
  void StartMatch(const services::Room& room, Kept& kept, int64_t now_ms);
  // The match's standing after an accepted event: new places, its end.
  void Report(Kept& kept);

  // The four moments of a match's settlement.
  void MatchStarted(const Kept& kept);
  void PlaceDecided(const Kept& kept, int seat, int place);
  void MatchEnded(const Kept& kept);
  void MatchAbandoned(Kept& kept);

  uint64_t seed_;
  uint64_t rooms_made_ = 0;
  DiceStats& stats_;
  RefereeSettings settings_;
  MatchOutcomes* outcomes_ = nullptr;
  MatchJournal* journal_ = nullptr;
  std::map<std::string, Kept, std::less<>> rooms_;
  // The rooms whose match the server will pass, by due time: a tick looks
  // only at the rooms that are due, not at every room.
  std::set<std::pair<int64_t, std::string>> due_;
};

}  // namespace zelmora::referee
