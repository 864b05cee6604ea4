/*
 * Carries rolls and moves between the board, the room and the rules of a match. What the local
 * player does is checked against the match before it is sent; what arrives is decoded, applied to
 * the match held by the turn controller, and only then played by a die or a pawn. Computer seats
 * are never announced: their rolls come from a script that all devices share, read with
 * botCounter. Clock, turn and match state belong to the turn controller, so most methods here pass
 * through it and have to cope with its absence.
 */
#include "match/online/online_move_controller.h"

#include <string>

#include "board/dice_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "match/online/online_turn_controller.h"
#include "rules/computer_level.h"
#include "rules/match_events.h"

namespace zelmora {

using engine::Ref;

namespace {

// Null means the code is not one of this class's events; OnEvent stops on it.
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
  // The extra "+ size" keeps the index in range for negative counters, as % keeps the sign in C++.
  // With five entries, counter 4 gives 0, -1 gives 0 and -3 gives 3. The wide type keeps counter +
  // 1 from overflowing.
  const auto size = static_cast<long long>(ring.size());
  return ring[static_cast<size_t>(((static_cast<long long>(counter) + 1) % size + size) % size)];
}

}  // namespace

void OnlineMoveController::Awake() {
  GameManager::Instance().miniGame = this;
}

void OnlineMoveController::Start() {
  if (GameGui) turnController = GameGui->GetComponent<OnlineTurnController>();
  if (!turnController) app().log().Error("OnlineMoveController found no OnlineTurnController");
}

void OnlineMoveController::OnEnable() {
  if (auto* rooms = app().Get<platform::RoomService>()) {
    rooms->AddListener(this);
    listeningTo_ = rooms;
  }
}

void OnlineMoveController::OnDisable() {
  // The room client may have been replaced meanwhile; only the one listened
  // to is told.
  if (listeningTo_ && listeningTo_ == app().Get<platform::RoomService>())
    listeningTo_->RemoveListener(this);
  listeningTo_ = nullptr;
}

void OnlineMoveController::OnDestroy() {
  auto& manager = GameManager::Instance();
  // Another controller may have registered itself by now; its entry must stay.
  if (manager.miniGame == this) manager.miniGame = nullptr;
}

GameDiceController* OnlineMoveController::DieOf(PlayerObject& seat) const {
  return seat.dice ? seat.dice->GetComponent<GameDiceController>() : nullptr;
}

// The list is in layout seat order and seat 0 is the local player's. Null when there is no die, so
// callers test the result.
DiceController* OnlineMoveController::LocalDie() const {
  return dice.empty() || !dice[0] ? nullptr : dice[0]->GetComponent<DiceController>();
}

void OnlineMoveController::EnableLocalRoll() {
  GameManager::Instance().diceShot = false;
  // A timer left from an earlier request could otherwise fire while the die spins for a new one
  // and restart the clock too soon.
  CancelInvoke("RollAnswerLate");
  if (auto* die = LocalDie()) {
    die->StopSpinning();
    die->EnableShot();
  }
}

void OnlineMoveController::DisableLocalRoll() {
  GameManager::Instance().diceShot = false;
  CancelInvoke("RollAnswerLate");
  if (auto* die = LocalDie()) {
    // The turn passed while the die was still landing on the server's value
    // (the master's or the server's pass raced the roll request): the roll
    // offers no move, as it does on every other device.
    die->StopSpinning();
    die->DisableShot();
  }
  // Outside the die check: pawns offered for a move must lose their rings even when there is no
  // die.
  Unhighlight();
}

// One counter walks both script lists. From botCounter 0 the think time is entry 1, the counter
// becomes 1, and the roll later takes dice value entry 2. Devices stay in step only while each
// advances it equally often, so do not add or skip a step on one path.
void OnlineMoveController::ScheduleComputerRoll() {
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
  ++botCounter;
}

void OnlineMoveController::RollDiceWithDelay() {
  auto& manager = GameManager::Instance();
  if (turnController && turnController->FinishWindowActive) return;
  // Read when the timer fires, not when it was set: the turn may have moved on during the think
  // time.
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
  // Reads the counter without advancing it; ScheduleComputerRoll has already done so for this
  // roll.
  const int value = NextEntry(values, botCounter);
  GameDiceController* die = DieOf(*seat);
  if (!die) {
    app().log().Error("Computer seat has no dice");
    return;
  }
  // Pauses the clock, hides the arrow, logs
  // "Roll Dice bot" and plays the roll.
  die->RollDiceBot(value);
}

