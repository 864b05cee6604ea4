#include "match/online/room_history.h"

#include <optional>

#include "rules/match_events.h"

namespace zelmora {
namespace {

class HistoryReader {
 public:
  explicit HistoryReader(const RoomHistory& history)
      : history_(history), result_{history.start, 0, {}} {}

  HistoryResult Run() {
    PlayComputerTurns();
    for (const HistoryEvent& e : history_.events) Read(e);
    return std::move(result_);
  }

 private:
  MatchState& state() { return result_.state; }

  void PlayComputerTurns() {
    if (!zelmora::PlayComputerTurns(state(), history_.botScript, result_.botCounter))
      result_.skipped.push_back("computer turns that never end");
  }

  // The room event as a match event, or nothing (skipped) when it does not
  // decode or names no seat.
  std::optional<MatchEvent> Decode(const HistoryEvent& e) {
    switch (e.code) {
      case Code(EnumGame::DiceRoll):
        if (const auto roll = DecodeDiceRoll(e.payload)) return RollEvent{roll->seat, roll->value};
        break;
      case Code(EnumGame::PawnMove):
        if (const auto move = DecodePawnMove(e.payload))
          return MoveEvent{move->seat, move->pawn, move->value};
        break;
      case Code(EnumRoomEvent::NextPlayerTurn):
        if (const auto seat = DecodeNextPlayerTurn(e.payload)) return TurnEndEvent{*seat};
        break;
      case Code(EnumRoomEvent::FinishedGame):
        if (const auto id = DecodeFinishedGame(e.payload)) return FinishEvent{state().SeatOf(*id)};
        break;
      default:
        return std::nullopt;
    }
    result_.skipped.push_back("event " + std::to_string(e.code) + " that does not decode");
    return std::nullopt;
  }

  void Read(const HistoryEvent& e) {
    const std::optional<MatchEvent> event = Decode(e);
    if (!event) return;
    // Who was master client when a turn end was sent is not kept: any
    // player of the match may have passed an expired turn.
    const EventSender sender = EventSender::Remote(e.sender, /*passesOtherTurns=*/true);
    if (const Refusal r = state().CheckSender(*event, sender); r != Refusal::None) {
      result_.skipped.push_back("event " + std::to_string(e.code) + ": " +
                                std::string(RefusalName(r)));
      return;
    }
    if (std::holds_alternative<RollEvent>(*event) || std::holds_alternative<TurnEndEvent>(*event))
      SettleLeaversBefore(std::visit([](const auto& v) { return v.seat; }, *event));
    const ApplyResult result = state().Apply(*event, sender);
    if (result.refusal == Refusal::MoveNotAllowed)
      result_.skipped.push_back("PawnMove the board does not allow");
    // Turn ends and finishes announced twice, and late rolls, change nothing.
    if (result.effects.nextSeat) PlayComputerTurns();
  }

  // A roll or turn end of `seat` while a departed player holds the turn:
  // he left before it.
  void SettleLeaversBefore(int seat) {
    for (;;) {
      const int current = state().current();
      if (current == seat || !state().Playing(current) ||
          state().seat(current).kind != SeatKind::Human ||
          (current < static_cast<int>(history_.present.size()) && history_.present[current]) ||
          state().PlayingCount() <= 1)
        return;
      state().Apply(LeaveEvent{current});
      PlayComputerTurns();
    }
  }

  const RoomHistory& history_;
  HistoryResult result_;
};

}  // namespace

HistoryResult ApplyRoomHistory(const RoomHistory& history) {
  return HistoryReader(history).Run();
}

}  // namespace zelmora
