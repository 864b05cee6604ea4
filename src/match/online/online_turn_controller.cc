// OnlineTurnController: its seats and the room, and the turns: starting them,
// passing them, the turn clocks and the local coin label.

#include "match/online/online_turn_controller.h"

#include <string>

#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/tweens.h"
#include "match/player_avatar_controller.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"
#include "screens/coin_label.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

namespace {

const engine::Color kWhite{1, 1, 1, 1};

void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

DiceController* DieOf(const PlayerObject& seat) {
  return seat.dice ? seat.dice->GetComponent<DiceController>() : nullptr;
}

}  // namespace

platform::RoomService* OnlineTurnController::Rooms() const {
  return app().Get<platform::RoomService>();
}

void OnlineTurnController::OnEnable() {
  if (auto* rooms = Rooms()) {
    rooms->AddListener(this);
    listeningTo_ = rooms;
  }
}

void OnlineTurnController::OnDisable() {
  if (listeningTo_ && listeningTo_ == Rooms()) listeningTo_->RemoveListener(this);
  listeningTo_ = nullptr;
}

void OnlineTurnController::OnDestroy() {
  if (coinListener_) app().bus().RemoveListener("OnCoinValueChanged", coinListener_);
  coinListener_ = 0;
}

PlayerObject* OnlineTurnController::CurrentSeat() const {
  const int seat = currentPlayerIndex();
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
  return playerObjects[seat].get();
}

PlayerAvatarController* OnlineTurnController::PanelOf(int seat) const {
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
  const auto& panel = playerObjects[seat]->AvatarObject;
  return panel ? panel->GetComponent<PlayerAvatarController>() : nullptr;
}

bool OnlineTurnController::IsSeatActive(int seat) const {
  const PlayerAvatarController* panel = PanelOf(seat);
  return panel && panel->Active;
}

void OnlineTurnController::BuildMatch() {
  match_.reset();
  if (playerObjects.empty()) return;
  match_.emplace(OnlineMatchSetup(BoardOfMode(), SeatIds(), firstSeat_, TurnOrder::Relayed));
}

BoardKind OnlineTurnController::BoardOfMode() const {
  return GameManager::Instance().mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
}

std::vector<std::string> OnlineTurnController::SeatIds() const {
  std::vector<std::string> ids;
  for (const auto& seat : playerObjects) ids.push_back(seat->id);
  return ids;
}

void OnlineTurnController::PlacePawns(const BoardPosition& pawns) {
  if (!match_) return;
  match_ = WithPawns(*match_, pawns);
  ShowPawns();
}

void OnlineTurnController::ShowPawns() {
  if (!match_) return;
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat)
    ShowSeatPawns(*playerObjects[seat], *match_, seat);
}

ApplyResult OnlineTurnController::ApplyToMatch(const MatchEvent& event, const EventSender& sender) {
  if (!match_) return {Refusal::SeatOutOfRange, {}};
  return match_->Apply(event, sender);
}

Refusal OnlineTurnController::CheckOnMatch(const MatchEvent& event,
                                           const EventSender& sender) const {
  if (!match_) return Refusal::SeatOutOfRange;
  MatchState trial = *match_;
  return trial.Apply(event, sender).refusal;
}

void OnlineTurnController::RecordLocal(const MatchEvent& event, const char* what) {
  const Refusal refusal = ApplyToMatch(event, EventSender::Local()).refusal;
  if (refusal != Refusal::None)
    app().log().Error(std::string("The match refused this device's ") + what + ": " +
                      std::string(RefusalName(refusal)));
}

EventSender OnlineTurnController::SenderOf(int actor) const {
  // Actor 0 is the game server's referee, which passes a silent seat's turn
  // on time: it may end any turn.
  if (actor == 0) return EventSender::Remote("", /*passesOtherTurns=*/true);
  const platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  std::string id = NicknameOf(actor);
  // Not a player id: matches no seat.
  if (id.empty()) id = "#" + std::to_string(actor);
  return EventSender::Remote(std::move(id), room && room->master_actor == actor);
}

std::string OnlineTurnController::NicknameOf(int actor) const {
  const platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (const platform::RoomPlayer* player = room ? room->FindPlayer(actor) : nullptr)
    return player->nickname;
  auto known = actors_.find(actor);
  return known != actors_.end() ? known->second : std::string();
}

bool OnlineTurnController::IsMasterClient() const {
  const platform::RoomService* rooms = Rooms();
  return rooms && rooms->InRoom() && rooms->IsMasterClient();
}

// --- Turns ---------------------------------------------------------------------

void OnlineTurnController::FollowMatchTurn() {
  PlayerObject* current = CurrentSeat();
  if (!current) return;
  app().log().Info("Turn of seat " + std::to_string(currentPlayerIndex()));
  GameManager::Instance().currentPlayer = playerObjects[currentPlayerIndex()];
}

