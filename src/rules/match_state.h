#pragma once
// The state of one match as a plain value: its seats, every pawn, whose turn
// it is, the sixes of the turn, the roll waiting for its move, the finishing
// order and who is away. Events change it only through Apply, which checks
// each event's sender and legality on the pure rules and says what the event
// did, or which rule refused it. A device, the replay of a room's history,
// the simulator and the game server all keep the match this way, so the
// checks exist once.
//
// Seats are the match's seats (the order every device agrees on); each one
// plays on a seat of the board (`boardSeat`), which only decides where its
// pawns walk. Pawns are numbered 0 … 3 within their seat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/board.h"
#include "rules/board_position.h"

namespace zelmora {

// The board of that kind, built once and never changed; a match state
// refers to it, so copies of the state stay cheap.
const Board& StandardBoard(BoardKind kind);

enum class SeatKind : uint8_t { Human, Computer };

enum class SeatStatus : uint8_t {
  Playing,
  Finished,  // took a place
  Out,       // left the match; its pawns went back to their base
};

struct MatchSeat {
  std::string id;  // the player's id; a computer seat's is "_BOT" and its slot
  SeatKind kind = SeatKind::Human;
  int boardSeat = 0;  // 0 … 3, distinct per seat
  SeatStatus status = SeatStatus::Playing;
  bool away = false;  // lost the connection and keeps the place

  friend bool operator==(const MatchSeat&, const MatchSeat&) = default;
};

// How strictly turns are kept. Without a referee, the announcements of
// different devices race (a player's own roll against the master client's
// pass of his expired turn), so a device plays a roll or move of a seat
// that no longer holds the turn on the board rather than lose it. A referee
// sees one order and refuses them.
enum class TurnOrder : uint8_t { Relayed, Strict };

struct MatchSetup {
  BoardKind board = BoardKind::Classic;
  std::vector<MatchSeat> seats;  // 2 … 4, on distinct board seats
  int firstSeat = 0;
  TurnOrder turnOrder = TurnOrder::Relayed;
};

// Events, each naming the seat it is about (as the room events do).
struct RollEvent {
  int seat = 0;
  int value = 0;  // 1 … 6
};
struct MoveEvent {
  int seat = 0;
  int pawn = 0;
  int value = 0;  // the roll played
};
// The seat's turn ends: it passes, has no move, or its time ran out.
struct TurnEndEvent {
  int seat = 0;
  bool timedOut = false;
};
// The seat takes the next place.
struct FinishEvent {
  int seat = 0;
};
// The seat's player left the match for good.
struct LeaveEvent {
  int seat = 0;
};
// The seat's player lost (`away`) or regained his connection.
struct AwayEvent {
  int seat = 0;
  bool away = true;
};
// The pawn goes back to its base without a capture. The room protocol has
// the event, though no device sends it.
struct ReturnPawnEvent {
  int seat = 0;
  int pawn = 0;
};
using MatchEvent = std::variant<RollEvent, MoveEvent, TurnEndEvent, FinishEvent, LeaveEvent,
                                AwayEvent, ReturnPawnEvent>;

// Who an event comes from. This device's own decisions (its player's taps,
// the computer seats every device plays) are local; an event received from
// the room names its sender.
struct EventSender {
  bool local = true;
  // The sender's player id; empty when the room no longer knows him (he
  // left since), which is accepted: the devices that heard him live checked.
  std::string id;
  // The sender may end other seats' turns (the master client passes
  // expired turns).
  bool passesOtherTurns = false;

  static EventSender Local() { return {}; }
  static EventSender Remote(std::string id, bool passesOtherTurns = false) {
    return {false, std::move(id), passesOtherTurns};
  }
};

// The rule that refused an event.
enum class Refusal : uint8_t {
  None,
  SeatOutOfRange,     // no seat with that index
  PawnOutOfRange,     // no pawn with that number
  ValueOutOfRange,    // a die shows 1 … 6
  NotSendersSeat,     // the sender does not play that seat
  ComputerSeat,       // every device plays the computer seats; none is received
  SeatNotPlaying,     // the seat finished or left
  RollOutOfTurn,      // the seat does not hold the turn
  RollNotDue,         // the turn's roll waits for its move, or the turn must end
  MoveOutOfTurn,      // the seat does not hold the turn
  MoveNotRolled,      // no roll waits, or it shows another value
  MoveNotAllowed,     // the pawn may not move that value
  TurnEndNotCurrent,  // the seat does not hold the turn (its end was announced already)
  TurnEndNotDue,      // the turn may go on: a roll or move is still due
  FinishNotOnBoard,   // the seat's pawns are not all home and others still play
  PawnNotReturnable,  // a pawn goes home only when captured
};

// A short text for logs and counters, e.g. "roll by a seat not holding the turn".
std::string_view RefusalName(Refusal refusal);

// What an accepted event did.
struct MatchEffects {
  // Pawns sent back to their base by a move (match seats).
  std::vector<PawnId> captured;
  // The seat rolls again: a six that is not the third, a capture, or a pawn
  // home that was not its last.
  bool rollAgain = false;
  // A third six: not played, the turn ends.
  bool forfeitsTurn = false;
  // The roll has no pawn to move: the turn ends.
  bool noMove = false;
  // The move brought the seat's last pawn home: its finish is due.
  bool allPawnsHome = false;
  // A roll or move of a seat that no longer held the turn, played on the
  // board only (relayed turn order).
  bool late = false;
  // The place taken by a finish (0 is first).
  int place = -1;
  // The seat that holds the turn after the event, when the event moved it.
  std::optional<int> nextSeat;
};

struct ApplyResult {
  Refusal refusal = Refusal::None;
  MatchEffects effects;

