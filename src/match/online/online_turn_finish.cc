// OnlineTurnController: finishing and payment, the end of the match, and the
// players who leave the room.

#include <algorithm>
#include <memory>
#include <string>

#include "audio/audio_manager.h"
#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/tweens.h"
#include "match/match_end.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "online/online_manager.h"
#include "progress/rewards/utc_clock.h"
#include "rules/match_events.h"
#include "screens/rating_prompt.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

int OnlineTurnController::GetPlayerPosition(const std::string& id) const {
  for (size_t seat = 0; seat < playerObjects.size(); ++seat)
    if (playerObjects[seat]->id == id) return static_cast<int>(seat);
  return -1;
}

// --- Finishing -------------------------------------------------------------------

void OnlineTurnController::FinishedGame(int seat) {
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return;
  const std::string& id = playerObjects[seat]->id;
  SetFinishGame(id, id == myId);
}

void OnlineTurnController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  if (FinishWindowActive) return;
  const int seat = GetPlayerPosition(id);
  if (seat < 0) {
    app().log().Error("SET FINISH for " + id + ", who has no seat");
    return;
  }
  app().log().Info("SET FINISH");
  // The seat that held the turn: the finish may hand the match's turn on.
  const int turnBefore = currentPlayerIndex();
  if (match_ && match_->Playing(seat)) RecordLocal(FinishEvent{seat}, "finish");
  --ActivePlayersInRoom;
  playersFinished.push_back(playerObjects[seat]);
  MarkSeatFinished(seat);
  const int place = static_cast<int>(playersFinished.size());
  if (auto* observer = CurrentMatchObserver()) observer->OnFinish(seat, place);

  if (me) {
    auto* rooms = Rooms();
    if (rooms) rooms->SetKeepAliveInBackground(GameConfig::roomDisconnectTimeoutLong);
    iFinished = true;
    if (ActivePlayersInRoom >= 0) {
      if (rooms && rooms->InRoom()) {
        const uint8_t code = Code(EnumRoomEvent::FinishedGame);
        rooms->RaiseEvent(code, EncodeFinishedGame(rooms->Nickname()), OptionsFor(code));
      }
      app().log().Info("set finish call finish turn");
      PassTurnOf(turnBefore, PassReason::Landed);
    }
    PayLocalPlayer(place);
  } else if (seat == turnBefore) {
    PassFinishedSeat(seat);
  }
  CheckPlayersIfShouldFinishGame();
  ReleaseHeldFinishes();
}

void OnlineTurnController::MarkSeatFinished(int seat) {
  const auto& player = playerObjects[seat];
  if (PlayerAvatarController* panel = PanelOf(seat)) {
    if (panel->Name) panel->Name->text.clear();
    if (panel->Coins) panel->Coins->text.clear();
    panel->Active = false;
    panel->finished = true;
  }
  if (player->dice) player->dice->SetActive(false);
}

void OnlineTurnController::PassFinishedSeat(int seat) {
  if (playerObjects[seat]->isBot) {
    PassTurnOf(seat, PassReason::Landed);
    return;
  }
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  if (auto* observer = CurrentMatchObserver()) observer->OnPass(seat, PassReason::Landed);
  FollowMatchTurn();
  SetTurn();
}

namespace {

// Pays the local player's place of a match of `seatsAtStart` seats.
void PayPlace(int place, Prizes prizes, int seatsAtStart) {
  if (place > 2) return;
  const int prize = place == 1 ? prizes.first : prizes.second;
  MyPlayerData& record = *GameManager::Instance().myPlayerData;
  MyPlayerData::Changes changes{
      {MyPlayerData::CoinsKey, std::to_string(AddCapped(record.GetCoins(), prize))},
      {MyPlayerData::TotalEarningsKey,
       std::to_string(AddCapped(record.GetTotalEarnings(), prize))}};
  if (place == 1) {
    if (seatsAtStart == 2)
      changes.emplace_back(MyPlayerData::TwoPlayerWinsKey,
                           std::to_string(AddCapped(record.GetTwoPlayerWins(), 1)));
    else if (seatsAtStart == 4)
      changes.emplace_back(MyPlayerData::FourPlayerWinsKey,
                           std::to_string(AddCapped(record.GetFourPlayerWins(), 1)));
  }
  record.UpdateUserData(changes);
}

}  // namespace

void OnlineTurnController::PayLocalPlayer(int place) {
  // A finish replayed after a rejoin, or made again after a move lost in a
  // dropped connection, was settled the first time.
  if (paid_) {
    app().log().Info("Prize already paid for this match");
    return;
  }
  paid_ = true;
  if (place == 1) AudioManager::Instance().OnGameOver();
  if (place > 2) return;
  const Prizes prizes{firstPlacePrize, secondPlacePrize};
  const int seats = seatsAtStart_;
  auto pay = [prizes, seats](int paidPlace) { PayPlace(paidPlace, prizes, seats); };
  // The online manager outlives the match view: the room's answer may come
  // after the player left the finish window.
  if (auto& online = GameManager::Instance().onlineManager)
    online->PayOnceTheRoomHasFinish(place, std::move(pay));
  else
    pay(place);
}

