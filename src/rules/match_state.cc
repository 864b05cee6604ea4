/*
 * Keeps one match's seats, pawns and turn, and changes them through events. Apply first checks
 * that the event names a real seat, pawn and die value and that its sender may send it, then hands
 * it to the handler of its type, which either refuses it or changes the state and reports the
 * effects. A turn runs through the phases Roll, Move and End, and PassFrom starts the next one.
 * Under the Strict order events must fit the current turn and phase; otherwise rolls and moves off
 * turn are taken and marked late.
 */
#include "rules/match_state.h"

#include <algorithm>
#include <array>

#include "rules/move_offer.h"
#include "rules/move_rules.h"

namespace zelmora {
namespace {

constexpr int kSix = 6;

// Merges the lambdas given to std::visit into one callable. An event type without its own lambda
// fails to compile, so a new one cannot be forgotten in Apply.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool IsDieValue(int value) {
  return value >= 1 && value <= kSix;
}

ApplyResult Refused(Refusal refusal) {
  return {refusal, {}};
}

}  // namespace

// The boards are built on the first call and live until the program ends, so references to them
// stay valid. Any kind but Mini gets the classic board.
const Board& StandardBoard(BoardKind kind) {
  static const Board classic(BoardKind::Classic);
  static const Board mini(BoardKind::Mini);
  return kind == BoardKind::Mini ? mini : classic;
}

std::string_view RefusalName(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "accepted";
    case Refusal::SeatOutOfRange:
      return "no such seat";
    case Refusal::PawnOutOfRange:
      return "no such pawn";
    case Refusal::ValueOutOfRange:
      return "a die value outside 1 to 6";
    case Refusal::NotSendersSeat:
      return "a seat the sender does not play";
    case Refusal::ComputerSeat:
      return "a computer seat, which every device plays";
    case Refusal::SeatNotPlaying:
      return "a seat that no longer plays";
    case Refusal::RollOutOfTurn:
      return "roll by a seat not holding the turn";
    case Refusal::RollNotDue:
      return "roll while the turn's roll waits for its move or its end";
    case Refusal::MoveOutOfTurn:
      return "move by a seat not holding the turn";
    case Refusal::MoveNotRolled:
      return "move with a value that was not rolled";
    case Refusal::MoveNotAllowed:
      return "move the rules do not allow with that value";
    case Refusal::TurnEndNotCurrent:
      return "turn end of a seat not holding the turn";
    case Refusal::TurnEndNotDue:
      return "turn end that is not due";
    case Refusal::FinishNotOnBoard:
      return "finish the board does not show";
    case Refusal::PawnNotReturnable:
      return "pawn sent home without a capture";
  }
  return "unknown rule";
}

MatchState::MatchState(const MatchSetup& setup)
    : seats_(setup.seats), position_(StandardBoard(setup.board)), turn_order_(setup.turnOrder) {
  // A board has four seats; a seat off the board plays on the one of its index.
  if (seats_.size() > Board::kSeats) seats_.resize(Board::kSeats);
  for (int s = 0; s < seatCount(); ++s)
    if (seats_[s].boardSeat < 0 || seats_[s].boardSeat >= Board::kSeats) seats_[s].boardSeat = s;
  // The inner max keeps the range valid for a match without seats, where the upper bound would
  // otherwise be -1.
  current_ = std::clamp(setup.firstSeat, 0, std::max(0, seatCount() - 1));
  if (!Playing(current_)) PassFrom(current_);
}

MatchState::MatchState(const MatchSetup& setup, const BoardPosition& pawns) : MatchState(setup) {
  // Pawns are placed by board seat, not match seat, as both positions are indexed that way.
  for (int seat = 0; seat < Board::kSeats; ++seat)
    for (int pawn = 0; pawn < Board::kPawnsPerSeat; ++pawn)
      position_.Place({seat, pawn}, pawns.pathIndex({seat, pawn}));
  // The delegated constructor may have passed the turn on from a seat that no longer plays.
  // Setting it again keeps the turn where the setup put it, for instance with a winner whose
  // finish left one opponent.
  current_ = std::clamp(setup.firstSeat, 0, std::max(0, seatCount() - 1));
}

