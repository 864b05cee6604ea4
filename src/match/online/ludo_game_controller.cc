/*
 * Links one board to the room: it sends the local player's rolls and moves, plays those received
 * from others, and runs the computer seats from a script. OnEvent is the way in for room events;
 * each kind is decoded, checked against the match by AcceptedSeat and only then put on the board.
 * Computer seats announce nothing, as every device plays them itself, so botCounter has to advance
 * in the same steps everywhere. The clock, turn ends and finished seats are passed on to the GUI
 * controller.
 */
#include "match/online/ludo_game_controller.h"

#include <string>

#include "board/dice_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "match/online/game_gui_controller.h"
#include "rules/match_events.h"

namespace zelmora {

using engine::Ref;

namespace {

// Names the three events handled here; null tells OnEvent to drop the code.
const char* GameEventName(uint8_t code) {
  switch (code) {
    case Code(EnumGame::DiceRoll):
      return "DiceRoll";
    case Code(EnumGame::PawnMove):
      return "PawnMove";
    case Code(EnumGame::PawnRemove):
      return "PawnRemove";
    default:
      return nullptr;
  }
}

// The script entry after `counter`, ring-wise; the caller checks for an
// empty list.
template <class T>
T NextEntry(const std::vector<T>& ring, int counter) {
  // Counter 3 in a ring of 4 gives (3 + 1) % 4 = 0, the first entry. A negative counter also lands
  // in range: -3 gives -2, then (-2 + 4) % 4 = 2. The sum is taken in long long, so the largest
  // int does not overflow.
  const auto size = static_cast<long long>(ring.size());
  return ring[static_cast<size_t>(((static_cast<long long>(counter) + 1) % size + size) % size)];
}

}  // namespace

void LudoGameController::Awake() {
  GameManager::Instance().miniGame = this;
}

void LudoGameController::Start() {
  if (GameGui) gUIController = GameGui->GetComponent<GameGUIController>();
  if (!gUIController) app().log().Error("LudoGameController found no GameGUIController");
}

void LudoGameController::OnEnable() {
  if (auto* rooms = app().Get<platform::RoomService>()) {
    rooms->AddListener(this);
    listeningTo_ = rooms;
  }
}

void LudoGameController::OnDisable() {
  // The room client may have been replaced meanwhile; only the one listened
  // to is told.
  if (listeningTo_ && listeningTo_ == app().Get<platform::RoomService>())
    listeningTo_->RemoveListener(this);
  listeningTo_ = nullptr;
}

void LudoGameController::OnDestroy() {
  auto& manager = GameManager::Instance();
  // Another board may have registered itself by now, and its entry must stay.
  if (manager.miniGame == this) manager.miniGame = nullptr;
}

GameDiceController* LudoGameController::DieOf(PlayerObject& seat) const {
  return seat.dice ? seat.dice->GetComponent<GameDiceController>() : nullptr;
}

// Opens the die dice[0] for a new turn, with the row of sixes back at zero. Without a die only the
// turn's state is reset.
void LudoGameController::setMyTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  auto* die = dice.empty() || !dice[0] ? nullptr : dice[0]->GetComponent<DiceController>();
  if (die) die->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  SixStepsCount = 0;
  GameManager::Instance().diceShot = false;
  auto* die = dice.empty() || !dice[0] ? nullptr : dice[0]->GetComponent<DiceController>();
  if (die) die->DisableShot();
  Unhighlight();
}

void LudoGameController::CheckShot() {
  app().log().Warning("CheckShot is not supported in online matches");
}

// A turn's first roll clears the sixes; a further roll in the same turn passes false, so that the
// row goes on counting.
void LudoGameController::BotTurn(bool first) {
  if (first) SixStepsCount = 0;
  const auto& delays = GameManager::Instance().botDelays;
  if (delays.empty()) {
    // Every device has the same (empty) script, so every device passes the
    // computer seat's turn alike rather than dividing by an empty ring.
    app().log().Error("No bot script: the computer seat passes");
    PassTurnInOneSecond(PassReason::NoMove);
    return;
  }
  const float delay = NextEntry(delays, botCounter);
  Invoke("RollDiceWithDelay", delay, [this] { RollDiceWithDelay(); });
  // The roll runs later and reads the counter after this step. From counter 0 the delay is entry
  // 1, the counter becomes 1 and the value is entry 2. The match replay counts the same way, so
  // moving this step would make a rebuilt match differ from a live one.
  ++botCounter;
}