  bool accepted() const { return refusal == Refusal::None; }
};

// Where the current turn stands.
enum class TurnPhase : uint8_t {
  Roll,  // the seat rolls next
  Move,  // a roll waits for its move
  End,   // the turn ends next (no move, a third six, or a move without another roll)
};

class MatchState {
 public:
  // A match at its start: every pawn in its base, the turn at `firstSeat`
  // or the first seat after it that plays.
  explicit MatchState(const MatchSetup& setup);
  // A match under way: its pawns where `pawns` has them (by board seat) and
  // the turn at `setup.firstSeat` as given.
  MatchState(const MatchSetup& setup, const BoardPosition& pawns);

  // Checks `event` from `sender` and, when accepted, applies it.
  ApplyResult Apply(const MatchEvent& event, const EventSender& sender = EventSender::Local());
  // The first part of Apply's checks, which the match's course does not
  // change: the event names a seat, pawn and value that exist, and its
  // sender may speak for that seat. None when they pass.
  Refusal CheckSender(const MatchEvent& event, const EventSender& sender) const;

  const Board& board() const { return position_.board(); }
  TurnOrder turnOrder() const { return turn_order_; }
  int seatCount() const { return static_cast<int>(seats_.size()); }
  const MatchSeat& seat(int seat) const { return seats_[seat]; }
  const std::vector<MatchSeat>& seats() const { return seats_; }
  // The seat with player id `id`, or −1.
  int SeatOf(std::string_view id) const;
  bool Playing(int seat) const;
  int PlayingCount() const;

  // Whose turn it is.
  int current() const { return current_; }
  TurnPhase phase() const { return phase_; }
  // Sixes rolled in a row in the current turn.
  int sixesInRow() const { return sixes_in_row_; }
  // Sixes in a row before the pending roll.
  int sixesBefore() const { return sixes_before_; }
  // The current seat's roll that has not been moved (0: none); it stays
  // when no pawn can move it, until the turn ends.
  int pendingRoll() const { return pending_roll_; }
  // Seats in the order they took their places.
  const std::vector<int>& finishingOrder() const { return finishing_order_; }

  // A pawn's path index (kInBase in its base) and the pawns of a seat home.
  int PathIndex(int seat, int pawn) const;
  int FinishedPawns(int seat) const;
  PawnId BoardPawn(int seat, int pawn) const { return {seats_[seat].boardSeat, pawn}; }
  // The pawns by board seat, for the move scores and the trace.
  const BoardPosition& position() const { return position_; }
  // The pawns of `seat` that may move `value`, in pawn order.
  std::vector<int> MovablePawns(int seat, int value) const;

  friend bool operator==(const MatchState&, const MatchState&) = default;

 private:
  ApplyResult Roll(const RollEvent& e);
  ApplyResult Move(const MoveEvent& e);
  ApplyResult TurnEnd(const TurnEndEvent& e);
  ApplyResult Finish(const FinishEvent& e);
  ApplyResult Leave(const LeaveEvent& e);
  ApplyResult Away(const AwayEvent& e);
  ApplyResult ReturnPawn(const ReturnPawnEvent& e);
  bool SeatExists(int seat) const { return seat >= 0 && seat < seatCount(); }
  // Moves the turn to the next playing seat after `seat` (it stays with
  // none) and starts it.
  int PassFrom(int seat);

  std::vector<MatchSeat> seats_;
  BoardPosition position_;
  TurnOrder turn_order_;
  int current_ = 0;
  TurnPhase phase_ = TurnPhase::Roll;
  int sixes_in_row_ = 0;
  int sixes_before_ = 0;
  int pending_roll_ = 0;
  std::vector<int> finishing_order_;
};

// `match` with its pawns where `pawns` (by board seat) has them; its seats,
// turn and turn order stay: a match set up part-way.
MatchState WithPawns(const MatchState& match, const BoardPosition& pawns);

}  // namespace zelmora
