// OnlineTurnController: players who lose their connection and come back, and
// this device joining its room again: the board rebuilt from the room's
// history.

#include <algorithm>
#include <string>

#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/tweens.h"
#include "match/online/online_move_controller.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"
#include "screens/coin_label.h"

namespace zelmora {

void OnlineTurnController::RememberPlayers() {
  const platform::RoomService* rooms = Rooms();
  if (const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr)
    for (const platform::RoomPlayer& player : room->players)
      actors_[player.actor_number] = player.nickname;
}

bool OnlineTurnController::PresentInRoom(const std::string& id) const {
  const platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (!room) return false;
  return std::any_of(room->players.begin(), room->players.end(), [&](const auto& player) {
    return player.nickname == id && (!player.is_inactive || player.connection_lost);
  });
}

void OnlineTurnController::OnPlayerEnteredRoom(const platform::RoomPlayer& player) {
  actors_[player.actor_number] = player.nickname;
  const int seat = GetPlayerPosition(player.nickname);
  if (PlayerAvatarController* panel = PanelOf(seat); panel && panel->away()) {
    app().log().Info("Player back: " + player.nickname);
    ApplyToMatch(AwayEvent{seat, false}, EventSender::Local());
    panel->SetAway(false);
  }
}

void OnlineTurnController::OnJoinedRoom() {
  // The match exists only once its room was joined: this is a rejoin.
  if (playerObjects.empty()) return;
  if (GameManager::Instance().type == MyGameType::VsComputer) {
    // This device plays every other seat: its board is the match.
    app().log().Info("Rejoined the computer room: the board stays as played here");
    return;
  }
  app().log().Info("Rejoined the room: rebuilding the board from its history");
  RememberPlayers();
  rebuilding_ = true;
  history_.clear();
}

void OnlineTurnController::OnCacheReplayed() {
  if (!rebuilding_) return;
  rebuilding_ = false;
  const std::vector<HistoryEvent> events = std::move(history_);
  history_.clear();
  RebuildFromHistory(events);
}

void OnlineTurnController::RestoreSeat(int seat) {
  PlayerObject& player = *playerObjects[seat];
  PlayerAvatarController* panel = PanelOf(seat);
  if (!panel) return;
  panel->Active = true;
  panel->finished = false;
  if (panel->Name) panel->Name->text = player.name;
  if (panel->Coins) panel->Coins->text = FormatCoinLabel(player.coins);
  if (panel->leftRoomObject) panel->leftRoomObject->SetActive(false);
  if (panel->MainObject) panel->MainObject->scale = {1, 1, panel->MainObject->scale.z};
  if (player.dice) player.dice->SetActive(true);
}

void OnlineTurnController::RebuildFromHistory(const std::vector<HistoryEvent>& events) {
  if (FinishWindowActive || playerObjects.empty()) return;
  auto& manager = GameManager::Instance();
  const int seats = static_cast<int>(playerObjects.size());

  std::vector<std::string> outAtStart;
  std::vector<bool> present;
  for (int seat = 0; seat < seats; ++seat) {
    const PlayerObject& player = *playerObjects[seat];
    if (seat < static_cast<int>(outAtStart_.size()) && outAtStart_[seat])
      outAtStart.push_back(player.id);
    present.push_back(player.isBot || PresentInRoom(player.id));
  }
  const MatchSetup setup =
      OnlineMatchSetup(BoardOfMode(), SeatIds(), firstSeat_, TurnOrder::Relayed, outAtStart);
  const HistoryResult history = ApplyRoomHistory(
      {MatchState(setup), present, {manager.botDiceValues, manager.botDelays}, events});
  for (const std::string& why : history.skipped) app().log().Warning("Rebuild skipped " + why);
  // The history's match is this device's from here on.
  match_ = history.state;
  const MatchState& match = history.state;
  const std::vector<int>& finishedSeats = match.finishingOrder();
  auto isOut = [&](int seat) { return match.seat(seat).status == SeatStatus::Out; };

  // Nothing this device had under way goes on: the history decides.
  auto* game = dynamic_cast<OnlineMoveController*>(manager.miniGame);
  if (game) game->StopForRebuild(history.botCounter);
  StopTimers();
  for (auto& seat : playerObjects) {
    auto* die = seat->dice ? seat->dice->GetComponent<DiceController>() : nullptr;
    if (!die || !die->diceAnim) continue;
    app().tweens().KillTarget(die->diceAnim.get());
    die->diceAnim->SetActive(false);
  }

  // Finishes in the history's order; a finish of this device's that never
  // reached the room is undone.
  playersFinished.clear();
  for (int seat = 0; seat < seats; ++seat) {
    const bool finished = match.seat(seat).status == SeatStatus::Finished;
    PlayerAvatarController* panel = PanelOf(seat);
    if (!panel) continue;
    if (!finished && !isOut(seat) && (!panel->Active || panel->finished)) RestoreSeat(seat);
  }
  for (int seat : finishedSeats) {
    playersFinished.push_back(playerObjects[seat]);
    MarkSeatFinished(seat);
  }
  iFinished = std::find(finishedSeats.begin(), finishedSeats.end(), myIndex) != finishedSeats.end();
  // A finish the room never had was not paid (the online manager drops it):
  // made again, it is settled again.
  if (!iFinished) paid_ = false;
  ActivePlayersInRoom = 0;
  for (int seat = 0; seat < seats; ++seat) ActivePlayersInRoom += IsSeatActive(seat) ? 1 : 0;

  ShowPawns();

  FollowMatchTurn();
  // Seats that left are out, as at set-up; those away stay, shown as away.
  const platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  for (int seat = 0; seat < seats; ++seat) {
    if (isOut(seat) || !present[seat]) {
      TakeOut(seat);
      continue;
    }
    PlayerAvatarController* panel = PanelOf(seat);
    if (!panel || !room) continue;
    panel->SetAway(std::any_of(room->players.begin(), room->players.end(), [&](const auto& p) {
      return p.nickname == playerObjects[seat]->id && p.is_inactive && p.connection_lost;
    }));
  }
  CheckPlayersIfShouldFinishGame();
  if (FinishWindowActive || !AllPlayersReady) return;
  const bool rollUnderWay = match.current() == currentPlayerIndex() && match.pendingRoll() > 0;
  SetTurn();
  if (currentPlayerIndex() == myIndex && rollUnderWay && game) {
    app().log().Info("Offering the roll of " + std::to_string(match.pendingRoll()) + " again");
    game->OfferRollAgain(match.pendingRoll(), match.sixesBefore());
  }
}

}  // namespace zelmora