// Drops whatever is still pending before the board is set up anew, since a timer or routine of the
// old position would act on the new one. Timers are cancelled by name, so the strings must match
// those given to Invoke.
void OnlineMoveController::StopForRebuild(int counter) {
  CancelInvoke("RollDiceWithDelay");
  CancelInvoke("PassTurn");
  CancelInvoke("RollAnswerLate");
  // An answer to a request under way is in the history, or never comes.
  if (auto* die = LocalDie()) die->StopSpinning();
  StopAllRoutines();
  Unhighlight();
  movablePawns.clear();
  // Taken from the caller, so the next computer roll goes on in the script where the other devices
  // are.
  botCounter = counter;
}

// Gives the local player the move for a roll he already has, without a new request. The die is
// closed to taps first, and steps has to hold the value before SetDiceValue works with it.
void OnlineMoveController::OfferRollAgain(int value) {
  auto* die = LocalDie();
  if (!die) return;
  die->DisableShot();
  die->steps = value;
  // Shows the face, restarts the clock and runs the move offer.
  die->SetDiceValue();
}

void OnlineMoveController::SendFinishTurn(PassReason reason) {
  if (turnController) turnController->SendFinishTurn(reason);
}

void OnlineMoveController::PauseTimers() {
  if (turnController) turnController->PauseTimers();
}

void OnlineMoveController::restartTimer() {
  if (turnController) turnController->restartTimer();
}

void OnlineMoveController::Unhighlight() {
  for (const auto* group : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
    for (const auto& pawn : *group)
      if (pawn) pawn->Highlight(false);
}

void OnlineMoveController::OnSeatFinished(int seat) {
  if (turnController) turnController->FinishedGame(seat);
}

void OnlineMoveController::RollAgain(DiceController& die) {
  if (turnController)
    turnController->RollAgain(die);
  else
    die.EnableShot();
}

int OnlineMoveController::CurrentSeatIndex() const {
  return turnController ? turnController->currentPlayerIndex() : 0;
}

// True only when the room took the event. Being outside a room is a quiet false, as in a match
// without one; a refused send is logged.
bool OnlineMoveController::Raise(uint8_t code, const platform::EventPayload& payload) {
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms || !rooms->InRoom()) return false;
  if (rooms->RaiseEvent(code, payload, OptionsFor(code))) return true;
  app().log().Error("Could not send event " + std::to_string(code));
  return false;
}

// Asks for a roll; the value comes back later as a DiceRoll event and is handled in
// ReceiveDiceRoll. The check stands before Raise in the condition, so a request the match refuses
// never goes out.
void OnlineMoveController::RequestRoll(int seat) {
  if (GameManager::Instance().CurrentSeatIsComputer()) return;
  // Any face passes the sender's check; the value is the server's.
  const bool sent = IsSendable(RollEvent{seat, 1}, "roll request") &&
                    Raise(kRollRequestCode, EncodeRollRequest(seat));
  if (sent) {
    if (auto* observer = CurrentMatchObserver()) observer->OnRollRequested(seat);
    // Watches for a slow answer. ReceiveDiceRoll cancels it when the local die's roll arrives.
    Invoke("RollAnswerLate", kRollAnswerSeconds, [this] { OnRollAnswerLate(); });
    return;
  }
  // Nothing went out: the player may tap again (or his rejoin rebuilds the
  // turn), and the clock runs meanwhile.
  if (auto* die = LocalDie()) {
    die->StopSpinning();
    die->EnableShot();
  }
  restartTimer();
}

// Only the clock is set going again. The die keeps spinning and the request stands, so a late
// answer can still land. A die that has stopped means the wait is over.
void OnlineMoveController::OnRollAnswerLate() {
  auto* die = LocalDie();
  if (!die || !die->Spinning()) return;
  app().log().Warning("No answer to the roll request yet: the turn clock runs again");
  restartTimer();
}

void OnlineMoveController::RaisePawnMove(const PawnMoveEvent& move) {
  // The base-exit rule moves a computer seat's pawn as a local move; every
  // device plays that move itself, so it is never announced.
  if (GameManager::Instance().CurrentSeatIsComputer()) return;
  if (!IsSendable(MoveEvent{move.seat, move.pawn, move.value}, "move")) return;
  Raise(Code(EnumGame::PawnMove), EncodePawnMove(move));
}

// Tests the event as the local player's against the match as it stands. With a turn controller but
// no match yet, the refusal is SeatOutOfRange, so nothing is sent before set-up; without a turn
// controller there is nothing to test against and the answer is yes.
bool OnlineMoveController::IsSendable(const MatchEvent& event, const char* what) const {
  if (!turnController) return true;
  const Refusal refusal = turnController->match()
                              ? turnController->match()->CheckSender(event, EventSender::Local())
                              : Refusal::SeatOutOfRange;
  if (refusal == Refusal::None) return true;
  app().log().Error(std::string("Not sending a ") + what + ": " +
                    std::string(RefusalName(refusal)));
  return false;
}

