#include "match/online/match_replay.h"

#include <algorithm>

#include "rules/match_events.h"
#include "rules/move_offer.h"

namespace zelmora {

namespace {

// More computer turns in a row than any match has means a script that never
// ends a turn; the replay stops there rather than loop.
constexpr int kMaxComputerTurns = 100000;

class Replay {
 public:
  Replay(const Board& board, const ReplayInput& input)
      : in_(input), r_(board), seats_(static_cast<int>(input.seats.size())) {
    r_.out.assign(seats_, false);
    finished_.assign(seats_, false);
    for (int s = 0; s < seats_; ++s) r_.out[s] = in_.seats[s].outAtStart;
    r_.current = std::clamp(in_.firstSeat, 0, std::max(0, seats_ - 1));
    if (!Active(r_.current)) PassFrom(r_.current);
  }

  ReplayResult Run() {
    PlayComputerTurns();
    for (const ReplayEvent& e : in_.events) {
      switch (e.code) {
        case Code(EnumGame::DiceRoll):
          Roll(e);
          break;
        case Code(EnumGame::PawnMove):
          Move(e);
          break;
        case Code(EnumRoomEvent::NextPlayerTurn):
          TurnEnd(e);
          break;
        case Code(EnumRoomEvent::FinishedGame):
          Finish(e);
          break;
        default:
          break;
      }
    }
    return std::move(r_);
  }

 private:
  bool Active(int s) const { return s >= 0 && s < seats_ && !finished_[s] && !r_.out[s]; }
  int ActiveCount() const {
    int n = 0;
    for (int s = 0; s < seats_; ++s) n += Active(s) ? 1 : 0;
    return n;
  }
  PawnId Pawn(int seat, int pawn) const { return {in_.layoutSeats[seat], pawn}; }
  void Skip(std::string why) { r_.skipped.push_back(std::move(why)); }

  // The seat may send events for `seat`: its own player (or, for a turn
  // end, any player of the room: the master client passes expired turns,
  // and who was master then is not kept). An unknown sender left the room;
  // the devices that heard him live checked him.
  bool FromSeat(const ReplayEvent& e, int seat) const {
    return e.sender.empty() || e.sender == in_.seats[seat].id;
  }
  bool FromPlayer(const ReplayEvent& e) const {
    if (e.sender.empty()) return true;
    for (const ReplaySeat& s : in_.seats)
      if (!s.isBot && s.id == e.sender) return true;
    return false;
  }

  // The turn moves to the next seat after `s` that still plays; with none
  // the turn stays.
  void PassFrom(int s) {
    for (int step = 1; step <= seats_; ++step) {
      const int next = (s + step) % seats_;
      if (Active(next)) {
        r_.current = next;
        break;
      }
    }
    r_.pendingRoll = 0;
    sixes_ = 0;
  }

  void TakeOut(int s) {
    r_.out[s] = true;
    for (int p = 0; p < Board::kPawnsPerSeat; ++p) r_.position.Place(Pawn(s, p), kInBase);
    if (s == r_.current && ActiveCount() > 1) PassFrom(s);
  }

  // A roll or turn end of `seat` while a departed player holds the turn:
  // he left before it.
  void SettleLeaversBefore(int seat) {
    while (r_.current != seat && Active(r_.current) && !in_.seats[r_.current].isBot &&
           !in_.seats[r_.current].present && ActiveCount() > 1) {
      TakeOut(r_.current);
      PlayComputerTurns();
    }
  }

  void Roll(const ReplayEvent& e) {
    const auto roll = DecodeDiceRoll(e.payload);
    if (!roll || roll->seat < 0 || roll->seat >= seats_ || in_.seats[roll->seat].isBot ||
        !FromSeat(e, roll->seat))
      return Skip("DiceRoll that names no seat of its sender");
    SettleLeaversBefore(roll->seat);
    if (roll->seat != r_.current) return;  // a late roll: nothing follows from it here
    r_.sixesBefore = sixes_;
    const SixesCount sixes = CountSixes(roll->value, sixes_);
    sixes_ = sixes.sixesInRow;
    // The third six is not played: its turn end follows.
    r_.pendingRoll = sixes.forfeitsTurn ? 0 : roll->value;
  }