ApplyResult MatchState::Apply(const MatchEvent& event, const EventSender& sender) {
  // The handlers index seats_ and the pawns without further range checks, so this check has to
  // come first.
  if (const Refusal r = CheckSender(event, sender); r != Refusal::None) return Refused(r);
  return std::visit(Overloaded{
                        [&](const RollEvent& e) { return Roll(e); },
                        [&](const MoveEvent& e) { return Move(e); },
                        [&](const TurnEndEvent& e) { return TurnEnd(e); },
                        [&](const FinishEvent& e) { return Finish(e); },
                        [&](const LeaveEvent& e) { return Leave(e); },
                        [&](const AwayEvent& e) { return Away(e); },
                        [&](const ReturnPawnEvent& e) { return ReturnPawn(e); },
                    },
                    event);
}

Refusal MatchState::CheckSender(const MatchEvent& event, const EventSender& sender) const {
  const int seat = std::visit([](const auto& e) { return e.seat; }, event);
  // The range checks apply to local senders too, and the seat check must precede each use of
  // seats_[seat] below.
  if (!SeatExists(seat)) return Refusal::SeatOutOfRange;
  if (const auto* roll = std::get_if<RollEvent>(&event); roll && !IsDieValue(roll->value))
    return Refusal::ValueOutOfRange;
  if (const auto* move = std::get_if<MoveEvent>(&event)) {
    if (move->pawn < 0 || move->pawn >= Board::kPawnsPerSeat) return Refusal::PawnOutOfRange;
    if (!IsDieValue(move->value)) return Refusal::ValueOutOfRange;
  }
  if (const auto* back = std::get_if<ReturnPawnEvent>(&event);
      back && (back->pawn < 0 || back->pawn >= Board::kPawnsPerSeat))
    return Refusal::PawnOutOfRange;
  // Leaving and losing the connection are the room's own notices.
  if (sender.local || std::holds_alternative<LeaveEvent>(event) ||
      std::holds_alternative<AwayEvent>(event))
    return Refusal::None;
  // Tested before the ids, so a remote event for a computer seat is refused whoever sends it; each
  // device plays those seats locally.
  if (seats_[seat].kind == SeatKind::Computer) return Refusal::ComputerSeat;
  if (sender.id.empty() || sender.id == seats_[seat].id) return Refusal::None;
  // The master client passes other players' expired turns.
  if (std::holds_alternative<TurnEndEvent>(event) && sender.passesOtherTurns) {
    // The right to pass others' turns counts only for a sender who holds a human seat in this
    // match.
    const int from = SeatOf(sender.id);
    if (from >= 0 && seats_[from].kind == SeatKind::Human) return Refusal::None;
  }
  return Refusal::NotSendersSeat;
}

int MatchState::SeatOf(std::string_view id) const {
  for (int s = 0; s < seatCount(); ++s)
    if (seats_[s].id == id) return s;
  return -1;
}

bool MatchState::Playing(int seat) const {
  return SeatExists(seat) && seats_[seat].status == SeatStatus::Playing;
}

int MatchState::PlayingCount() const {
  int count = 0;
  for (int s = 0; s < seatCount(); ++s) count += Playing(s) ? 1 : 0;
  return count;
}

int MatchState::PathIndex(int seat, int pawn) const {
  return position_.pathIndex(BoardPawn(seat, pawn));
}

// The seat must exist: it is translated to its board seat without a range check.
int MatchState::FinishedPawns(int seat) const {
  return position_.FinishedPawns(seats_[seat].boardSeat);
}

std::vector<int> MatchState::MovablePawns(int seat, int value) const {
  std::vector<int> movable;
  for (int p = 0; p < Board::kPawnsPerSeat; ++p)
    if (CanMove(position_, BoardPawn(seat, p), value)) movable.push_back(p);
  return movable;
}