void LudoGameController::RollDiceWithDelay() {
  auto& manager = GameManager::Instance();
  // The delay leaves time for the match to end or the turn to move on, so both are looked at
  // again.
  if (gUIController && gUIController->FinishWindowActive) return;
  PlayerObject* seat = manager.currentPlayer.get();
  if (!seat || !seat->isBot) {
    app().log().Error("Computer roll without a computer seat to move");
    return;
  }
  const auto& values = manager.botDiceValues;
  if (values.empty()) {
    app().log().Error("No bot dice values: the computer seat passes");
    PassTurnInOneSecond(PassReason::NoMove);
    return;
  }
  const int value = NextEntry(values, botCounter);
  GameDiceController* die = DieOf(*seat);
  if (!die) {
    app().log().Error("Computer seat has no dice");
    return;
  }
  // Clears the roll-again flag, pauses the clock, hides the arrow, logs
  // "Roll Dice bot" and plays the roll.
  die->RollDiceBot(value);
}

// Brings the controller to rest for a rebuild: a computer roll or turn end still waiting belongs
// to the old position and must not fire on the new one. The next computer turn goes on in the
// script from counter.
void LudoGameController::StopForRebuild(int counter) {
  CancelInvoke("RollDiceWithDelay");
  CancelInvoke("sendFinishTurnWithDelay");
  StopAllRoutines();
  Unhighlight();
  botPawns.clear();
  nextShotPossible = false;
  SixStepsCount = 0;
  botCounter = counter;
}

// Offers a roll that was made but not yet moved. The die is closed so that it is not rolled again,
// and sixesBefore is the row without this roll: for a second six in a row it is 1. It has to be
// set before SetDiceValue runs the offer.
void LudoGameController::OfferRollAgain(int value, int sixesBefore) {
  auto* die = dice.empty() || !dice[0] ? nullptr : dice[0]->GetComponent<DiceController>();
  if (!die) return;
  die->DisableShot();
  SixStepsCount = sixesBefore;
  die->steps = value;
  // Shows the face, restarts the clock and runs the move offer.
  die->SetDiceValue();
}

void LudoGameController::SendFinishTurn(PassReason reason) {
  if (gUIController) gUIController->SendFinishTurn(reason);
}

void LudoGameController::PauseTimers() {
  if (gUIController) gUIController->PauseTimers();
}

void LudoGameController::restartTimer() {
  if (gUIController) gUIController->restartTimer();
}

void LudoGameController::Unhighlight() {
  for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
    for (const auto& pawn : *group)
      if (pawn) pawn->Highlight(false);
}

void LudoGameController::OnSeatFinished(int seat) {
  if (gUIController) gUIController->FinishedGame(seat);
}

int LudoGameController::CurrentSeatIndex() const {
  return gUIController ? gUIController->currentPlayerIndex : 0;
}

// Outside a room the event is dropped without a log line; a send that fails inside one is logged
// and not tried again.
void LudoGameController::Raise(uint8_t code, const platform::EventPayload& payload) {
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms || !rooms->InRoom()) return;
  if (!rooms->RaiseEvent(code, payload, OptionsFor(code)))
    app().log().Error("Could not send event " + std::to_string(code));
}

void LudoGameController::RaiseDiceRoll(const std::string& text) {
  if (GameManager::Instance().CurrentSeatIsComputer()) return;
  // Reads the text with the same decoder as ReceiveDiceRoll, so a roll the receivers could not
  // read is stopped here.
  const auto roll = DecodeDiceRoll(platform::EventPayload(text));
  if (!roll) {
    app().log().Error("Not sending a roll that does not encode: " + roll.error);
    return;
  }
  Raise(Code(EnumGame::DiceRoll), EncodeDiceRoll(*roll));
}

void LudoGameController::RaisePawnMove(const std::string& text) {
  // The base-exit rule moves a computer seat's pawn as a local move; every
  // device plays that move itself, so it is never announced.
  if (GameManager::Instance().CurrentSeatIsComputer()) return;
  const auto move = DecodePawnMove(platform::EventPayload(text));
  if (!move) {
    app().log().Error("Not sending a move that does not encode: " + move.error);
    return;
  }
  Raise(Code(EnumGame::PawnMove), EncodePawnMove(*move));
}

