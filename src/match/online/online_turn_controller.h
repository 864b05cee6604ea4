#pragma once
// The turn side of an online or computer match (types OnlineRandom, Private,
// VsComputer). Every device of the room runs one: it turns the waiting
// room's result in GameManager into seats in the order the game server
// shares (rules/seat_order.h, so seat indices agree everywhere), takes the
// stake, waits until every seat is
// ready, decides whose turn it is, passes turns (its own player's, a
// computer seat's, an expired one as master client, or on NextPlayerTurn),
// keeps the finishing order, pays the local player, handles leavers and
// opens the finish window. Move selection and the roll and move events are
// OnlineMoveController's, reached through GameManager.miniGame.
//
// From the moment the finish window opens nothing changes any more: turns,
// events, disconnects and payments are ignored.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/match_observer.h"
#include "core/player_object.h"
#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "match/online/room_history.h"
#include "match/online/seat_layout.h"
#include "match/update_player_timer.h"
#include "platform/room_service.h"
#include "rules/match_state.h"
#include "screens/game_ui_view_controller.h"

namespace zelmora {

class DiceController;
class PlayerAvatarController;

// One layout seat's pawn objects (a list the board layout can fill per seat).
struct SceneObjectList {
  std::vector<engine::Ref<engine::SceneObject>> objectsArray;
};

class OnlineTurnController : public engine::Component,
                             public ITurnClockHost,
                             public IMatchLeave,
                             public platform::RoomServiceListener {
 public:
  // Board data, indexed by layout seat (0 is the bottom corner, the local
  // player's).
  engine::Ref<engine::Label> lblTitle;
  std::array<SceneObjectList, kLayoutSeats> PlayersPawns;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> PlayersDices;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> HomeLockObjects;
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> Players;  // avatar panels
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> PlayersTimers;
  // Emoji bubbles; each one's first child carries an EmojiAnimator.
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> PlayersChatBubblesImage;
  // Home backgrounds, drawn on the board at its corners 0 … 3; set-up
  // reorders them by the local colour so that entry k is layout seat k's.
  std::array<engine::Ref<engine::SceneObject>, kLayoutSeats> boardHomesBG;
  // The board picture, turned by the local colour.
  engine::Ref<engine::SceneObject> ludoBoard;

  // State.
  bool AllPlayersReady = false;
  std::vector<std::string> PlayersIDs;                       // local id, then the occupied slots
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;  // sorted by id
  int myIndex = 0;
  std::string myId;
  int ActivePlayersInRoom = 0;
  std::vector<std::shared_ptr<PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;
  // The stake this device showed taken at the start (the server takes it).
  int stakeShown = 0;
  int firstPlacePrize = 0;
  int secondPlacePrize = 0;
  int requiredToStart = 0;

  static constexpr double kReadyPollSeconds = 0.1;
  static constexpr float kHomeFadeAlpha = 0.7f;
  static constexpr float kHomeFadeSeconds = 0.5f;
  // After the finish window of a won match opens, the rating question
  // follows this much later when it is due (screens/rating_prompt.h).
  static constexpr double kRatingPromptDelay = 1.5;

  // Listens to the room while enabled.
  void OnEnable() override;
  void OnDisable() override;
  // Set-up of the match (the board's components exist by now), then the
  // readiness wait.
  void Start() override;
  void OnDestroy() override;

  // The seat that holds the turn: the match's (before set-up, the seat
  // that will play first).
  int currentPlayerIndex() const { return match_ ? match_->current() : firstSeat_; }
  // Shows and starts the turn of currentPlayerIndex().
  void SetTurn();
  void StartLocalPlayerTurn();
  void StartRemotePlayerTurn();
  void StartComputerTurn();
  // The current seat rolls again with `die`; a computer seat's roll starts
  // from the bot script.
  void RollAgain(DiceController& die);
  // A computer seat's turn passed on this device only: the match's next
  // turn is shown and started.
  void BotDelay();

  // Passes the current turn: a computer seat's locally, the local player's
  // with NextPlayerTurn to the others. Ignored once the finish window is
  // open or fewer than two seats play.
  void SendFinishTurn(PassReason reason = PassReason::Landed) override;
  // SendFinishTurn for `seat`, the seat that held the turn when its end was
  // decided (a finish has handed the match's turn on already).
  void PassTurnOf(int seat, PassReason reason);
  // The master client passes another seat's expired turn.
  void PassExpiredTurnAsMaster() override;
  bool IsMasterClient() const override;

  // Turn clocks: only the current seat's shows.
  void StartTimer();
  void StopTimers();
  void PauseTimers();
  void restartTimer();

  // Seat `seat` brought its last pawn home (on this device: the local
  // player's own move, or a computer seat's).
  void FinishedGame(int seat);
  // Records `id`'s seat as finished; `me` also announces it and pays the
  // local player.
  void SetFinishGame(const std::string& id, bool me);
  // Seat index of `id`, or −1.
  int GetPlayerPosition(const std::string& id) const;
  // Ends the match when too few seats still play.
  void CheckPlayersIfShouldFinishGame();
  bool CheckIfOtherPlayerIsBot();
  void AddBotToListOfWinners();
  // Stops the match for the local player, who takes the next place.
  void StopAndFinishGame();
  void ShowGameFinishWindow();
  // Takes seat `i` out of the match (its player left the room).
  void setPlayerDisconnected(int i);

  // Leaves the room and returns to the main menu. After the local player
  // finished, without `finishWindow`, only shows the finish window.
  void LeaveGame(bool finishWindow) override;
  // Asks the store's review prompt for a review and shows it; the time it
  // was shown is remembered.
  void ShowAppReviewDialog();

  // Room callbacks. A player whose connection was lost keeps his seat (shown
  // as away; his turns run out as usual) until he comes back or his place
  // expires; a player who leaves is taken out at once.
  void OnPlayerLeftRoom(const platform::RoomPlayer& player) override;
  void OnPlayerEnteredRoom(const platform::RoomPlayer& player) override;
  // This device joined its room again after losing its connection: the
  // cached events that follow are gathered, and once they are all here the
  // board is rebuilt from them (RebuildFromHistory).
  void OnJoinedRoom() override;
  void OnCacheReplayed() override;
  // The room's history is arriving: the move side applies no event now.
  bool Rebuilding() const { return rebuilding_; }
  // Puts every pawn, finish, departure and the turn where the room's history
  // `events` (in the room's order) says they are, then goes on from there:
  // the current turn starts again, and a roll of the local player's that was
  // not moved yet is offered again. Nothing is paid or announced again.
  void RebuildFromHistory(const std::vector<HistoryEvent>& events);
  bool MatchOver() const override { return FinishWindowActive; }
  void OnMasterClientSwitched(const platform::RoomPlayer& newMaster) override;
  void OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) override;

