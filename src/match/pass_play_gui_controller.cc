/*
 * Runs a pass-and-play match: it seats the players, hands the turn around and ends the match.
 * Start turns the game manager's seat lists into player objects, ties them to the pieces on the
 * board and sets up match_, which holds the rules' view of the game. Rolls, moves, turn ends and
 * finishes go through Record into match_, and the turn is then read back from it and shown by
 * SetTurn. Match seats and layout seats are separate numbers, joined by LayoutSeatOf.
 * FinishWindowActive and iFinished keep the ending from running twice.
 */
#include "match/pass_play_gui_controller.h"

#include <algorithm>
#include <string>

#include "board/dice_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/match_observer.h"
#include "core/config/game_enums.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "match/match_end.h"
#include "match/match_news_board.h"
#include "match/player_avatar_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

namespace {

constexpr double kFirstTurnDelay = 0.1;

PlayerAvatarController* PanelOf(const PlayerObject& seat) {
  return seat.AvatarObject ? seat.AvatarObject->GetComponent<PlayerAvatarController>() : nullptr;
}

DiceController* DieOf(const PlayerObject& seat) {
  return seat.dice ? seat.dice->GetComponent<DiceController>() : nullptr;
}

// A missing object is passed over in silence, whereas ShowView logs a missing view.
void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void ShowView(const Ref<engine::View>& view, bool shown) {
  if (!view) {
    engine::LogError("A view of the match flow is missing from the scene");
    return;
  }
  shown ? view->Show() : view->Hide();
}

}  // namespace

// Maps a match seat to the board corner it plays from. With two players and SecondPlayerOnDiagonal
// set, seat 1 plays from layout seat 2, across from seat 0; otherwise the numbers are equal.
int PassPlayGUIController::LayoutSeatOf(int seat, int players) const {
  if (players == 2 && seat == 1 && SecondPlayerOnDiagonal) return 2;
  return seat;
}

