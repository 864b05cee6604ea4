/*
 * Plays a board by alternating two steps: a look picks a tappable die or, failing that, a pawn and
 * stores it with a due time, and a later update presses it and clears the slot. At most one tap is
 * pending at a time. The frame-skipping queries read the same due time, so they agree with the
 * update on when a tap acts.
 */
#include "tools/person_driver.h"

#include <vector>

#include "board/pawn_controller.h"
#include "engine/app_context.h"
#include "engine/clock.h"
#include "engine/scene_object.h"
#include "match/pass_play_gui_controller.h"

namespace zelmora {

namespace {

bool Tappable(const engine::Button* button) {
  return button && button->interactable && button->isActiveAndEnabled();
}

}  // namespace

// The match is exact and case-sensitive: "smart" is accepted, "Smart" gives nullopt.
std::optional<PlayPolicy> ParsePlayPolicy(std::string_view text) {
  if (text == "first") return PlayPolicy::First;
  if (text == "random") return PlayPolicy::Random;
  if (text == "smart") return PlayPolicy::Smart;
  return std::nullopt;
}

PassPlayGUIController* PersonDriver::Board() {
  if (board_) return board_.get();
  // The pointers below live as long as the board: they are dropped with it.
  dice_.clear();
  pawns_.clear();
  // ChoosePawn regroups only when this size differs from the seat count, so without the clear a
  // new board with as many seats would keep the old board's pawns.
  seatPawns_.clear();
  board_ = app().scene().GetComponentInChildren<PassPlayGUIController>();
  if (!board_) return nullptr;
  for (auto& die : board_->PlayersDices)
    if (auto* button = die ? die->GetComponentInChildren<engine::Button>() : nullptr)
      dice_.push_back(button);
  for (auto& seat : board_->PlayersPawns)
    for (auto& pawn : seat)
      if (auto* button = pawn ? pawn->button() : nullptr) pawns_.push_back({pawn.get(), button});
  return board_.get();
}

bool PersonDriver::UpdateActs() {
  // due_ is tested too because pending_ can go empty while waiting; the decision still has to run
  // out and be cleared by Update.
  return (pending_ || due_ > 0) && !Waiting(app().clock().time());
}

long PersonDriver::QuietFrames(const engine::Clock& clock, double dt, long limit) {
  // A copy is advanced, so the look below uses the time the coming frame will have and sets the
  // same due time that frame's Update would.
  engine::Clock next = clock;
  next.Advance(dt);
  if (!pending_ && due_ <= 0) Look(next.time());
  if (!pending_ && due_ <= 0) return limit;
  // Counts the frames before the tap is due. With dt 1/30, normal time scale and a tap due 0.3 s
  // after the coming frame, frames 0 to 8 wait and 9 is returned, or the limit if smaller.
  for (long frame = 0; frame < limit; ++frame) {
    if (!Waiting(next.time())) return frame;
    next.Advance(dt);
  }
  return limit;
}

void PersonDriver::Update() {
  const double now = app().clock().time();
  if (pending_ || due_ > 0) {
    if (Waiting(now)) return;
    // The moment may have passed (the clock ran out): tap only what is still there.
    if (Tappable(pending_.get()) && pending_->Press()) ++taps_;
    // Cleared whether or not the press took, so the next update can look again.
    pending_ = nullptr;
    due_ = 0;
    return;
  }
  Look(now);
}

void PersonDriver::Look(double now) {
  // Nothing changed since the last look found nothing.
  if (lookedAt_ == app().changeCount()) return;
  // Noted before the board is searched for, so a scene without a board is not searched again until
  // something changes.
  lookedAt_ = app().changeCount();
  PassPlayGUIController* board = Board();
  if (!board || board->FinishWindowActive) return;
  for (engine::Button* button : dice_) {
    if (Tappable(button)) {
      Schedule(button, now);
      return;
    }
  }
  if (engine::Button* pawn = ChoosePawn(*board)) Schedule(pawn, now);
}

engine::Button* PersonDriver::ChoosePawn(PassPlayGUIController& board) {
  const int seats = static_cast<int>(board.playerObjects.size());
  if (seats == 0 || board.currentPlayerIndex() >= seats) return nullptr;
  // Grouping waits until the seats exist and is then kept. Inactive pawns and those of seats
  // outside the match are left out.
  if (static_cast<int>(seatPawns_.size()) != seats) {
    seatPawns_.assign(seats, {});
    for (const Pawn& pawn : pawns_)
      if (pawn.pawn->sceneObject().activeSelf() && pawn.pawn->playerIndex < seats)
        seatPawns_[pawn.pawn->playerIndex].push_back(pawn);
  }
  std::vector<PawnController*>& highlighted = highlighted_;
  highlighted.clear();
  for (const Pawn& pawn : seatPawns_[board.currentPlayerIndex()])
    if (Tappable(pawn.button)) highlighted.push_back(pawn.pawn);
  if (highlighted.empty()) return nullptr;
  PawnController* chosen = highlighted.front();
  switch (policy_) {
    case PlayPolicy::First:
      break;
    case PlayPolicy::Random:
      chosen = highlighted[random_.Range(0, static_cast<int>(highlighted.size()))];
      break;
    case PlayPolicy::Smart: {
      // Starting from the first pawn's own score works for negative scores too, and the strict
      // comparison keeps the earlier pawn on ties: scores 4, 7, 7 choose the second.
      int best = chosen->GetMoveScore(board.steps);
      for (PawnController* pawn : highlighted) {
        const int score = pawn->GetMoveScore(board.steps);
        if (score > best) {
          best = score;
          chosen = pawn;
        }
      }
      break;
    }
  }
  return chosen->button();
}

void PersonDriver::Schedule(engine::Button* button, double now) {
  pending_ = button;
  // The upper bound is exclusive, hence the + 1: the defaults 3 and 12 draw 3 to 12 tenths, a wait
  // of 0.3 to 1.2 s.
  due_ = now + random_.Range(minDelayTenths, maxDelayTenths + 1) / 10.0;
}

}  // namespace zelmora