void OnlineMoveController::OnEvent(uint8_t code, const platform::EventPayload& payload,
                                   int sender) {
  const char* name = GameEventName(code);
  app().log().Info(std::string("Received event Ludo: ") + (name ? name : std::to_string(code)));
  if (!name) return;
  // The room's history after a rejoin: the turn side rebuilds the board.
  if (turnController && turnController->Rebuilding()) return;
  // The receivers below use turnController without testing it, so this guard has to stay ahead of
  // them.
  if (!turnController || turnController->playerObjects.empty()) {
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

// Applies a received event to the match and returns the seat to animate, or null when the rules
// refuse it. On success the match already holds the event, so callers only have to show it. The
// seat number comes from the network and is used as an index only after acceptance; effects is
// written only then too.
PlayerObject* OnlineMoveController::AcceptedSeat(const MatchEvent& event, int seat, int sender,
                                                 const char* what, MatchEffects* effects) const {
  const ApplyResult result = turnController->ApplyToMatch(event, turnController->SenderOf(sender));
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
  if (effects) *effects = result.effects;
  return turnController->playerObjects[seat].get();
}

PawnController* OnlineMoveController::PawnOf(PlayerObject& seat, int pawn) const {
  if (pawn < 0 || pawn >= static_cast<int>(seat.pawns.size()) || !seat.pawns[pawn]) return nullptr;
  return seat.pawns[pawn]->GetComponent<PawnController>();
}

void OnlineMoveController::ReceiveDiceRoll(const platform::EventPayload& payload, int sender) {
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
  // Reached only by an accepted roll, so an ignored event cannot stop the clock of the seat that
  // holds the turn.
  PauseTimers();
  if (die == LocalDie()) CancelInvoke("RollAnswerLate");
  steps = roll->value;
  app().log().Info("Dice Rolled P " + std::to_string(roll->seat) + " Setps " +
                   std::to_string(roll->value));
  if (auto* observer = CurrentMatchObserver()) observer->OnRoll(roll->seat, roll->value);
  // The local player's die spins since his tap and lands on the value;
  // another seat's die rolls it now.
  die->LandOn(roll->value);
}

void OnlineMoveController::ReceivePawnMove(const platform::EventPayload& payload, int sender) {
  const auto move = DecodePawnMove(payload);
  if (!move) {
    app().log().Error("Ignoring PawnMove: " + move.error);
    return;
  }
  MatchEffects effects;
  PlayerObject* seat = AcceptedSeat(MoveEvent{move->seat, move->pawn, move->value}, move->seat,
                                    sender, "PawnMove", &effects);
  if (!seat) return;
  PawnController* pawn = PawnOf(*seat, move->pawn);
  if (!pawn) {
    app().log().Error("Ignoring PawnMove: seat " + std::to_string(move->seat) + " has no pawn " +
                      std::to_string(move->pawn));
    return;
  }
  steps = move->value;
  // AcceptedSeat has already put this move into the match. While the flag is set, RecordMove hands
  // out the stored effects and does not record the move a second time. It covers just the
  // PlayOtherMove call, so the pawn has to ask for the effects within that call, not from a later
  // step of its animation.
  playingReceived_ = true;
  receivedEffects_ = std::move(effects);
  pawn->PlayOtherMove();
  playingReceived_ = false;
  receivedEffects_ = {};
}

void OnlineMoveController::RecordRoll(int seat, int value) {
  if (turnController) turnController->RecordLocal(RollEvent{seat, value}, "roll");
}

// Gives the pawn the effects of its move. A received move has them ready; a local or computer move
// is recorded in the match here. Without a turn controller the effects are empty.
MatchEffects OnlineMoveController::RecordMove(int seat, int pawn, int value) {
  if (playingReceived_) return receivedEffects_;
  if (!turnController) return {};
  return turnController->RecordLocal(MoveEvent{seat, pawn, value}, "move");
}

// Points into the turn controller's own match, so use it at once and do not keep it.
const MatchState* OnlineMoveController::LiveMatch() const {
  return turnController && turnController->match() ? &*turnController->match() : nullptr;
}

// The Normal level, or having no match to look at, keeps the caller's pick; other levels choose
// among the given pawns from the current position.
int OnlineMoveController::ChooseComputerPawn(const std::vector<int>& pawns, int value,
                                             int normalPick) {
  const ComputerLevel level = GameManager::Instance().botLevel;
  const MatchState* match = LiveMatch();
  if (level == ComputerLevel::Normal || !match) return normalPick;
  return ChooseComputerMoveIn(*match, CurrentSeatIndex(), pawns, value, level);
}

void OnlineMoveController::ReceivePawnRemove(const platform::EventPayload& payload, int sender) {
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
  // The match counts the pawn as returned since AcceptedSeat; these steps bring the piece on the
  // board in line with it.
  pawn->RemovePawnFromOtherPaths();
  pawn->GoToInitPosition();
}

}  // namespace zelmora