// Needs the controller's arrays filled by the board builder and the seat lists filled in the game
// manager. Seats come first, then the pieces they use, then the match itself, because the set-up
// takes ids and corners from the seats.
void PassPlayGUIController::Start() {
  auto& manager = GameManager::Instance();
  if (manager.type == MyGameType::PassNPlay && lblTitle) lblTitle->text = "Pass & Play";
  match_.reset();

  // One seat per entry of the seat lists; an entry without an id is not a
  // seat (the lists were not filled by the set-up screen).
  playerObjects.clear();
  for (size_t i = 0; i < manager.opponentsIDs.size(); ++i) {
    // Skipping closes the gap: if entry 1 of three has no id, entries 0 and 2 become seats 0 and
    // 1. Name and avatar are still looked up by the entry's own index, so they stay with their
    // player.
    if (!manager.opponentsIDs[i]) {
      app().log().Error("Pass and play seat " + std::to_string(i) + " has no id");
      continue;
    }
    if (static_cast<int>(playerObjects.size()) == kLayoutSeats) {
      app().log().Error("Pass and play has four seats at most");
      break;
    }
    const std::string name =
        i < manager.opponentsNames.size() ? manager.opponentsNames[i].value_or("") : "";
    const engine::Picture avatar =
        i < manager.opponentsAvatars.size() ? manager.opponentsAvatars[i] : nullptr;
    playerObjects.push_back(
        std::make_shared<PlayerObject>(name, *manager.opponentsIDs[i], avatar, 0));
  }
  const int seats = static_cast<int>(playerObjects.size());

  // Corners nobody plays from lose their panel, die and pawns. Two players on the diagonal use 0
  // and 2, so 1 and 3 are cleared.
  std::array<bool, kLayoutSeats> used{};
  for (int seat = 0; seat < seats; ++seat) used[LayoutSeatOf(seat, seats)] = true;
  for (int layout = 0; layout < kLayoutSeats; ++layout) {
    if (used[layout]) continue;
    SetShown(Players[layout], false);
    SetShown(PlayersDices[layout], false);
    for (auto& pawn : PlayersPawns[layout])
      if (pawn) pawn->sceneObject().SetActive(false);
  }

  manager.myPlayerIndex = 0;
  for (int seat = 0; seat < seats; ++seat) {
    const int layout = LayoutSeatOf(seat, seats);
    PlayerObject& player = *playerObjects[seat];
    player.timer = PlayersTimers[layout];
    player.dice = PlayersDices[layout];
    player.homeLockObjects = HomeLockObjects[layout];
    SetShown(player.dice, true);
    for (auto& pawn : PlayersPawns[layout]) {
      if (!pawn) continue;
      // The pawn is told its match seat, not its corner: on the diagonal, the pawns of layout seat
      // 2 belong to seat 1.
      pawn->setPlayerIndex(seat);
      player.pawns.emplace_back(&pawn->sceneObject());
    }
    player.AvatarObject = Players[layout];
    if (PlayerAvatarController* panel = PanelOf(player)) {
      if (panel->Name) panel->Name->text = player.name;
      if (player.avatar && panel->Avatar) panel->Avatar->picture = player.avatar;
    }
  }

  if (seats >= 2) {
    // Layout seat k walks board seat k's path.
    MatchSetup setup;
    setup.board = manager.mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
    // Keeps the first seat within the match: a stored 3 with two seats becomes 1.
    setup.firstSeat = std::clamp(manager.firstPlayerInGame, 0, seats - 1);
    for (int seat = 0; seat < seats; ++seat)
      setup.seats.push_back({playerObjects[seat]->id, SeatKind::Human, LayoutSeatOf(seat, seats)});
    match_.emplace(setup);
  }
  if (seats > 0) manager.currentPlayer = playerObjects[currentPlayerIndex()];
  manager.playerObjects = playerObjects;

  // In Quick and Master a seat must capture before it may enter home, and the locks are shown as
  // the sign of it; the other modes hide them.
  manager.needToKillOpponentToEnterHome =
      manager.mode == MyGameMode::Quick || manager.mode == MyGameMode::Master;
  for (auto& lock : HomeLockObjects) SetShown(lock, manager.needToKillOpponentToEnterHome);

  manager.readyPlayers = manager.requiredPlayers;
  manager.readyPlayersCount = manager.requiredPlayers;

  ReportMatchStart();
  // With fewer than two seats there is no match_ and no first turn, so the board stays as it is
  // after the error is logged.
  if (seats < 2) {
    app().log().Error("Pass and play needs two seats or more, got " + std::to_string(seats));
    return;
  }
  CheckPlayersIfShouldFinishGame();
  StartRoutine(StartFirstTurn());
}

engine::Routine PassPlayGUIController::StartFirstTurn() {
  co_await engine::WaitSeconds(kFirstTurnDelay);
  SetTurn();
}

// Gives the observer the seats, their paths as square ids and the protected squares. A seat's path
// is read from its first pawn, and a missing square is reported as -1 to keep later steps at their
// index.
void PassPlayGUIController::ReportMatchStart() {
  MatchObserver* observer = CurrentMatchObserver();
  if (!observer) return;
  const auto& manager = GameManager::Instance();
  MatchStartInfo info;
  info.type = ToString(manager.type);
  info.mode = ToString(manager.mode);
  info.first = currentPlayerIndex();
  std::vector<int> safe;
  for (auto& seat : playerObjects) {
    info.seats.push_back({seat->id, seat->name});
    std::vector<int> path;
    PawnController* pawn = seat->pawns.empty() || !seat->pawns[0]
                               ? nullptr
                               : seat->pawns[0]->GetComponent<PawnController>();
    if (pawn) {
      for (auto& square : pawn->path) {
        path.push_back(square ? square->squareId : -1);
        if (square && square->isProtectedPlace) safe.push_back(square->squareId);
      }
    }
    info.paths.push_back(std::move(path));
  }
  std::sort(safe.begin(), safe.end());
  // Paths share squares, so a protected one may be listed several times. unique drops neighbours
  // only, hence the sort first: 12, 5, 12 becomes 5, 12.
  safe.erase(std::unique(safe.begin(), safe.end()), safe.end());
  info.safe = std::move(safe);
  observer->OnMatchStart(info);
}