// Gives the turn to the next playing seat and clears what belonged to the old turn. The search
// runs a full circle and tries the given seat last: from seat 3 of four it tries 0, 1, 2, then 3.
// A lone player thus gets the turn back, and if nobody plays the current seat stays. Without seats
// the loop never runs, so there is no division by zero.
int MatchState::PassFrom(int seat) {
  const int seats = seatCount();
  for (int step = 1; step <= seats; ++step) {
    const int next = (seat + step) % seats;
    if (Playing(next)) {
      current_ = next;
      break;
    }
  }
  phase_ = TurnPhase::Roll;
  pending_roll_ = 0;
  sixes_in_row_ = 0;
  sixes_before_ = 0;
  return current_;
}

ApplyResult MatchState::Roll(const RollEvent& e) {
  ApplyResult result;
  // Outside the Strict order such a roll is reported as late and changes nothing in the turn.
  if (e.seat != current_ || !Playing(e.seat)) {
    if (turn_order_ == TurnOrder::Strict)
      return Refused(Playing(e.seat) ? Refusal::RollOutOfTurn : Refusal::SeatNotPlaying);
    result.effects.late = true;
    return result;
  }
  if (turn_order_ == TurnOrder::Strict && phase_ != TurnPhase::Roll)
    return Refused(Refusal::RollNotDue);

  // Save the count from before this roll, as the next lines overwrite it.
  sixes_before_ = sixes_in_row_;
  const SixesCount sixes = CountSixes(e.value, sixes_in_row_);
  sixes_in_row_ = sixes.sixesInRow;
  result.effects.rollAgain = sixes.rollAgain;
  if (sixes.forfeitsTurn) {
    // A forfeited roll leaves no value to play; the turn now waits for its end.
    pending_roll_ = 0;
    phase_ = TurnPhase::End;
    result.effects.forfeitsTurn = true;
    return result;
  }
  pending_roll_ = e.value;
  // With no pawn to move, the turn skips the Move phase and waits for its end.
  if (MovablePawns(e.seat, e.value).empty()) {
    phase_ = TurnPhase::End;
    result.effects.noMove = true;
  } else {
    phase_ = TurnPhase::Move;
  }
  return result;
}

ApplyResult MatchState::Move(const MoveEvent& e) {
  const bool holdsTurn = e.seat == current_ && Playing(e.seat);
  if (turn_order_ == TurnOrder::Strict) {
    if (!holdsTurn)
      return Refused(Playing(e.seat) ? Refusal::MoveOutOfTurn : Refusal::SeatNotPlaying);
    // The value must equal the pending roll: after a 4, a move by 3 is refused.
    if (phase_ != TurnPhase::Move || e.value != pending_roll_)
      return Refused(Refusal::MoveNotRolled);
  }

  const PawnId mover = BoardPawn(e.seat, e.pawn);
  // Path indexes before the move, to tell afterwards which pawns were sent back. Absent seats'
  // entries stay unset, and the comparison below skips the same ones.
  std::array<int, Board::kSeats * Board::kPawnsPerSeat> before;
  for (int s = 0; s < seatCount(); ++s)
    for (int p = 0; p < Board::kPawnsPerSeat; ++p)
      before[s * Board::kPawnsPerSeat + p] = PathIndex(s, p);
  const std::optional<LandingOutcome> landing = PlayMove(position_, mover, e.value);
  if (!landing) return Refused(Refusal::MoveNotAllowed);

  ApplyResult result;
  for (int s = 0; s < seatCount(); ++s)
    for (int p = 0; p < Board::kPawnsPerSeat; ++p)
      if (before[s * Board::kPawnsPerSeat + p] != kInBase && PathIndex(s, p) == kInBase)
        result.effects.captured.push_back({s, p});
  result.effects.allPawnsHome = landing->seatFinished;
  // A late move has changed the board, but the turn, its phase and the pending roll belong to
  // another seat and stay as they are.
  if (!holdsTurn) {
    result.effects.late = true;
    return result;
  }
  // The roll's own six counts with what the landing earned.
  const bool rolledSix = pending_roll_ == kSix;
  pending_roll_ = 0;
  // A rolled six or a landing that earns a roll returns the phase to Roll, but both together still
  // give one roll. A seat with all pawns home gets none.
  result.effects.rollAgain = !landing->seatFinished && (rolledSix || landing->rollAgain);
  phase_ = result.effects.rollAgain ? TurnPhase::Roll : TurnPhase::End;
  return result;
}