  // The seat that holds the turn, or null before set-up.
  PlayerObject* CurrentSeat() const;
  PlayerAvatarController* PanelOf(int seat) const;
  bool IsSeatActive(int seat) const;
  // The nickname of the room player with actor number `actor` (also one
  // who has left since the match began); empty when there is none.
  std::string NicknameOf(int actor) const;
  // The match as this device plays it, in relayed turn order: changed only
  // through Apply, by every roll, move, pass, finish, departure and absence
  // the board plays, and the rules check received events on it. Empty
  // before set-up.
  const std::optional<MatchState>& match() const { return match_; }
  // Applies `event` from `sender` to the match (a refusal changes nothing);
  // without a match every event is refused.
  ApplyResult ApplyToMatch(const MatchEvent& event, const EventSender& sender);
  // What Apply would answer, without applying.
  Refusal CheckOnMatch(const MatchEvent& event, const EventSender& sender) const;
  // Puts every pawn where `pawns` (by board seat) has them, in the match
  // and on the board, the turn and the seats as they are: a match set up
  // part-way, as tests do.
  void PlacePawns(const BoardPosition& pawns);
  // Applies a decision of this device's (`what` for the log); the board
  // plays only what the rules allow, so a refusal is logged as an error.
  // Answers what the event did (nothing when refused).
  MatchEffects RecordLocal(const MatchEvent& event, const char* what);
  // The sender of a received event, for MatchState::Apply: the room player
  // with actor number `actor`. An actor the match never saw speaks for no
  // seat; the master client may end other seats' turns.
  EventSender SenderOf(int actor) const;

 private:
  void SetUpColours();
  void TakeStake();
  void BuildSeats();
  void PlaceSeats();
  void CountReadySeats();
  // The match at set-up (the seat rule the game server shares): every seat
  // playing, the turn at the first seat.
  void BuildMatch();
  // GameManager's current player follows the match's turn.
  void FollowMatchTurn();
  BoardKind BoardOfMode() const;
  // The seats' player ids, in seat order.
  std::vector<std::string> SeatIds() const;
  // Every pawn (and each seat's count of pawns home) where the match has it.
  void ShowPawns();
  engine::Routine WaitForPlayers();
  // setPlayerDisconnected without lowering the readiness target.
  void TakeOut(int i);
  // A remote seat finished while holding the turn: the turn moves past it
  // here, since its own NextPlayerTurn names a seat that no longer plays.
  void PassFinishedSeat(int seat);
  // A player's FinishedGame that arrives while a computer seat's turn runs
  // here is held until that turn is over; see ReceiveFinishedGame.
  void ReleaseHeldFinishes();
  // The local player's prize for `place`, through the online manager, which
  // pays it once the room has the finish.
  void PayLocalPlayer(int place);
  // The seat's panel and dice as a finished seat's.
  void MarkSeatFinished(int seat);
  // A seat that plays again after a rebuild: its panel as at set-up.
  void RestoreSeat(int seat);
  void RememberPlayers();
  bool PresentInRoom(const std::string& id) const;
  void ReceiveNextPlayerTurn(const platform::EventPayload& payload, int sender);
  void ReceiveFinishedGame(const platform::EventPayload& payload, int sender);
  void ReceiveChat(const platform::EventPayload& payload, int sender, bool emoji);
  void OnCoinValueChanged();
  void ReportMatchStart();
  engine::Routine ReviewFlow();
  platform::RoomService* Rooms() const;

  engine::MessageBus::ListenerId coinListener_ = 0;
  platform::RoomService* listeningTo_ = nullptr;
  int seatsAtStart_ = 0;
  std::vector<std::string> heldFinishes_;
  int heldBehindSeat_ = -1;
  // Rejoining: the cached events gathered so far.
  bool rebuilding_ = false;
  std::vector<HistoryEvent> history_;
  // Nicknames by actor number, of everyone seen in the room this match.
  std::map<int, std::string> actors_;
  // Seats taken out at set-up, and the seat that played first.
  std::vector<bool> outAtStart_;
  int firstSeat_ = 0;
  // The local player's prize has been settled (paid, or handed over to be
  // paid once the room has the finish); never twice.
  bool paid_ = false;
  std::optional<MatchState> match_;
};

}  // namespace zelmora