// Shows whose turn it is without changing it. The seats' dice are locked first and the current one
// is then opened, so the previous player's die cannot stay usable.
void PassPlayGUIController::SetTurn() {
  app().log().Info("SET TURN CALLED");
  auto& manager = GameManager::Instance();
  for (auto& seat : playerObjects) {
    if (DiceController* die = DieOf(*seat)) {
      die->EnableDiceShadow();
      die->DisableShot();
    }
  }
  manager.diceShot = false;
  if (playerObjects.empty()) return;
  manager.currentPlayer = playerObjects[currentPlayerIndex()];
  if (auto* observer = CurrentMatchObserver()) observer->OnTurn(currentPlayerIndex());
  if (DiceController* die = DieOf(*manager.currentPlayer)) {
    die->DisableDiceShadow();
    die->EnableShot();
  }
  StartTimer();
}

// Replaces the match with one whose pawns stand at the given places, then redraws the seats from
// it, so rules and board agree.
void PassPlayGUIController::PlacePawns(const BoardPosition& pawns) {
  if (!match_) return;
  match_ = WithPawns(*match_, pawns);
  for (int seat = 0; seat < match_->seatCount(); ++seat)
    ShowSeatPawns(*playerObjects[seat], *match_, seat);
}

// The way by which events reach match_. The news board hears of refused events too and gets the
// match as it stands after the event. A refusal is logged and returned, so callers that depend on
// success must check accepted(); without a match the result is empty.
ApplyResult PassPlayGUIController::Record(const MatchEvent& event, const char* what) {
  if (!match_) return {};
  const ApplyResult result = match_->Apply(event);
  MatchNewsBoard::Of(sceneObject()).Heard(event, result, *match_);
  if (!result.accepted())
    app().log().Error(std::string("The match refused a ") + what + ": " +
                      std::string(RefusalName(result.refusal)));
  return result;
}

int PassPlayGUIController::SeatsPlaying() const {
  return match_ ? match_->PlayingCount() : static_cast<int>(playerObjects.size());
}

// The list follows the order of finishing, so the winner comes first.
std::vector<std::shared_ptr<PlayerObject>> PassPlayGUIController::playersFinished() const {
  std::vector<std::shared_ptr<PlayerObject>> finished;
  if (match_)
    for (int seat : match_->finishingOrder()) finished.push_back(playerObjects[seat]);
  return finished;
}

void PassPlayGUIController::RecordRoll(int seat, int value) {
  Record(RollEvent{seat, value}, "roll");
}

MatchEffects PassPlayGUIController::RecordMove(int seat, int pawn, int value) {
  return Record(MoveEvent{seat, pawn, value}, "move").effects;
}

void PassPlayGUIController::SendFinishTurn(PassReason reason) {
  PassTurnOf(currentPlayerIndex(), reason, false);
}

// Ends a seat's turn and opens the next one. `ended` says that the rules have already moved the
// turn, as when a player finishes on his own turn; recording a turn end for him again would then
// come too late.
void PassPlayGUIController::PassTurnOf(int seat, PassReason reason, bool ended) {
  // With one seat left there is nobody to pass to, and ending the match is left to
  // CheckPlayersIfShouldFinishGame.
  if (FinishWindowActive || SeatsPlaying() < 2) return;
  app().log().Info("PLAYER BEFORE: " + std::to_string(seat));
  if (auto* observer = CurrentMatchObserver()) observer->OnPass(seat, reason);
  // A turn that ran out may leave pawns waiting for a tap; they must not
  // move during the next seat's turn.
  Unhighlight();
  if (!ended) Record(TurnEndEvent{seat, reason == PassReason::Timeout}, "turn end");
  auto& manager = GameManager::Instance();
  // Read after the turn end is recorded, because currentPlayerIndex may name another seat from
  // then on.
  manager.currentPlayer = playerObjects[currentPlayerIndex()];
  const bool bot = manager.currentPlayer->isBot;
  app().log().Info("PLAYER AFTER: " + std::to_string(currentPlayerIndex()) +
                   " isbot: " + (bot ? "True" : "False"));
  SetTurn();
}

