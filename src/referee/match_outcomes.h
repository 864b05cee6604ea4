#pragma once
// The four moments of a refereed match that decide what it is worth, as
// the server's referee sees them: the seats fixed at its start, each place
// decided by the server's match state, its end, and its loss with its room.
// Whatever settles a match (stakes, prizes, refunds) listens here, and only
// here.

#include <string>
#include <vector>

#include "rules/match_state.h"
#include "services/rooms/room_kind.h"
#include "services/rooms/room_messages.h"

namespace zelmora::referee {

// One refereed match as its settlement sees it.
struct MatchRecord {
  std::string room;
  services::RoomKind kind = services::RoomKind::Plain;
  // The room's properties when the match started (the stake "pc", the
  // filter "m" with its stake, …).
  services::RoomProperties properties;
  // The match's name in the ledger: its room, its start and the room's
  // dice seed, so two matches of one room name never share it.
  std::string reference;
  // The seats, in the order every device uses, as they stand at the moment
  // reported (a seat that left is Out).
  std::vector<MatchSeat> seats;
  // Per seat, the account the room authenticated for it; empty for a
  // computer seat or a player the room knows no account of.
  std::vector<std::string> accounts;
  // Seats in the order of their places so far (0 is first).
  std::vector<int> places;
};

class MatchOutcomes {
 public:
  virtual ~MatchOutcomes() = default;
  // The seats are fixed; the match is under way.
  virtual void MatchStarted(const MatchRecord& match) = 0;
  // `seat` took place `place` (match.places[place] == seat).
  virtual void PlaceDecided(const MatchRecord& match, int seat, int place) = 0;
  // Fewer than two seats play: every place there is was decided before.
  virtual void MatchEnded(const MatchRecord& match) = 0;
  // The room went away with the match under way.
  virtual void MatchAbandoned(const MatchRecord& match) = 0;
};

}  // namespace zelmora::referee