// The checks go in order: codes of other kinds, events during a rebuild, events before the seats
// are set up. The handlers rely on the last one, as AcceptedSeat uses the GUI controller without
// testing it.
void LudoGameController::OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) {
  const char* name = GameEventName(code);
  app().log().Info(std::string("Received event Ludo: ") + (name ? name : std::to_string(code)));
  if (!name) return;
  // The room's history after a rejoin: the turn side rebuilds the board.
  if (gUIController && gUIController->Rebuilding()) return;
  if (!gUIController || gUIController->playerObjects.empty()) {
    app().log().Error(std::string("Ignoring ") + name + ": the match is not set up");
    return;
  }
  switch (static_cast<EnumGame>(code)) {
    case EnumGame::DiceRoll:
      ReceiveDiceRoll(payload, sender);
      break;
    case EnumGame::PawnMove:
      ReceivePawnMove(payload, sender);
      break;
    case EnumGame::PawnRemove:
      ReceivePawnRemove(payload, sender);
      break;
  }
}

// Asks the match whether the sender may do this now. Null means that the refusal is already
// logged, so callers just return.
PlayerObject* LudoGameController::AcceptedSeat(const MatchEvent& event, int seat, int sender,
                                               const char* what) const {
  const ApplyResult result =
      gUIController->MatchOnBoard().Apply(event, gUIController->SenderOf(sender));
  if (!result.accepted()) {
    const std::string line = std::string("Ignoring ") + what + " for seat " + std::to_string(seat) +
                             ": " + std::string(RefusalName(result.refusal));
    // Every device plays the computer seats, so another's word on them is
    // expected, not an error.
    if (result.refusal == Refusal::ComputerSeat)
      app().log().Warning(line);
    else
      app().log().Error(line);
    return nullptr;
  }
  // Only an accepted event gets here, which is what lets seat index the list directly.
  return gUIController->playerObjects[seat].get();
}

PawnController* LudoGameController::PawnOf(PlayerObject& seat, int pawn) const {
  if (pawn < 0 || pawn >= static_cast<int>(seat.pawns.size()) || !seat.pawns[pawn]) return nullptr;
  return seat.pawns[pawn]->GetComponent<PawnController>();
}

// Everything that can turn the roll down comes first, so a refused one leaves the clock, steps and
// the observer untouched.
void LudoGameController::ReceiveDiceRoll(const platform::EventPayload& payload, int sender) {
  const auto roll = DecodeDiceRoll(payload);
  if (!roll) {
    app().log().Error("Ignoring DiceRoll: " + roll.error);
    return;
  }
  PlayerObject* seat =
      AcceptedSeat(RollEvent{roll->seat, roll->value}, roll->seat, sender, "DiceRoll");
  if (!seat) return;
  GameDiceController* die = DieOf(*seat);
  if (!die) {
    app().log().Error("Ignoring DiceRoll: seat " + std::to_string(roll->seat) + " has no dice");
    return;
  }
  PauseTimers();
  steps = roll->value;
  app().log().Info("Dice Rolled P " + std::to_string(roll->seat) + " Setps " +
                   std::to_string(roll->value));
  if (auto* observer = CurrentMatchObserver()) observer->OnRoll(roll->seat, roll->value);
  die->RollDiceStart(roll->value);
}

void LudoGameController::ReceivePawnMove(const platform::EventPayload& payload, int sender) {
  const auto move = DecodePawnMove(payload);
  if (!move) {
    app().log().Error("Ignoring PawnMove: " + move.error);
    return;
  }
  PlayerObject* seat =
      AcceptedSeat(MoveEvent{move->seat, move->pawn, move->value}, move->seat, sender, "PawnMove");
  if (!seat) return;
  PawnController* pawn = PawnOf(*seat, move->pawn);
  if (!pawn) {
    app().log().Error("Ignoring PawnMove: seat " + std::to_string(move->seat) + " has no pawn " +
                      std::to_string(move->pawn));
    return;
  }
  // MakeMovePC is given no value, so steps has to hold it before the call.
  steps = move->value;
  pawn->MakeMovePC();
}

// Sends a pawn back to its start. The event carries no dice value, so steps stays as it is.
void LudoGameController::ReceivePawnRemove(const platform::EventPayload& payload, int sender) {
  const auto remove = DecodePawnRemove(payload);
  if (!remove) {
    app().log().Error("Ignoring PawnRemove: " + remove.error);
    return;
  }
  PlayerObject* seat =
      AcceptedSeat(ReturnPawnEvent{remove->seat, remove->pawn}, remove->seat, sender, "PawnRemove");
  if (!seat) return;
  PawnController* pawn = PawnOf(*seat, remove->pawn);
  if (!pawn) {
    app().log().Error("Ignoring PawnRemove: seat " + std::to_string(remove->seat) +
                      " has no pawn " + std::to_string(remove->pawn));
    return;
  }
  pawn->RemovePawnFromOtherPaths();
  pawn->GoToInitPosition();
}

}  // namespace zelmora