  void Move(const ReplayEvent& e) {
    const auto move = DecodePawnMove(e.payload);
    if (!move || move->seat < 0 || move->seat >= seats_ || in_.seats[move->seat].isBot ||
        !FromSeat(e, move->seat) || move->pawn < 0 || move->pawn >= Board::kPawnsPerSeat)
      return Skip("PawnMove that names no pawn of its sender");
    if (!PlayMove(r_.position, Pawn(move->seat, move->pawn), move->value))
      return Skip("PawnMove the board does not allow");
    if (move->seat == r_.current) r_.pendingRoll = 0;
  }

  void TurnEnd(const ReplayEvent& e) {
    const auto seat = DecodeNextPlayerTurn(e.payload);
    if (!seat || *seat < 0 || *seat >= seats_ || !FromPlayer(e))
      return Skip("NextPlayerTurn that names no seat");
    SettleLeaversBefore(*seat);
    // The other announcement of a turn already passed.
    if (*seat != r_.current || !Active(*seat) || in_.seats[*seat].isBot) return;
    if (ActiveCount() < 2) return;
    PassFrom(*seat);
    PlayComputerTurns();
  }

  void Finish(const ReplayEvent& e) {
    const auto id = DecodeFinishedGame(e.payload);
    int seat = -1;
    for (int s = 0; id && s < seats_; ++s)
      if (in_.seats[s].id == *id) seat = s;
    if (seat < 0 || in_.seats[seat].isBot || !FromSeat(e, seat))
      return Skip("FinishedGame for no seat of its sender");
    if (!Active(seat)) return;
    SeatFinished(seat);
  }

  void SeatFinished(int seat) {
    finished_[seat] = true;
    r_.finished.push_back(seat);
    if (seat == r_.current && ActiveCount() >= 2) {
      PassFrom(seat);
      PlayComputerTurns();
    }
  }

  // Every device plays the computer seats at once when their turn comes,
  // so they are played here up to the next human turn.
  void PlayComputerTurns() {
    for (int turns = 0; turns < kMaxComputerTurns; ++turns) {
      if (ActiveCount() < 2 || !Active(r_.current) || !in_.seats[r_.current].isBot) return;
      const int seat = r_.current;
      if (PlayComputerTurn(seat)) continue;  // the seat finished; the turn moved on
      if (ActiveCount() < 2) return;
      PassFrom(seat);
    }
    Skip("computer turns that never end");
  }

  // One computer turn of `seat`, as the move controller plays it: the
  // counter moves once per roll and once per chosen (not forced) move.
  // True when the seat finished.
  bool PlayComputerTurn(int seat) {
    sixes_ = 0;
    const auto& values = in_.botDiceValues;
    if (in_.botDelayCount == 0) return false;
    for (;;) {
      ++r_.botCounter;
      if (values.empty()) return false;
      const int value = values[static_cast<size_t>(r_.botCounter + 1) % values.size()];
      const SixesCount sixes = CountSixes(value, sixes_);
      sixes_ = sixes.sixesInRow;
      if (sixes.forfeitsTurn) return false;
      std::vector<MoveCandidate> movable;
      std::vector<int> pawns;
      for (int p = 0; p < Board::kPawnsPerSeat; ++p) {
        const PawnId pawn = Pawn(seat, p);
        if (!CanMove(r_.position, pawn, value)) continue;
        movable.push_back({static_cast<int>(pawns.size()), r_.position.pathIndex(pawn) != kInBase,
                           MoveScore(r_.position, pawn, value)});
        pawns.push_back(p);
      }
      const OfferDecision decision = DecideMoveOffer(movable, true);
      if (decision.action == OfferAction::NoMovablePawn || decision.pawn < 0) return false;
      if (decision.action == OfferAction::ComputerChooses) ++r_.botCounter;
      const auto landing = PlayMove(r_.position, Pawn(seat, pawns[decision.pawn]), value);
      if (!landing) return false;
      if (landing->seatFinished) {
        SeatFinished(seat);
        return true;
      }
      if (!sixes.rollAgain && !landing->rollAgain) return false;
    }
  }

  const ReplayInput& in_;
  ReplayResult r_;
  int seats_;
  std::vector<bool> finished_;
  int sixes_ = 0;
};

}  // namespace

ReplayResult ReplayMatch(const Board& board, const ReplayInput& input) {
  if (input.seats.empty() || input.layoutSeats.size() != input.seats.size()) {
    ReplayResult empty(board);
    empty.skipped.push_back("no seats to replay");
    return empty;
  }
  return Replay(board, input).Run();
}

}  // namespace zelmora
