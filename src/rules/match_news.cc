/*
 * Picks at most one message for an applied event, words it for a named seat, and keeps a short
 * roll history per seat. The news comes from the effects the match reported, so an event has to be
 * applied first and the state passed in must be the one after it.
 */
#include "rules/match_news.h"

#include <variant>

namespace zelmora {

std::optional<MatchNews> NewsOf(const MatchEvent& event, const ApplyResult& result,
                                const MatchState& after) {
  if (!result.accepted()) return std::nullopt;
  const MatchEffects& effects = result.effects;
  if (const auto* roll = std::get_if<RollEvent>(&event)) {
    if (effects.forfeitsTurn) return MatchNews{NewsKind::ThirdSix, roll->seat, roll->value};
    if (effects.noMove) return MatchNews{NewsKind::NoMove, roll->seat, roll->value};
    return std::nullopt;
  }
  if (const auto* move = std::get_if<MoveEvent>(&event)) {
    // A move is news only when it earned another roll. One that brings the seat's last pawn home
    // earns none and so stays silent here.
    if (!effects.rollAgain) return std::nullopt;
    // A capture is named ahead of a pawn reaching home. If neither happened, the extra roll came
    // from the six itself, which gets no message.
    if (!effects.captured.empty())
      return MatchNews{NewsKind::CaptureRollsAgain, move->seat, move->value};
    if (after.PathIndex(move->seat, move->pawn) == after.board().finalIndex())
      return MatchNews{NewsKind::HomeRollsAgain, move->seat, move->value};
    return std::nullopt;
  }
  // A turn ended by its player is no news; a timed-out one carries 0, as no roll belongs to it.
  if (const auto* end = std::get_if<TurnEndEvent>(&event); end && end->timedOut)
    return MatchNews{NewsKind::TimedOut, end->seat, 0};
  return std::nullopt;
}

std::string NewsText(const MatchNews& news, std::string_view name) {
  const std::string who(name);
  switch (news.kind) {
    case NewsKind::NoMove:
      return who + " rolled " + std::to_string(news.value) + ": no move";
    case NewsKind::ThirdSix:
      return who + ": third six, turn over";
    case NewsKind::CaptureRollsAgain:
      return who + " captured! Another roll";
    case NewsKind::HomeRollsAgain:
      return who + ": pawn home! Another roll";
    case NewsKind::TimedOut:
      return who + ": time ran out";
  }
  return who;
}

void RollHistory::Note(const MatchEvent& event, const ApplyResult& result) {
  const auto* roll = std::get_if<RollEvent>(&event);
  if (!roll || !result.accepted() || roll->seat < 0 || roll->seat >= kSeats) return;
  auto& rolls = rolls_[static_cast<size_t>(roll->seat)];
  rolls.push_back(roll->value);
  // The roll is added before trimming, so the sixth roll of a seat drops its first and five
  // remain.
  if (rolls.size() > kKept) rolls.pop_front();
}

std::vector<int> RollHistory::Of(int seat) const {
  if (seat < 0 || seat >= kSeats) return {};
  const auto& rolls = rolls_[static_cast<size_t>(seat)];
  // Returns a copy, which later rolls do not change.
  return {rolls.begin(), rolls.end()};
}

std::string RollHistoryText(std::span<const int> rolls) {
  std::string text;
  for (int value : rolls) {
    if (!text.empty()) text += ' ';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace zelmora