void PassPlayGUIController::Unhighlight() {
  for (auto& seat : PlayersPawns)
    for (auto& pawn : seat)
      if (pawn) pawn->Highlight(false);
}

UpdatePlayerTimer* PassPlayGUIController::CurrentTimer() const {
  const auto& current = GameManager::Instance().currentPlayer;
  if (!current || !current->timer) return nullptr;
  // The component is looked up again when the current player's timer object has changed or the
  // remembered component is gone; otherwise the stored one serves.
  if (timerObject_.get() != current->timer.get() || !timer_) {
    timerObject_ = current->timer;
    timer_ = current->timer->GetComponent<UpdatePlayerTimer>();
  }
  return timer_.get();
}

// Hides the rings before showing the current one, so a player who goes again has his ring switched
// off and on as well.
void PassPlayGUIController::StartTimer() {
  const auto& current = GameManager::Instance().currentPlayer;
  for (auto& timer : PlayersTimers) SetShown(timer, false);
  if (current) SetShown(current->timer, true);
}

void PassPlayGUIController::PauseTimers() {
  if (UpdatePlayerTimer* timer = CurrentTimer()) timer->Pause();
}

void PassPlayGUIController::restartTimer() {
  if (UpdatePlayerTimer* timer = CurrentTimer()) timer->restartTimer();
}

void PassPlayGUIController::StopTimers() {
  for (auto& timer : PlayersTimers) SetShown(timer, false);
}

// Records a finish, clears the seat's name, hides its die and passes the turn. A refused finish
// leaves the seat untouched, but the check for the end of the match still runs.
void PassPlayGUIController::SetFinishGame(int playerIndex) {
  if (!iFinished && playerIndex >= 0 && playerIndex < static_cast<int>(playerObjects.size())) {
    const auto& seat = playerObjects[playerIndex];
    app().log().Info("SET FINISH " + seat->name);
    // Kept from before the finish, since recording it can move the turn, and the pass must name
    // the seat that held it.
    const int turn = currentPlayerIndex();
    const ApplyResult finish = Record(FinishEvent{playerIndex}, "finish");
    if (finish.accepted()) {
      if (PlayerAvatarController* panel = PanelOf(*seat)) {
        if (panel->Name) panel->Name->text.clear();
        panel->Active = false;
        panel->finished = true;
      }
      SetShown(seat->dice, false);
      if (auto* observer = CurrentMatchObserver())
        observer->OnFinish(playerIndex, finish.effects.place + 1);
      app().log().Info("set finish call finish turn");
      // The finisher's own turn passed with the finish.
      PassTurnOf(turn, PassReason::Landed, finish.effects.nextSeat.has_value());
    }
  }
  CheckPlayersIfShouldFinishGame();
}

void PassPlayGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive || iFinished) return;
  if (SeatsPlaying() > 1) return;
  // Set before the call below, which comes back here through SetFinishGame; the flag stops that
  // second round.
  iFinished = true;
  StopAndFinishGame();
}

void PassPlayGUIController::StopAndFinishGame() {
  StopTimers();
  SetFinishGame(currentPlayerIndex());
  ShowGameFinishWindow();
}

void PassPlayGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  // Set at once, so a later call returns early and turns are no longer passed.
  FinishWindowActive = true;
  const SeatList remaining = SeatsStillPlaying(playerObjects);
  for (auto& seat : remaining) app().log().Info("Players Finished Games List Name " + seat->name);
  ShowMatchEnd(app().log(), playerObjects, playersFinished(), remaining, 0, 0);
}

// After the end, a plain leave brings the game-over view back, or opens it if it has not been
// shown. With finishWindow true, or while the match is still running, the match is counted as
// played and the main menu returns.
void PassPlayGUIController::LeaveGame(bool finishWindow) {
  auto& ui = UIManager::Instance();
  if (iFinished && !finishWindow) {
    if (FinishWindowActive)
      ShowView(ui.viewGameOver, true);
    else
      ShowGameFinishWindow();
    return;
  }
  CountMatchPlayed(app().prefs());
  ReturnToMainMenu(app().log());
}

}  // namespace zelmora
