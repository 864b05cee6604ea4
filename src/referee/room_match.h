#pragma once
// The match of one room as the server referees it: its dice, and from the
// match's start a strict MatchState built from the room's seats (the seat
// order every device shares), to which every match event is applied before
// the room relays it. The computer seats are played from the room's bot
// script as every device plays them. The server's turn clock passes a seat
// whose device went silent. Pure: time comes in as milliseconds, and the
// same seed and events give the same match.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "referee/dice_stats.h"
#include "referee/match_outcomes.h"
#include "referee/room_dice.h"
#include "rules/computer_turns.h"
#include "rules/match_state.h"

namespace zelmora::referee {

// The turn times the referee keeps.
struct TurnClock {
  // A device's turn time; its own and the master's pass come after it.
  int64_t turn_ms = 20000;
  // A pass of an expired turn may come this much earlier on the server's
  // clock than on the device's.
  int64_t tolerance_ms = 3000;
  // The server passes a silent seat this long after any device would have.
  int64_t grace_ms = 10000;
  // What the devices take to show one computer roll before the next human
  // turn starts on them (think time and animation), at most.
  int64_t computer_roll_ms = 4000;
};

// What the room knows when its match starts.
struct MatchFacts {
  BoardKind board = BoardKind::Classic;
  // Active players' ids and the computer seats announced.
  std::vector<std::string> ids;
  int firstSeat = 0;  // the room's "fp"
  BotScript script;
};

// Hears a refereed match as it goes: its start, then every event applied
// to it (the computer seats' too, a presence's, the server's own passes).
class RoomMatchLog {
 public:
  virtual ~RoomMatchLog() = default;
  virtual void Started(const MatchState& state, int64_t now_ms) = 0;
  virtual void Applied(const MatchEvent& event, const ApplyResult& result, const MatchState& state,
                       int64_t now_ms) = 0;
};

class RoomMatch {
 public:
  // `stats` must outlive the match.
  RoomMatch(uint64_t seed, services::RoomKind kind, DiceStats& stats, TurnClock clock = {});

  services::RoomKind kind() const { return kind_; }
  bool started() const { return state_.has_value(); }
  bool ended() const { return ended_; }
  // Null before the start.
  const MatchState* state() const { return state_ ? &*state_ : nullptr; }
  RoomDice& dice() { return dice_; }
  // Seats in the order of their places so far.
  const std::vector<int>& places() const { return places_; }

  // Who hears the match from its start on (null: nobody); kept by the match.
  void SetLog(std::unique_ptr<RoomMatchLog> log) { log_ = std::move(log); }
  // A computer seat announced before the start.
  void NoteComputerSeat(const std::string& id);
  const std::vector<std::string>& computerSeats() const { return computer_seats_; }
  // The level the computer seats play (the script's; Normal before the start).
  ComputerLevel computerLevel() const { return script_.level; }
  // Fixes the seats and plays the computer seats up to the first human turn.
  void Start(MatchFacts facts, int64_t now_ms);

  // Checks a roll request of `seat` from `sender` and rolls it: the value,
  // or the rule that refused it.
  struct Rolled {
    Refusal refusal = Refusal::None;
    int value = 0;
  };
  Rolled RollFor(int seat, const EventSender& sender, int64_t now_ms);
  // Applies a match event from `sender` (a turn end's `timedOut` is the
  // server's own reading of the clock).
  enum class Outcome {
    Accepted,
    // A second announcement of what the match already has (the turn end of
    // the seat whose turn just ended, a finish already taken): it changes
    // nothing and is not relayed, and its sender did nothing wrong.
    Repeated,
    Refused,
  };
  struct Applied {
    Outcome outcome = Outcome::Accepted;
    Refusal refusal = Refusal::None;
  };
  Applied Apply(MatchEvent event, const EventSender& sender, int64_t now_ms);
  // The player of seat id `id` went away, came back or left.
  void Presence(const std::string& id, bool away, bool gone, int64_t now_ms);

  // Whether a pass of the current turn at `now_ms` finds it expired: its
  // time counts from the turn's start or the seat's last roll or move,
  // whichever is later (a device's clock starts again when its die lands).
  bool TurnExpired(int64_t now_ms) const;
  // When the server passes the current seat itself (the largest int64_t
  // when it never does: no match, the match over, a computer seat's turn).
  int64_t PassDueMs() const;
  // Passes the current seat's turn when due: the seat passed, or none.
  std::optional<int> PassIfDue(int64_t now_ms);

  // Places decided since the last call, in order.
  std::vector<int> TakeNewPlaces();
  // True once, when the match has just ended.
  bool TakeEnded();

 private:
  // After an accepted event, `ended_seat` holding the turn before it: the
  // computer seats' turns, the new places, the end, and the clock.
  void Settle(const ApplyResult& result, int ended_seat, int64_t now_ms);

  services::RoomKind kind_;
  TurnClock clock_;
  RoomDice dice_;
  std::vector<std::string> computer_seats_;
  std::optional<MatchState> state_;
  BotScript script_;
  int bot_counter_ = 0;
  // The clock of the current turn: when it started, the seat's last
  // accepted event, and the computer rolls the devices show before it.
  int64_t turn_started_ms_ = 0;
  int64_t last_activity_ms_ = 0;
  // The current seat's last accepted roll or move in this turn (0: none).
  int64_t seat_acted_ms_ = 0;
  int computer_rolls_before_ = 0;
  // The human seat whose turn ended last (−1: none yet).
  int last_ended_seat_ = -1;
  // Tells the log of an applied event.
  void Logged(const MatchEvent& event, const ApplyResult& result, int64_t now_ms) {
    if (log_) log_->Applied(event, result, *state_, now_ms);
  }

  std::unique_ptr<RoomMatchLog> log_;
  std::vector<int> places_;
  size_t places_taken_ = 0;
  bool ended_ = false;
  bool end_taken_ = false;
};

}  // namespace zelmora::referee
