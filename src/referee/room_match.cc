/*
 * Runs one match by applying rolls, events, departures and clock passes to a single MatchState.
 * Each accepted one is logged and then goes through Settle, which plays the computer seats that
 * are due, gathers new places, detects the end and restarts the turn clock. Until Start has built
 * the state, rolls and events are refused and presence is ignored. New places and the end are kept
 * until they are taken, and each is handed out once.
 */
#include "referee/room_match.h"

#include <algorithm>
#include <limits>

#include "rules/seat_order.h"

namespace zelmora::referee {

RoomMatch::RoomMatch(uint64_t seed, services::RoomKind kind, DiceStats& stats, TurnClock clock)
    : kind_(kind), clock_(clock), dice_(seed, kind, stats) {}

void RoomMatch::NoteComputerSeat(const std::string& id) {
  if (started() || !IsComputerSeatId(id)) return;
  if (std::find(computer_seats_.begin(), computer_seats_.end(), id) == computer_seats_.end())
    computer_seats_.push_back(id);
}

void RoomMatch::Start(MatchFacts facts, int64_t now_ms) {
  if (started()) return;
  state_.emplace(OnlineMatchSetup(facts.board, facts.ids, facts.firstSeat, TurnOrder::Strict));
  script_ = std::move(facts.script);
  turn_started_ms_ = last_activity_ms_ = now_ms;
  if (log_) log_->Started(*state_, now_ms);
  // No event opens the match, so a made-up result names the first seat as next: Settle then plays
  // any computer seats ahead of the first human. The -1 says that no turn ended.
  ApplyResult start;
  start.effects.nextSeat = state_->current();
  Settle(start, -1, now_ms);
}

RoomMatch::Rolled RoomMatch::RollFor(int seat, const EventSender& sender, int64_t now_ms) {
  if (!state_) return {Refusal::SeatOutOfRange, 0};
  MatchState& state = *state_;
  // The checks of a roll that do not depend on its value, before the die
  // moves: a refused request costs the seat no value.
  if (const Refusal r = state.CheckSender(RollEvent{seat, 1}, sender); r != Refusal::None)
    return {r, 0};
  if (!state.Playing(seat)) return {Refusal::SeatNotPlaying, 0};
  if (seat != state.current()) return {Refusal::RollOutOfTurn, 0};
  if (state.phase() != TurnPhase::Roll) return {Refusal::RollNotDue, 0};
  const int value = dice_.Roll(seat);
  const RollEvent event{seat, value};
  const ApplyResult result = state.Apply(event, sender);
  if (!result.accepted()) return {result.refusal, 0};
  Logged(event, result, now_ms);
  // Set before Settle, which clears it again if this roll handed the turn on.
  seat_acted_ms_ = now_ms;
  Settle(result, seat, now_ms);
  return {Refusal::None, value};
}

RoomMatch::Applied RoomMatch::Apply(MatchEvent event, const EventSender& sender, int64_t now_ms) {
  if (!state_) return {Outcome::Refused, Refusal::SeatOutOfRange};
  // The sender's own timedOut is overwritten, so a device cannot declare a turn expired.
  if (auto* end = std::get_if<TurnEndEvent>(&event)) end->timedOut = TurnExpired(now_ms);
  // Read before the event is applied, since applying it may move the turn to another seat.
  const int current = state_->current();
  const ApplyResult result = state_->Apply(event, sender);
  if (result.accepted()) {
    Logged(event, result, now_ms);
    if (std::holds_alternative<RollEvent>(event) || std::holds_alternative<MoveEvent>(event))
      seat_acted_ms_ = now_ms;
    Settle(result, current, now_ms);
    return {};
  }
  const int seat = std::visit([](const auto& e) { return e.seat; }, event);
  const bool repeated =
      (std::holds_alternative<TurnEndEvent>(event) &&
       result.refusal == Refusal::TurnEndNotCurrent && seat == last_ended_seat_) ||
      (std::holds_alternative<FinishEvent>(event) && result.refusal == Refusal::SeatNotPlaying &&
       state_->seat(seat).status == SeatStatus::Finished);
  return {repeated ? Outcome::Repeated : Outcome::Refused, result.refusal};
}

void RoomMatch::Presence(const std::string& id, bool away, bool gone, int64_t now_ms) {
  if (!state_) return;
  const int seat = state_->SeatOf(id);
  if (seat < 0 || state_->seat(seat).kind != SeatKind::Human) return;
  if (!gone) {
    // Going away or coming back skips Settle, so it does not push back the moment the server
    // passes the seat.
    state_->Apply(AwayEvent{seat, away});
    return;
  }
  const int current = state_->current();
  const LeaveEvent event{seat};
  const ApplyResult result = state_->Apply(event);
  if (!result.accepted()) return;
  Logged(event, result, now_ms);
  Settle(result, current, now_ms);
}

// With the default clock, a turn started at 100000 with a roll at 105000 counts as expired from
// 122000 (105000 + 20000 - 3000).
bool RoomMatch::TurnExpired(int64_t now_ms) const {
  return now_ms >=
         std::max(turn_started_ms_, seat_acted_ms_) + clock_.turn_ms - clock_.tolerance_ms;
}

int64_t RoomMatch::PassDueMs() const {
  if (!state_ || ended_) return std::numeric_limits<int64_t>::max();
  const int seat = state_->current();
  if (!state_->Playing(seat) || state_->seat(seat).kind != SeatKind::Human)
    return std::numeric_limits<int64_t>::max();
  // With the default clock, a turn started at 100000 after three computer rolls is passed at
  // 142000 (112000 + 30000). An event accepted at 115000 moves that to 145000.
  return std::max(turn_started_ms_ + computer_rolls_before_ * clock_.computer_roll_ms,
                  last_activity_ms_) +
         clock_.turn_ms + clock_.grace_ms;
}

std::optional<int> RoomMatch::PassIfDue(int64_t now_ms) {
  // Without a match under way the due time is the largest int64_t, which returns here before
  // state_ is read.
  if (now_ms < PassDueMs()) return std::nullopt;
  const int seat = state_->current();
  const TurnEndEvent event{seat, /*timedOut=*/true};
  const ApplyResult result = state_->Apply(event);
  if (!result.accepted()) return std::nullopt;
  Logged(event, result, now_ms);
  Settle(result, seat, now_ms);
  return seat;
}

std::vector<int> RoomMatch::TakeNewPlaces() {
  // places_ only grows at its end, so a count of those taken is enough to find the new ones.
  std::vector<int> fresh(places_.begin() + static_cast<long>(places_taken_), places_.end());
  places_taken_ = places_.size();
  return fresh;
}

bool RoomMatch::TakeEnded() {
  if (!ended_ || end_taken_) return false;
  end_taken_ = true;
  return true;
}

void RoomMatch::Settle(const ApplyResult& result, int ended_seat, int64_t now_ms) {
  MatchState& state = *state_;
  last_activity_ms_ = now_ms;
  if (result.effects.nextSeat && ended_seat >= 0 && state.seat(ended_seat).kind == SeatKind::Human)
    last_ended_seat_ = ended_seat;
  if (result.effects.nextSeat) {
    // bot_counter_ runs on through the whole match, so the difference is what the computer seats
    // used just now.
    const int before = bot_counter_;
    PlayComputerTurns(state, script_, bot_counter_,
                      [&](const MatchEvent& event, const ApplyResult& applied) {
                        Logged(event, applied, now_ms);
                      });
    computer_rolls_before_ = bot_counter_ - before;
    turn_started_ms_ = now_ms;
    // Zero lets TurnExpired count from the new turn's start, not from the previous seat's last
    // action.
    seat_acted_ms_ = 0;
  }
  // Done after the computer turns, so a computer seat that finished in them gets its place in this
  // same call.
  for (int seat : state.finishingOrder())
    if (std::find(places_.begin(), places_.end(), seat) == places_.end()) places_.push_back(seat);
  if (ended_ || state.PlayingCount() >= 2) return;
  // The last seat still playing takes the last place there is.
  ended_ = true;
  for (int seat = 0; seat < state.seatCount(); ++seat)
    if (state.Playing(seat) && std::find(places_.begin(), places_.end(), seat) == places_.end())
      places_.push_back(seat);
}

}  // namespace zelmora::referee