void OnlineTurnController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  if (iFinished && GameManager::Instance().type == MyGameType::Private) {
    StopAndFinishGame();
    return;
  }
  if (ActivePlayersInRoom == 1) {
    if (!iFinished) {
      StopAndFinishGame();
    } else if (CheckIfOtherPlayerIsBot()) {
      AddBotToListOfWinners();
      StopAndFinishGame();
    }
    // Otherwise the local player keeps watching the last human play.
  } else if (ActivePlayersInRoom <= 0) {
    StopAndFinishGame();
  }
}

bool OnlineTurnController::CheckIfOtherPlayerIsBot() {
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat) {
    PlayerAvatarController* panel = PanelOf(seat);
    if (playerObjects[seat]->isBot && panel && panel->Active) {
      panel->finished = true;
      return true;
    }
  }
  return false;
}

void OnlineTurnController::AddBotToListOfWinners() {
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat)
    if (playerObjects[seat]->isBot && IsSeatActive(seat)) {
      if (match_ && match_->Playing(seat)) RecordLocal(FinishEvent{seat}, "finish");
      playersFinished.push_back(playerObjects[seat]);
      if (auto* observer = CurrentMatchObserver())
        observer->OnFinish(seat, static_cast<int>(playersFinished.size()));
    }
}

void OnlineTurnController::StopAndFinishGame() {
  StopTimers();
  // The local player takes his place before leaving, so that the others
  // hear of it and rank him alike.
  SetFinishGame(myId, true);
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) rooms->LeaveRoom(true);
  ShowGameFinishWindow();
}

void OnlineTurnController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  FinishWindowActive = true;
  ShowMatchEnd(app().log(), playerObjects, playersFinished, SeatsStillPlaying(playerObjects),
               firstPlacePrize, secondPlacePrize);
  // A won match is the moment to ask for a rating, once the window is up.
  const bool won = !playersFinished.empty() && playersFinished.front()->id == myId;
  if (RatingPrompt::Due(RatingPrompt::Read(app().prefs()), UtcClock::Of(app()).Now(), won))
    Invoke("ShowAppReviewDialog", kRatingPromptDelay, [this] { ShowAppReviewDialog(); });
}

// --- Leavers ----------------------------------------------------------------------

void OnlineTurnController::OnPlayerLeftRoom(const platform::RoomPlayer& player) {
  const int seat = GetPlayerPosition(player.nickname);
  if (player.is_inactive && player.connection_lost) {
    // He may come back within the room's time to live; meanwhile the master
    // client's clock passes his turns. Expiry takes the seat out.
    app().log().Info("Player away: " + player.nickname);
    if (seat >= 0) ApplyToMatch(AwayEvent{seat, true}, EventSender::Local());
    if (PlayerAvatarController* panel = PanelOf(seat)) panel->SetAway(true);
    return;
  }
  app().log().Info("Player disconnected: " + player.nickname);
  // A player who announced his finish before leaving keeps his place, also
  // while that finish is held.
  const bool finishHeld =
      std::find(heldFinishes_.begin(), heldFinishes_.end(), player.nickname) != heldFinishes_.end();
  if (seat >= 0 && !playerObjects[seat]->isBot && !finishHeld) setPlayerDisconnected(seat);
  CheckPlayersIfShouldFinishGame();
}

void OnlineTurnController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
  --requiredToStart;
  TakeOut(i);
}

void OnlineTurnController::TakeOut(int i) {
  if (FinishWindowActive) return;
  PlayerAvatarController* panel = PanelOf(i);
  // A seat that finished or is already out (an inactive leave followed by
  // the end of its time to live) is not taken out twice.
  if (!panel || !panel->Active) return;
  // The seat that held the turn: the departure may hand the match's turn on.
  const int turnBefore = currentPlayerIndex();
  if (match_ && match_->Playing(i)) RecordLocal(LeaveEvent{i}, "departure");
  --ActivePlayersInRoom;
  if (i == turnBefore && ActivePlayersInRoom > 1) {
    FollowMatchTurn();
    if (AllPlayersReady) SetTurn();
  }
  PlayerObject& seat = *playerObjects[i];
  panel->PlayerLeftRoom();
  if (seat.dice) seat.dice->SetActive(false);
  for (auto& object : seat.pawns) {
    auto* pawn = object ? object->GetComponent<PawnController>() : nullptr;
    if (!pawn) continue;
    // A walk under way would land the pawn again after it went home.
    pawn->StopAllRoutines();
    app().tweens().KillTarget(object.get());
    pawn->ResetToHomeOnPlayerDisconnected();
    pawn->GoToInitPosition();
  }
}

void OnlineTurnController::OnMasterClientSwitched(const platform::RoomPlayer& newMaster) {
  auto* rooms = Rooms();
  if (rooms && newMaster.actor_number == rooms->LocalActorNumber())
    app().log().Info("Im new master client");
}

}  // namespace zelmora
