/*
 * Decides what follows a roll. HighlightPawnsToMove collects the current seat's movable pawns, has
 * DecideMoveOffer pick an action and carries it out: it passes the turn, plays a pawn or waits for
 * a tap. The match from LiveMatch supplies the turn state, while the derived controller supplies
 * the clock and the actual passing of the turn. `steps` and `movablePawns` stay set after the
 * offer, and the landing hint reads them.
 */
#include "board/move_controller.h"

#include <string>

#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "core/config/play_options.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "rules/move_offer.h"

namespace zelmora {

using engine::Ref;

namespace {
constexpr double kTurnPassDelay = 1.0;
}  // namespace

void MoveController::RollAgain(DiceController& die) {
  die.EnableShot();
}

void MoveController::HighlightPawnsToMove(int value) {
  // Cleared before the early returns below, so a forfeited roll leaves no pawn of the previous
  // roll on offer.
  movablePawns.clear();
  restartTimer();
  steps = value;

  const MatchState* match = LiveMatch();
  // The match has recorded this roll already, hence the count from before it: a six with two sixes
  // before it is the third and is not played.
  const SixesCount sixes = CountSixes(value, match ? match->sixesBefore() : 0);
  if (sixes.forfeitsTurn) {
    PassTurnInOneSecond(PassReason::ThirdSix);
    return;
  }

  auto& manager = GameManager::Instance();
  const auto current = manager.currentPlayer;
  if (!current) {
    app().log().Error("Move offer without a current seat");
    return;
  }
  const bool computer = current->isBot;
  std::vector<MoveCandidate> movable;
  for (size_t i = 0; i < current->pawns.size(); ++i) {
    auto* pawn = current->pawns[i] ? current->pawns[i]->GetComponent<PawnController>() : nullptr;
    if (!pawn || !pawn->CheckIfCanMove(value)) continue;
    movablePawns.emplace_back(pawn);
    if (logsPossiblePawns)
      app().log().Info("Possible Pawns available " + std::to_string(movablePawns.size()));
    // A candidate carries its position in movablePawns, not its pawn number. If pawns 1 and 3 can
    // move, their positions are 0 and 1, and decision.pawn uses the same numbering.
    movable.push_back({static_cast<int>(movablePawns.size() - 1), pawn->OnBoard(),
                       computer ? pawn->GetMoveScore(value) : 0});
  }

  const OfferDecision decision = DecideMoveOffer(movable, computer);
  PawnController* chosen = decision.pawn >= 0 ? movablePawns[decision.pawn].get() : nullptr;
  switch (decision.action) {
    case OfferAction::NoMovablePawn:
      app().log().Info("game controller call finish turn");
      // Halts the clock restarted above, so it does not run on during the second before the pass.
      PauseTimers();
      PassTurnInOneSecond(PassReason::NoMove);
      break;
    case OfferAction::AllInBaseLeaves:
      app().log().Info("All Pawns At Home");
      // Without auto-move the player taps one of the highlighted pawns.
      if (computer || AutoMoves(app().prefs(), manager.type)) chosen->PlayLocalMove();
      break;
    case OfferAction::OnlyPawnMoves:
      if (computer)
        StartRoutine(movePawn(Ref<PawnController>(chosen), false));
      else if (AutoMoves(app().prefs(), manager.type))
        chosen->PlayLocalMove();
      break;
    case OfferAction::ComputerChooses: {
      std::vector<int> pawns;
      for (const auto& pawn : movablePawns) pawns.push_back(pawn->index);
      // Takes pawn numbers but answers with a position: for {1, 3}, an answer of 1 means pawn 3.
      const int pick = ChooseComputerPawn(pawns, value, decision.pawn);
      const bool valid = pick >= 0 && pick < static_cast<int>(movablePawns.size());
      if (!valid) app().log().Error("Computer move " + std::to_string(pick) + " is not offered");
      // A pick outside the list falls back to the pawn DecideMoveOffer chose, so the computer seat
      // still moves.
      StartRoutine(movePawn(valid ? movablePawns[pick] : Ref<PawnController>(chosen), true));
      break;
    }
    case OfferAction::WaitForTap:
      break;
  }
}

bool MoveController::RollsAgain(int seat) const {
  const MatchState* match = LiveMatch();
  // Holding the turn is not enough: the seat must still be playing and the match must be back in
  // its roll phase.
  return match && match->current() == seat && match->Playing(seat) &&
         match->phase() == TurnPhase::Roll;
}

void MoveController::PassTurnInOneSecond(PassReason reason) {
  if (!GameGui) return;
  Invoke("PassTurn", kTurnPassDelay, [this, reason] { PassTurn(reason); });
}

void MoveController::PassTurn(PassReason reason) {
  SendFinishTurn(reason);
}

engine::Routine MoveController::movePawn(Ref<PawnController> pawn, bool delay) {
  if (delay) {
    const auto& delays = GameManager::Instance().botDelays;
    if (delays.empty()) {
      // The think times come with the match; without them the move is not
      // held back rather than dividing by an empty ring.
      app().log().Error("No computer think times; moving at once");
    } else {
      // The counter is advanced before use and wraps: with three delays and botCounter at 0,
      // successive moves wait for entries 1, 2 and 0.
      const size_t next = static_cast<size_t>(botCounter + 1) % delays.size();
      co_await engine::WaitSeconds(delays[next]);
    }
    ++botCounter;
  }
  // Checked after the wait, since the pawn may have been destroyed in the meantime.
  if (pawn) pawn->PlayOtherMove();
}

}  // namespace zelmora