ApplyResult MatchState::TurnEnd(const TurnEndEvent& e) {
  // Required in both orders, so a repeated turn end cannot skip a seat: once seat 0 has passed to
  // seat 1, a second end for seat 0 is refused.
  if (e.seat != current_ || !Playing(e.seat)) return Refused(Refusal::TurnEndNotCurrent);
  // A timeout may end the turn in any phase, even before the roll.
  if (turn_order_ == TurnOrder::Strict && !e.timedOut && phase_ != TurnPhase::End)
    return Refused(Refusal::TurnEndNotDue);
  ApplyResult result;
  result.effects.nextSeat = PassFrom(e.seat);
  return result;
}

ApplyResult MatchState::Finish(const FinishEvent& e) {
  if (!Playing(e.seat)) return Refused(Refusal::SeatNotPlaying);
  // A player whose every opponent is gone takes his place without the board.
  if (turn_order_ == TurnOrder::Strict && FinishedPawns(e.seat) < Board::kPawnsPerSeat &&
      PlayingCount() > 1)
    return Refused(Refusal::FinishNotOnBoard);

  ApplyResult result;
  seats_[e.seat].status = SeatStatus::Finished;
  // Places count from 0 here, taken before the seat is added: the first to finish gets 0, while
  // PrizeOfPlace counts from 1.
  result.effects.place = static_cast<int>(finishing_order_.size());
  finishing_order_.push_back(e.seat);
  // The seat is no longer counted as playing, so the turn passes only while at least two others
  // remain. With one left, current_ stays on the finisher.
  if (e.seat == current_ && PlayingCount() >= 2) result.effects.nextSeat = PassFrom(e.seat);
  return result;
}

ApplyResult MatchState::Leave(const LeaveEvent& e) {
  if (!Playing(e.seat)) return Refused(Refusal::SeatNotPlaying);
  seats_[e.seat].status = SeatStatus::Out;
  // Clear the leaver's pawns off the path, so they no longer stand in the others' way.
  for (int p = 0; p < Board::kPawnsPerSeat; ++p) position_.Place(BoardPawn(e.seat, p), kInBase);
  ApplyResult result;
  if (e.seat == current_ && PlayingCount() > 1) result.effects.nextSeat = PassFrom(e.seat);
  return result;
}

// Only the flag changes: an away seat still plays and keeps its turn until that is ended.
ApplyResult MatchState::Away(const AwayEvent& e) {
  seats_[e.seat].away = e.away;
  return {};
}

ApplyResult MatchState::ReturnPawn(const ReturnPawnEvent& e) {
  // Under the Strict order Move itself sends captured pawns back, so a separate return is never
  // needed.
  if (turn_order_ == TurnOrder::Strict) return Refused(Refusal::PawnNotReturnable);
  position_.Place(BoardPawn(e.seat, e.pawn), kInBase);
  return {};
}

// Builds a new match with the same seats, board, order and current seat but other pawns. The
// phase, pending roll, count of sixes and finishing order are not carried over.
MatchState WithPawns(const MatchState& match, const BoardPosition& pawns) {
  MatchSetup setup;
  setup.board = match.board().kind();
  setup.seats = match.seats();
  setup.firstSeat = match.current();
  setup.turnOrder = match.turnOrder();
  return MatchState(setup, pawns);
}

}  // namespace zelmora
