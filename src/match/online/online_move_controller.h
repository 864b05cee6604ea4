#pragma once
// The move side of an online or computer match, on the board object
// "GameSpecific": the move offer after every roll this device is
// responsible for (the local player's, and every computer seat's), the
// computer seats' turns played from the room's shared bot script in the
// same order on every device, the local player's roll requests, and the
// receiver of the rolls (the game server's answers, this device's too) and
// the other devices' moves, replayed on the local board.
//
// Computer seats' moves are never announced, and a roll or move received
// for a computer seat is ignored: every device plays those seats itself.
// A roll or move naming a seat, a pawn or a value the board does not allow
// is logged and ignored, as is one sent by a player who is not that seat's.

#include <array>
#include <string>
#include <vector>

#include "board/move_controller.h"
#include "board/pawn_controller.h"
#include "core/mini_game.h"
#include "core/player_object.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "platform/room_service.h"
#include "rules/match_state.h"

namespace zelmora {

class OnlineTurnController;
class GameDiceController;

class OnlineMoveController : public MoveController,
                             public IMiniGame,
                             public platform::RoomServiceListener {
 public:
  // Board data: the dice (entry 0 is the local player's) and every pawn of
  // the board in four groups.
  std::vector<engine::Ref<engine::SceneObject>> dice;
  std::vector<engine::Ref<PawnController>> Pawns1, Pawns2, Pawns3, Pawns4;
  // Found on GameGui when the component starts.
  engine::Ref<OnlineTurnController> turnController;

  OnlineMoveController() {
    steps = 5;
    logsPossiblePawns = true;
  }

  // Registers as GameManager.miniGame.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // IMiniGame.
  void EnableLocalRoll() override;
  void DisableLocalRoll() override;
  // A computer seat's roll after the script's next think time.
  void ScheduleComputerRoll() override;
  // The computer seat's roll with the script's next value.
  void RollDiceWithDelay();

  // MoveController: the turn side is the match controller.
  void SendFinishTurn(PassReason reason = PassReason::Landed) override;
  void PauseTimers() override;
  void restartTimer() override;
  void Unhighlight() override;
  void OnSeatFinished(int seat) override;
  int CurrentSeatIndex() const override;
  // The turn side starts a computer seat's next roll.
  void RollAgain(DiceController& die) override;
  // Asks the game server for the local player's roll (event 53); the
  // server answers every device of the room, this one too, with the
  // DiceRoll. Unanswered after kRollAnswerSeconds, the turn clock runs
  // again, so the turn passes on time if no answer ever comes.
  void RequestRoll(int seat) override;
  // Announces the local player's move (cached) to the others.
  void RaisePawnMove(const PawnMoveEvent& move) override;
  // The computer seats' rolls, and the moves this device decides (its
  // player's and the computer seats'), go into the turn side's match; a
  // received roll or move went in when it was accepted.
  void RecordRoll(int seat, int value) override;
  MatchEffects RecordMove(int seat, int pawn, int value) override;
  // The turn side's match.
  const MatchState* LiveMatch() const override;
  // A computer seat of a computer match plays the room's level
  // (GameManager.botLevel) on the turn side's match; Normal keeps the
  // move score's pick.
  int ChooseComputerPawn(const std::vector<int>& pawns, int value, int normalPick) override;

  static constexpr float kRollAnswerSeconds = 2.0f;

  // Before a rebuild of the board: nothing under way goes on (a computer
  // roll or think time, a pass in one second, the highlight); the computer
  // seats go on from `counter` in the bot script.
  void StopForRebuild(int counter);
  // The local player's roll `value` that was not moved yet (the match
  // counts the sixes before it): shown on his die and offered again.
  void OfferRollAgain(int value);

  // The event receiver: DiceRoll, PawnMove and PawnRemove.
  void OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) override;

 private:
  // The seat `seat` of a received `event` from actor `sender`, applied to
  // the match, or null (logged with the rule) when the match refuses it.
  // `effects`, when given, receives what the match made of the event.
  PlayerObject* AcceptedSeat(const MatchEvent& event, int seat, int sender, const char* what,
                             MatchEffects* effects = nullptr) const;
  PawnController* PawnOf(PlayerObject& seat, int pawn) const;
  GameDiceController* DieOf(PlayerObject& seat) const;
  void ReceiveDiceRoll(const platform::EventPayload& payload, int sender);
  void ReceivePawnMove(const platform::EventPayload& payload, int sender);
  void ReceivePawnRemove(const platform::EventPayload& payload, int sender);
  // Whether the event went out.
  bool Raise(uint8_t code, const platform::EventPayload& payload);
  // The local player's die, or null.
  DiceController* LocalDie() const;
  // The roll request is still unanswered: the turn clock runs again.
  void OnRollAnswerLate();
  // Whether a local roll or move names a seat, pawn and value that exist
  // (logged when not).
  bool IsSendable(const MatchEvent& event, const char* what) const;

  platform::RoomService* listeningTo_ = nullptr;
  // A received move is being played: the match has it already, and
  // `receivedEffects_` is what it made of it.
  bool playingReceived_ = false;
  MatchEffects receivedEffects_;
};

}  // namespace zelmora
