#pragma once
// The match's news on its board, for every match kind: a short banner over
// the board for a roll without a move, a third six, a capture or a pawn
// home that gives another roll and a turn that timed out, and under each
// seat's die its last rolls. The match controllers hand it every event
// their match accepted (one call where they apply events); what it says is
// rules/match_news.h's.
//
// Objects (below the board root): "MatchNews" with its label "Text"; under
// each seat's die "RollHistory".

#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "rules/match_news.h"

namespace zelmora {

class MatchNewsBoard : public engine::Component {
 public:
  // How long a message stays, and how long a roll's message waits for the
  // die's roll to show its value first.
  static constexpr double kShowSeconds = 2.0;
  static constexpr double kRollSeconds = 0.6;

  // The news of the board whose root is `board`, added on first use.
  static MatchNewsBoard& Of(engine::SceneObject& board);

  // `event`, as `after` accepted it with `result`: the seat's rolls, and its
  // message when it has one. Seats are named after GameManager's seats.
  void Heard(const MatchEvent& event, const ApplyResult& result, const MatchState& after);

  const RollHistory& history() const { return history_; }
  // The message shown now; empty when none is.
  std::string Shown() const;

 private:
  void Show(const std::string& text);
  void ShowRolls(int seat);
  engine::Label& Banner();

  RollHistory history_;
  engine::Ref<engine::SceneObject> banner_;
  engine::Ref<engine::Label> text_;
};

}  // namespace zelmora
