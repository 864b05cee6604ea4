/*
 * Turns the ids known to a room into a MatchSetup. OnlineMatchSetup orders the ids first and takes
 * the count, the first seat and the board seats from that result, so seat indexes always refer to
 * the sorted list.
 */
#include "rules/seat_order.h"

#include <algorithm>

namespace zelmora {

bool IsComputerSeatId(std::string_view id) {
  return id.find("_BOT") != std::string_view::npos;
}

std::vector<std::string> OnlineSeatOrder(std::vector<std::string> ids) {
  // Empty ids go before the cut, or they would use up some of the four places.
  std::erase_if(ids, [](const std::string& id) { return id.empty(); });
  if (ids.size() > kMostOnlineSeats) ids.resize(kMostOnlineSeats);
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

int OnlineBoardSeat(int seat, int seats) {
  if (seats < 1 || seats > kMostOnlineSeats || seat < 0 || seat >= seats) return -1;
  // Two seats get board seats 0 and 2; three get 0, 1 and 2.
  return seats == 2 ? seat * 2 : seat;
}

int OnlineFirstSeat(int firstSeat, int seats) {
  return firstSeat >= 0 && firstSeat < seats ? firstSeat : 0;
}

BoardKind OnlineBoardOf(std::string_view modeText) {
  return modeText == "Classic" ? BoardKind::Classic : BoardKind::Mini;
}

BoardKind OnlineBoardOfFilter(std::string_view filter) {
  return filter.starts_with("Mini") ? BoardKind::Mini : BoardKind::Classic;
}

MatchSetup OnlineMatchSetup(BoardKind board, const std::vector<std::string>& ids, int firstSeat,
                            TurnOrder order, const std::vector<std::string>& outAtStart) {
  MatchSetup setup;
  setup.board = board;
  setup.turnOrder = order;
  const std::vector<std::string> seats = OnlineSeatOrder(ids);
  const int count = static_cast<int>(seats.size());
  setup.firstSeat = OnlineFirstSeat(firstSeat, count);
  for (int s = 0; s < count; ++s) {
    // A player who is out still gets an entry, so the indexes and board seats of the others do not
    // shift.
    const bool out = std::find(outAtStart.begin(), outAtStart.end(), seats[s]) != outAtStart.end();
    setup.seats.push_back({seats[s],
                           IsComputerSeatId(seats[s]) ? SeatKind::Computer : SeatKind::Human,
                           OnlineBoardSeat(s, count), out ? SeatStatus::Out : SeatStatus::Playing});
  }
  return setup;
}

}  // namespace zelmora