void OnlineTurnController::SetTurn() {
  app().log().Info("SET TURN CALLED");
  PlayerObject* current = CurrentSeat();
  if (!current) return;
  auto& manager = GameManager::Instance();
  for (auto& seat : playerObjects)
    if (DiceController* die = DieOf(*seat)) die->EnableDiceShadow();
  if (DiceController* die = DieOf(*current)) die->DisableDiceShadow();
  manager.currentPlayer = playerObjects[currentPlayerIndex()];
  auto& tweens = app().tweens();
  for (auto& home : boardHomesBG) {
    if (!home) continue;
    tweens.KillTarget(home.get());
    home->color = kWhite;
  }
  if (current->homeBaseObject)
    tweens.Fade(*current->homeBaseObject, kHomeFadeAlpha, kHomeFadeSeconds)
        .SetLoops(-1, engine::LoopType::Yoyo);
  if (auto* observer = CurrentMatchObserver()) observer->OnTurn(currentPlayerIndex());
  if (current->id == myId)
    StartLocalPlayerTurn();
  else if (current->isBot)
    StartComputerTurn();
  else
    StartRemotePlayerTurn();
}

void OnlineTurnController::StartLocalPlayerTurn() {
  if (IMiniGame* game = GameManager::Instance().miniGame) game->EnableLocalRoll();
  StartTimer();
}

void OnlineTurnController::StartComputerTurn() {
  app().log().Info("Bot Turn");
  StartTimer();
  if (IMiniGame* game = GameManager::Instance().miniGame) game->ScheduleComputerRoll(true);
}

void OnlineTurnController::RollAgain(DiceController& die) {
  const PlayerObject* current = CurrentSeat();
  if (current && current->isBot) {
    if (IMiniGame* game = GameManager::Instance().miniGame)
      game->ScheduleComputerRoll(false);
    else
      app().log().Error("Computer seat's turn without a move controller");
  }
  die.EnableShot();
}

void OnlineTurnController::StartRemotePlayerTurn() {
  app().log().Info("Opponent turn");
  StartTimer();
}

void OnlineTurnController::BotDelay() {
  FollowMatchTurn();
  SetTurn();
  ReleaseHeldFinishes();
}

void OnlineTurnController::SendFinishTurn(PassReason reason) {
  PassTurnOf(currentPlayerIndex(), reason);
}

void OnlineTurnController::PassTurnOf(int seat, PassReason reason) {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return;
  const PlayerObject& passing = *playerObjects[seat];
  if (!passing.isBot && passing.id != myId) {
    // A late pass (the turn already moved on, by the master's clock) must not
    // hand the local player's turn on a second time.
    app().log().Warning("Not passing the turn of seat " + std::to_string(seat) +
                        ": it is not the local player's");
    return;
  }
  if (auto* observer = CurrentMatchObserver()) observer->OnPass(seat, reason);
  // A finish already handed the turn on.
  if (match_ && match_->Playing(seat))
    RecordLocal(TurnEndEvent{seat, reason == PassReason::Timeout}, "turn end");
  if (passing.isBot) {
    BotDelay();
    return;
  }
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    const uint8_t code = Code(EnumRoomEvent::NextPlayerTurn);
    rooms->RaiseEvent(code, EncodeNextPlayerTurn(myIndex), OptionsFor(code));
  }
  FollowMatchTurn();
  SetTurn();
  if (IMiniGame* game = GameManager::Instance().miniGame) game->DisableLocalRoll();
}

void OnlineTurnController::PassExpiredTurnAsMaster() {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  PlayerObject* current = CurrentSeat();
  if (!current) return;
  const int seat = currentPlayerIndex();
  if (auto* observer = CurrentMatchObserver()) observer->OnPass(seat, PassReason::Timeout);
  if (match_ && match_->Playing(seat)) RecordLocal(TurnEndEvent{seat, true}, "turn end");
  if (current->isBot) {
    BotDelay();
    return;
  }
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    const uint8_t code = Code(EnumRoomEvent::NextPlayerTurn);
    rooms->RaiseEvent(code, EncodeNextPlayerTurn(seat), OptionsFor(code));
  }
  FollowMatchTurn();
  SetTurn();
}

void OnlineTurnController::StartTimer() {
  for (auto& timer : PlayersTimers) SetShown(timer, false);
  if (PlayerObject* current = CurrentSeat()) SetShown(current->timer, true);
}

void OnlineTurnController::StopTimers() {
  for (auto& timer : PlayersTimers) SetShown(timer, false);
}

void OnlineTurnController::PauseTimers() {
  PlayerObject* current = CurrentSeat();
  if (!current || !current->timer) return;
  if (auto* clock = current->timer->GetComponent<UpdatePlayerTimer>()) clock->Pause();
}

void OnlineTurnController::restartTimer() {
  PlayerObject* current = CurrentSeat();
  if (!current || !current->timer) return;
  if (auto* clock = current->timer->GetComponent<UpdatePlayerTimer>()) clock->restartTimer();
}

void OnlineTurnController::OnCoinValueChanged() {
  app().log().Info("MainMenu OnCoinValueChanges");
  const int balance = GameManager::Instance().myPlayerData->GetCoins();
  if (myIndex >= 0 && myIndex < static_cast<int>(playerObjects.size()))
    playerObjects[myIndex]->coins = balance;
  if (auto* panel = Players[0] ? Players[0]->GetComponent<PlayerAvatarController>() : nullptr)
    if (panel->Coins) panel->Coins->text = FormatCoinLabel(balance);
}

}  // namespace zelmora
