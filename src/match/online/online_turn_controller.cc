// OnlineTurnController: the seats and the room; the set-up and the readiness
// wait; the turns, their clocks and the local coin label; leaving, the
// review prompt and the room events the turn side receives; finishing,
// payment, the end of the match and the players who leave; players who lose
// their connection and come back, and the board rebuilt from the room's
// history after this device joins its room again.

#include "match/online/online_turn_controller.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "board/dice_controller.h"
#include "board/pawn_controller.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/picture.h"
#include "engine/tweens.h"
#include "match/match_end.h"
#include "match/match_news_board.h"
#include "match/online/emoji_animator.h"
#include "match/online/match_report.h"
#include "match/online/online_move_controller.h"
#include "match/online/quick_chat.h"
#include "match/player_avatar_controller.h"
#include "online/online_manager.h"
#include "platform/backend.h"
#include "platform/review_prompt.h"
#include "progress/emoji_db.h"
#include "progress/experience_award.h"
#include "progress/rewards/utc_clock.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"
#include "screens/coin_label.h"
#include "screens/rating_prompt.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

namespace {

// Board references may be unset, so a null object is skipped here and callers need no test of
// their own. Hiding a null timer or pawn is a no-op.
void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

DiceController* DieOf(const PlayerObject& seat) {
  return seat.dice ? seat.dice->GetComponent<DiceController>() : nullptr;
}

}  // namespace

// Looked up again on each call rather than kept, and null when no room service is registered.
// Callers therefore test the result before raising events or reading the room.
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
  // The service registered now is compared with the one subscribed to in OnEnable before it is
  // touched. If it was replaced or removed in between, the old pointer is dropped without being
  // dereferenced.
  if (listeningTo_ && listeningTo_ == Rooms()) listeningTo_->RemoveListener(this);
  listeningTo_ = nullptr;
}

void OnlineTurnController::OnDestroy() {
  // Zero in coinListener_ means that nothing is registered, which is the case when Start did not
  // run before the component was destroyed. Resetting it keeps a second call from removing the
  // listener twice.
  if (coinListener_) app().bus().RemoveListener("OnCoinValueChanged", coinListener_);
  coinListener_ = 0;
}

// Null when the current index lies outside playerObjects, for instance before the seats are built.
// The turn methods below rely on this test and return without touching the board.
PlayerObject* OnlineTurnController::CurrentSeat() const {
  const int seat = currentPlayerIndex();
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
  return playerObjects[seat].get();
}

// Accepts any integer, so the -1 that GetPlayerPosition returns for an unknown id can be passed
// straight in and yields null. The room callbacks further down depend on that.
PlayerAvatarController* OnlineTurnController::PanelOf(int seat) const {
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
  const auto& panel = playerObjects[seat]->AvatarObject;
  return panel ? panel->GetComponent<PlayerAvatarController>() : nullptr;
}

// Active on the seat's panel is the board's mark of a seat still in play: MarkSeatFinished clears
// it, and RebuildFromHistory counts ActivePlayersInRoom from it. A seat without a panel counts as
// not active.
bool OnlineTurnController::IsSeatActive(int seat) const {
  const PlayerAvatarController* panel = PanelOf(seat);
  return panel && panel->Active;
}

// Needs the final seat order and firstSeat_, so it runs after BuildSeats and the first-player
// check in Start. With no seats match_ stays empty, and the methods that use it treat that as no
// match.
void OnlineTurnController::BuildMatch() {
  match_.reset();
  if (playerObjects.empty()) return;
  match_.emplace(OnlineMatchSetup(BoardOfMode(), SeatIds(), firstSeat_, TurnOrder::Relayed));
}

BoardKind OnlineTurnController::BoardOfMode() const {
  // Mini is the one mode with its own board here. Other modes, Master and Quick among them, are
  // played on the classic board.
  return GameManager::Instance().mode == MyGameMode::Mini ? BoardKind::Mini : BoardKind::Classic;
}

// The position of an id in the result is its seat number in the match, so this must keep the order
// of playerObjects. RebuildFromHistory builds its set-up from the same list, and a different order
// would assign replayed moves to the wrong seats.
std::vector<std::string> OnlineTurnController::SeatIds() const {
  std::vector<std::string> ids;
  for (const auto& seat : playerObjects) ids.push_back(seat->id);
  return ids;
}

void OnlineTurnController::PlacePawns(const BoardPosition& pawns) {
  if (!match_) return;
  // The whole match is replaced by one with the given pawn positions, and the board is then drawn
  // from it. Moving the pictures alone would leave the rules and the board with different
  // positions.
  match_ = WithPawns(*match_, pawns);
  ShowPawns();
}

void OnlineTurnController::ShowPawns() {
  if (!match_) return;
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat)
    ShowSeatPawns(*playerObjects[seat], *match_, seat);
}

// Live events of this device and of the others pass through here, which keeps the match and its
// news board in step. The news board hears refused events too, together with the result. Without a
// match the answer is SeatOutOfRange, which receivers treat as an event to ignore.
ApplyResult OnlineTurnController::ApplyToMatch(const MatchEvent& event, const EventSender& sender) {
  if (!match_) return {Refusal::SeatOutOfRange, {}};
  const ApplyResult result = match_->Apply(event, sender);
  MatchNewsBoard::Of(sceneObject()).Heard(event, result, *match_);
  return result;
}

Refusal OnlineTurnController::CheckOnMatch(const MatchEvent& event,
                                           const EventSender& sender) const {
  if (!match_) return Refusal::SeatOutOfRange;
  // The event is tried on a copy, so the live match and the news board see nothing of it.
  // ReceiveFinishedGame needs this because it may hold a finish back and let SetFinishGame record
  // it later.
  MatchState trial = *match_;
  return trial.Apply(event, sender).refusal;
}

// A refusal is logged and nothing more: the caller goes on with its board changes. For that reason
// callers test Playing(seat) first when the seat may have finished or left already.
MatchEffects OnlineTurnController::RecordLocal(const MatchEvent& event, const char* what) {
  ApplyResult result = ApplyToMatch(event, EventSender::Local());
  if (!result.accepted())
    app().log().Error(std::string("The match refused this device's ") + what + ": " +
                      std::string(RefusalName(result.refusal)));
  return std::move(result.effects);
}

// Turns a room actor number into the identity the match checks events against. Seats are matched
// by nickname, which is the seat's id, and the room's master client may in addition end other
// players' turns. The result depends on who is master at the moment of the call.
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
  // A player who has dropped out of the room snapshot is still found in actors_, which
  // RememberPlayers and OnPlayerEnteredRoom fill. An event of his that arrives after he left can
  // thus still be tied to his seat. An unknown actor gives an empty string.
  auto known = actors_.find(actor);
  return known != actors_.end() ? known->second : std::string();
}

bool OnlineTurnController::IsMasterClient() const {
  const platform::RoomService* rooms = Rooms();
  return rooms && rooms->InRoom() && rooms->IsMasterClient();
}

// --- Turns ---------------------------------------------------------------------

void OnlineTurnController::FollowMatchTurn() {
  // Copies the turn that the match has already reached into the game manager; it does not advance
  // anything. The turn end, finish or departure has to be applied to the match before this is
  // called, and SetTurn follows to show it.
  PlayerObject* current = CurrentSeat();
  if (!current) return;
  app().log().Info("Turn of seat " + std::to_string(currentPlayerIndex()));
  GameManager::Instance().currentPlayer = playerObjects[currentPlayerIndex()];
}

// Shows the current seat's turn on the board and starts its clock and roll. It does not move the
// turn, so calling it before the match has been told of a turn end would start the same seat
// again.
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
    // The pulse started for the previous seat loops without end, so it has to be killed before the
    // alpha is set back to 1. In the other order a running tween could write a faded alpha over
    // it.
    tweens.KillTarget(home.get());
    home->color.a = 1;  // the theme's colour stays; only the pulse ends
  }
  if (current->homeBaseObject)
    tweens.Fade(*current->homeBaseObject, kHomeFadeAlpha, kHomeFadeSeconds)
        .SetLoops(-1, engine::LoopType::Yoyo);
  if (auto* observer = CurrentMatchObserver()) observer->OnTurn(currentPlayerIndex());
  // Exactly one of three starts is chosen. The local player gets his die, a computer seat gets a
  // scheduled roll, and for a remote player nothing but the clock runs here, since his roll
  // arrives as a room event.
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
  if (IMiniGame* game = GameManager::Instance().miniGame) game->ScheduleComputerRoll();
}

void OnlineTurnController::RollAgain(DiceController& die) {
  const PlayerObject* current = CurrentSeat();
  if (current && current->isBot) {
    if (IMiniGame* game = GameManager::Instance().miniGame)
      game->ScheduleComputerRoll();
    else
      app().log().Error("Computer seat's turn without a move controller");
  }
  die.EnableShot();
}

void OnlineTurnController::StartRemotePlayerTurn() {
  app().log().Info("Opponent turn");
  StartTimer();
}

// Contains no wait of its own: it shows the turn the match has moved on to and then releases held
// finishes. The release comes last because it compares the new current seat with the one the
// finishes were held behind.
void OnlineTurnController::BotDelay() {
  FollowMatchTurn();
  SetTurn();
  ReleaseHeldFinishes();
}

void OnlineTurnController::SendFinishTurn(PassReason reason) {
  PassTurnOf(currentPlayerIndex(), reason);
}

// Ends the turn of a computer seat or of the local player. The match is told first, then the room
// when the local player passes, and then the board follows. Computer turns are not announced, as
// each device plays those seats itself. With fewer than two active seats there is nobody to pass
// to, and CheckPlayersIfShouldFinishGame decides what happens.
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
  // The local player's turn is over, so his die is disabled after the next seat has been started.
  // Computer passes return earlier and do not reach this line.
  if (IMiniGame* game = GameManager::Instance().miniGame) game->DisableLocalRoll();
}

// Used when the current seat's time has run out. The announcement carries the number of the seat
// being passed, not myIndex as in PassTurnOf, because it ends another player's turn. Whether this
// device applies the pass at once depends on the kind of room: a refereed room answers first.
void OnlineTurnController::PassExpiredTurnAsMaster() {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  PlayerObject* current = CurrentSeat();
  if (!current) return;
  const int seat = currentPlayerIndex();
  if (auto* observer = CurrentMatchObserver()) observer->OnPass(seat, PassReason::Timeout);
  if (current->isBot) {
    if (match_ && match_->Playing(seat)) RecordLocal(TurnEndEvent{seat, true}, "turn end");
    BotDelay();
    return;
  }
  platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms && rooms->InRoom() ? rooms->CurrentRoom() : nullptr;
  if (room) {
    const uint8_t code = Code(EnumRoomEvent::NextPlayerTurn);
    rooms->RaiseEvent(code, EncodeNextPlayerTurn(seat), OptionsFor(code));
  }
  if (room && platform::IsRefereedRoom(room->properties)) {
    // Another player's turn passes once the server takes the pass: it
    // answers every device, this one too (ReceiveNextPlayerTurn). The
    // seat's roll may have reached the server first; then the server
    // refuses the pass, and this device plays on with that roll as every
    // other device does.
    PauseTimers();
    return;
  }
  // Without a referee this device applies the pass itself straight after announcing it. If the
  // seat's own announcement of the same turn end comes in later, the match no longer has that seat
  // as current, and ReceiveNextPlayerTurn logs and ignores it.
  if (match_ && match_->Playing(seat)) RecordLocal(TurnEndEvent{seat, true}, "turn end");
  FollowMatchTurn();
  SetTurn();
}

void OnlineTurnController::StartTimer() {
  // The seat timers are hidden before the current one is shown, so two clocks are not visible
  // together when the turn moves from one seat to the next.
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
  // Two different indexes meet here. playerObjects is ordered by seat, so the local player's
  // record is at myIndex, while Players is ordered by place on the screen, where he has entry 0.
  // With myIndex 2 the balance goes to playerObjects[2] and to the panel Players[0].
  if (auto* panel = Players[0] ? Players[0]->GetComponent<PlayerAvatarController>() : nullptr)
    if (panel->Coins) panel->Coins->text = FormatCoinLabel(balance);
}

// --- Set-up and the readiness wait ------------------------------------------------

namespace {

const char* TitleOf(MyGameType type) {
  switch (type) {
    case MyGameType::OnlineRandom:
      return "Online Multiplayer";
    case MyGameType::VsComputer:
      return "Play vs Computer";
    case MyGameType::Private:
      return "Private Multiplayer";
    default:
      return "";
  }
}

}  // namespace

// The order of the set-up matters. Colours come first because PlaceSeats hands out the rearranged
// home backgrounds, the stake comes before BuildSeats reads the coin balance, and the prizes need
// the seat count. The match must exist before CountReadySeats, which takes absent players out of
// it.
void OnlineTurnController::Start() {
  auto& manager = GameManager::Instance();
  Ref<OnlineTurnController> self(this);
  coinListener_ = app().bus().AddListener("OnCoinValueChanged", [self](const std::any&) {
    if (self) self->OnCoinValueChanged();
  });
  if (lblTitle) lblTitle->text = TitleOf(manager.type);
  requiredToStart = manager.requiredPlayers;
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    const uint8_t ready = Code(EnumRoomEvent::ReadyToPlay);
    rooms->RaiseEvent(ready, EncodeReadyToPlay(), OptionsFor(ready));
  }
  SetUpColours();
  TakeStake();
  BuildSeats();
  PlaceSeats();

  const int seats = static_cast<int>(playerObjects.size());
  // The first player comes from a room property another device wrote.
  firstSeat_ = OnlineFirstSeat(manager.firstPlayerInGame, seats);
  if (firstSeat_ != manager.firstPlayerInGame)
    app().log().Error("First player " + std::to_string(manager.firstPlayerInGame) +
                      " is not a seat; seat 0 starts");
  manager.currentPlayer = seats > 0 ? playerObjects[firstSeat_] : nullptr;
  manager.playerObjects = playerObjects;

  const Prizes prizes = PrizesFor(seatsAtStart_, manager.payoutCoins);
  firstPlacePrize = prizes.first;
  secondPlacePrize = prizes.second;
  manager.needToKillOpponentToEnterHome =
      manager.mode == MyGameMode::Master || manager.mode == MyGameMode::Quick;
  for (auto& seat : playerObjects)
    if (manager.needToKillOpponentToEnterHome) SetShown(seat->homeLockObjects, true);

  BuildMatch();
  RememberPlayers();
  ReportMatchStart();
  CountReadySeats();
  CheckPlayersIfShouldFinishGame();
  StartRoutine(WaitForPlayers());
}

void OnlineTurnController::SetUpColours() {
  const ColorLayout layout = ColorLayoutFor(GameManager::Instance().gameColor);
  for (int k = 0; k < kLayoutSeats; ++k)
    for (auto& object : PlayersPawns[k].objectsArray)
      if (auto* pawn = object ? object->GetComponent<PawnController>() : nullptr)
        pawn->SetPawnColor(layout.pawnColors[k]);
  // The copy is needed because the backgrounds are rearranged in place. With the order 1, 2, 3, 0
  // the last slot needs the original entry 0, which the first assignment has already overwritten.
  const auto homes = boardHomesBG;
  for (int k = 0; k < kLayoutSeats; ++k) boardHomesBG[k] = homes[layout.homeBackgrounds[k]];
  // The engine turns clockwise; the squares and pawns are not on the turned
  // picture, so they stay upright.
  if (ludoBoard) ludoBoard->rotation = -layout.rotation;
}

void OnlineTurnController::TakeStake() {
  auto& manager = GameManager::Instance();
  MyPlayerData& record = *manager.myPlayerData;
  // The server takes the stake and counts the game as the match starts;
  // this device shows what it will store and reads it back at the end.
  stakeShown = manager.payoutCoins;
  // The stake is widened to long long before it is negated, and AddCapped bounds the sum. A
  // balance of 500 with a stake of 100 is shown as 400, and the count of games played goes up by
  // one.
  record.ShowLocally(
      {{MyPlayerData::CoinsKey,
        std::to_string(AddCapped(record.GetCoins(), -static_cast<long long>(manager.payoutCoins)))},
       {MyPlayerData::GamesPlayedKey, std::to_string(AddCapped(record.GetPlayedGamesCount(), 1))}});
  if (auto* award = app().Get<IExperienceAward>()) award->AddOnGamePlayed();
}

// Builds playerObjects, whose index is the seat number everywhere else in this class, and derives
// myIndex and the seat counts from it. Changing the order or the length of the list after this
// would break the seat numbers held by pawns, match and events.
void OnlineTurnController::BuildSeats() {
  auto& manager = GameManager::Instance();
  firstSeat_ = 0;
  if (auto* backend = app().Get<platform::Backend>()) myId = backend->PlayerId();
  if (myId.empty())
    if (auto* rooms = Rooms()) myId = rooms->Nickname();

  // The local player first, then the opponent slots in order.
  std::vector<engine::Picture> avatars{manager.avatarMy};
  std::vector<std::string> names{manager.nameMy};
  std::vector<int> coins{manager.myPlayerData->GetCoins()};
  std::vector<std::optional<std::string>> ids{myId};
  for (size_t slot = 0; slot < manager.opponentsIDs.size(); ++slot) {
    ids.push_back(manager.opponentsIDs[slot]);
    avatars.push_back(slot < manager.opponentsAvatars.size() ? manager.opponentsAvatars[slot]
                                                             : nullptr);
    names.push_back(slot < manager.opponentsNames.size()
                        ? manager.opponentsNames[slot].value_or(std::string())
                        : std::string());
    coins.push_back(slot < manager.opponentsCoins.size() ? manager.opponentsCoins[slot] : 0);
  }
  PlayersIDs.clear();
  playerObjects.clear();
  for (size_t i = 0; i < ids.size(); ++i) {
    // An empty slot is skipped without closing the gap in the parallel lists, so names[i] and
    // coins[i] still belong to ids[i]. If slot 1 of three is empty, slot 2 becomes the next seat
    // and keeps its own name.
    if (!ids[i] || ids[i]->empty()) continue;
    if (static_cast<int>(playerObjects.size()) == kLayoutSeats) {
      app().log().Error("A match has four seats at most; ignoring " + *ids[i]);
      break;
    }
    PlayersIDs.push_back(*ids[i]);
    playerObjects.push_back(
        std::make_shared<PlayerObject>(FirstWordOf(names[i]), *ids[i], avatars[i], coins[i]));
  }
  // The seat order the game server and every device share.
  const std::vector<std::string> order = OnlineSeatOrder(PlayersIDs);
  // Seats are compared by their position in the shared order. An id not found there compares as
  // the end of the list and so goes last, and the stable sort keeps such seats in the order they
  // had.
  std::stable_sort(playerObjects.begin(), playerObjects.end(), [&](const auto& a, const auto& b) {
    return std::find(order.begin(), order.end(), a->id) <
           std::find(order.begin(), order.end(), b->id);
  });
  for (auto& seat : playerObjects) app().log().Info("Player Objects ID = " + seat->id);

  seatsAtStart_ = static_cast<int>(playerObjects.size());
  ActivePlayersInRoom = seatsAtStart_;
  // A private match may start before it is full: wait for the seats there are.
  requiredToStart = seatsAtStart_;
  // Read after the sort, since sorting changes the positions. If the local id has no seat, the -1
  // becomes 0 so that later indexing and the modulo in PlaceSeats have a valid start.
  myIndex = std::max(0, GetPlayerPosition(myId));
  manager.myPlayerIndex = myIndex;
}

// Links each seat to the board parts of one screen place: timer, bubble, die, pawns, home and
// panel. Seat numbers are the same on all devices, while screen places are relative to the local
// player, so the two must not be mixed.
void OnlineTurnController::PlaceSeats() {
  const int seats = static_cast<int>(playerObjects.size());
  std::array<bool, kLayoutSeats> used{};
  for (int k = 0; k < seats; ++k) {
    // Walks round the table from the local player. With myIndex 2 and four seats the order is 2,
    // 3, 0, 1. With no seats the loop body does not run, so there is no modulo by zero.
    const int seat = (myIndex + k) % seats;
    const int layout = LayoutSeatOf(seat, myIndex, seats);
    used[layout] = true;
    PlayerObject& player = *playerObjects[seat];
    player.timer = PlayersTimers[layout];
    player.ChatbubbleImage = PlayersChatBubblesImage[layout];
    player.dice = PlayersDices[layout];
    SetShown(player.dice, true);
    player.pawns = PlayersPawns[layout].objectsArray;
    for (auto& object : player.pawns)
      if (auto* pawn = object ? object->GetComponent<PawnController>() : nullptr)
        pawn->setPlayerIndex(seat);
    player.homeLockObjects = HomeLockObjects[layout];
    player.homeBaseObject = boardHomesBG[layout];
    player.AvatarObject = Players[layout];
    if (PlayerAvatarController* panel = PanelOf(seat)) {
      if (panel->Name) panel->Name->text = player.name;
      if (panel->Coins) panel->Coins->text = FormatCoinLabel(player.coins);
      if (player.avatar && panel->Avatar) panel->Avatar->picture = player.avatar;
    }
  }
  for (int layout = 0; layout < kLayoutSeats; ++layout) {
    if (used[layout]) continue;
    SetShown(Players[layout], false);
    for (auto& pawn : PlayersPawns[layout].objectsArray) SetShown(pawn, false);
  }
}

// Counts in advance the seats from which no readiness report is to be expected: computer seats and
// players who are absent or inactive. With four seats, one of them a computer and one absent, the
// count rises by 2 and two more are needed to reach the target of 4.
void OnlineTurnController::CountReadySeats() {
  auto& manager = GameManager::Instance();
  std::vector<std::string> present;
  if (auto* rooms = Rooms(); rooms && rooms->CurrentRoom())
    for (const auto& player : rooms->CurrentRoom()->players)
      // One already away when the match opens is out, as one who left: his
      // readiness report may never come.
      if (!player.is_inactive) present.push_back(player.nickname);
  outAtStart_.assign(playerObjects.size(), false);
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat) {
    const PlayerObject& player = *playerObjects[seat];
    if (player.isBot) {
      ++manager.readyPlayersCount;
      continue;
    }
    if (std::find(present.begin(), present.end(), player.id) != present.end()) continue;
    // Kept for RebuildFromHistory, which has to start its replay with the same seats out as this
    // match did. A replay that gave such a seat turns would drift away from the recorded events.
    outAtStart_[seat] = true;
    ++manager.readyPlayersCount;
    app().log().Info("Ready players: " + std::to_string(manager.readyPlayersCount));
    // Counted ready already: taking him out does not lower the target too.
    TakeOut(seat);
  }
}

engine::Routine OnlineTurnController::WaitForPlayers() {
  const auto& manager = GameManager::Instance();
  // At least one poll interval passes even when everybody is ready at once. Both sides of the
  // comparison are read anew in each round, so a late report raises the count and a departure
  // through setPlayerDisconnected lowers the target.
  do {
    app().log().Info("Waiting for players " + std::to_string(manager.readyPlayersCount) + " - " +
                     std::to_string(requiredToStart));
    co_await engine::WaitSeconds(kReadyPollSeconds);
  } while (manager.readyPlayersCount < requiredToStart);
  // Set before the first SetTurn and also read elsewhere: until it is true, TakeOut moves the turn
  // without starting it, and a rebuild leaves the first start to this routine.
  AllPlayersReady = true;
  if (!FinishWindowActive) SetTurn();
}

void OnlineTurnController::ReportMatchStart() {
  MatchObserver* observer = CurrentMatchObserver();
  if (!observer) return;
  const auto& manager = GameManager::Instance();
  observer->OnMatchStart(DescribeMatchStart(ToString(manager.type), ToString(manager.mode),
                                            playerObjects, currentPlayerIndex()));
}

// --- Leaving ------------------------------------------------------------------------

void OnlineTurnController::LeaveGame(bool finishWindow) {
  // A player who has finished but is still watching is shown the results first and stays in the
  // room. Leaving then takes a call with finishWindow true, which passes this test.
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  CountMatchPlayed(app().prefs());
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    if (!rooms->LeaveRoom(true)) app().log().Error("Error Catch LeaveGame :: the room refused");
    AdsManager::Instance().ShowAds();
  }
  ReturnToMainMenu(app().log());
}

void OnlineTurnController::ShowAppReviewDialog() {
  StartRoutine(ReviewFlow());
}

engine::Routine OnlineTurnController::ReviewFlow() {
  auto* prompt = app().Get<platform::IReviewPrompt>();
  if (!prompt) {
    app().log().Warning("No review prompt on this device");
    co_return;
  }
  struct Answer {
    bool arrived = false;
    bool granted = false;
  };
  // The answer is shared with the callbacks instead of living in the routine's frame. A callback
  // that comes after the routine has been stopped still writes to valid memory.
  auto answer = std::make_shared<Answer>();
  prompt->RequestReview([answer](bool granted) {
    answer->arrived = true;
    answer->granted = granted;
  });
  while (!answer->arrived) co_await engine::NextFrame{};
  if (!answer->granted) {
    app().log().Warning("The review flow was not granted");
    co_return;
  }
  // The same flag serves both waits, so it is cleared before the launch. Clearing it afterwards
  // could wipe out an answer given during the call and leave the loop below waiting for good.
  answer->arrived = false;
  RatingPrompt::NoteAsked(app().prefs(), UtcClock::Of(app()).Now());
  prompt->LaunchReview([answer] { answer->arrived = true; });
  while (!answer->arrived) co_await engine::NextFrame{};
}

// --- Events -----------------------------------------------------------------------

void OnlineTurnController::OnEvent(uint8_t code, const platform::EventPayload& payload,
                                   int sender) {
  app().log().Info("received event: " + std::to_string(code));
  // While the room's history is being replayed, nothing is applied to the board. Rolls, moves,
  // turn ends and finishes are stored in order of arrival with the sender's nickname looked up at
  // once, and other events such as chat are dropped.
  if (rebuilding_) {
    if (code == Code(EnumGame::DiceRoll) || code == Code(EnumGame::PawnMove) ||
        code == Code(EnumRoomEvent::NextPlayerTurn) || code == Code(EnumRoomEvent::FinishedGame))
      history_.push_back({code, payload, NicknameOf(sender)});
    return;
  }
  switch (code) {
    case Code(EnumRoomEvent::NextPlayerTurn):
      ReceiveNextPlayerTurn(payload, sender);
      break;
    case Code(EnumRoomEvent::FinishedGame):
      ReceiveFinishedGame(payload, sender);
      break;
    case Code(EnumRoomEvent::SendChatMessage):
      ReceiveChat(payload, sender, false);
      break;
    case Code(EnumRoomEvent::SendChatEmojiMessage):
      ReceiveChat(payload, sender, true);
      break;
    default:
      break;
  }
}

void OnlineTurnController::ReceiveNextPlayerTurn(const platform::EventPayload& payload,
                                                 int sender) {
  const auto seat = DecodeNextPlayerTurn(payload);
  if (!seat) {
    app().log().Error("Ignoring NextPlayerTurn: " + seat.error);
    return;
  }
  const int s = *seat;
  // The match takes or refuses the event before the finish window is considered. An open window
  // then turns the outcome into TurnEndNotCurrent, so the board is not started again, while an
  // invalid seat is still reported as an error.
  const Refusal refusal = ApplyToMatch(TurnEndEvent{s}, SenderOf(sender)).refusal;
  // Once the finish window is open no turn passes.
  switch (FinishWindowActive && refusal != Refusal::SeatOutOfRange ? Refusal::TurnEndNotCurrent
                                                                   : refusal) {
    case Refusal::None:
      break;
    case Refusal::SeatOutOfRange:
      app().log().Error("Ignoring NextPlayerTurn: no seat " + std::to_string(s));
      return;
    case Refusal::TurnEndNotCurrent:
      // The other announcement of the same turn end (own device and master).
      app().log().Info("Ignoring NextPlayerTurn " + std::to_string(s) + ": not the current turn");
      return;
    default:
      app().log().Error("Ignoring NextPlayerTurn " + std::to_string(s) +
                        " from a player who may not pass that turn");
      return;
  }
  FollowMatchTurn();
  SetTurn();
  // The master passed the local player's expired turn: his die goes idle.
  if (s == myIndex)
    if (IMiniGame* game = GameManager::Instance().miniGame) game->DisableLocalRoll();
}

void OnlineTurnController::ReceiveFinishedGame(const platform::EventPayload& payload, int sender) {
  const auto id = DecodeFinishedGame(payload);
  if (!id) {
    app().log().Error("Ignoring FinishedGame: " + id.error);
    return;
  }
  // An id without a seat gives -1, which is passed on so that the match refuses it like any other
  // bad seat. The error branch below then logs it, and the code after that can rely on a valid
  // seat.
  const int seat = GetPlayerPosition(*id);
  // Checked now, applied when the board takes the finish (SetFinishGame).
  const Refusal refusal = CheckOnMatch(FinishEvent{seat}, SenderOf(sender));
  if (refusal == Refusal::SeatNotPlaying) {
    app().log().Warning("Ignoring FinishedGame for " + *id + ": the seat no longer plays");
    return;
  }
  if (refusal != Refusal::None) {
    app().log().Error("Ignoring FinishedGame for " + *id + ": not a seat of the sender's");
    return;
  }
  // A player who finishes by his own move holds the turn. One who is stopped
  // because every other seat is out on his device does not, and a computer
  // seat still playing here is one his device already saw finish: it ranks
  // ahead of him once this device has played it to the same point.
  if (seat != currentPlayerIndex() && AllPlayersReady && !FinishWindowActive) {
    const PlayerObject* current = CurrentSeat();
    if (current && current->isBot && IsSeatActive(currentPlayerIndex())) {
      app().log().Info("Holding FinishedGame for " + *id + " until the computer turn ends");
      // Suppose the local player finished first, a computer seat is playing its last move here,
      // and the third player's finish arrives. It waits, the computer seat takes place 2, and the
      // held finish is then given place 3. Applied at once, the last two would be swapped.
      heldFinishes_.push_back(*id);
      heldBehindSeat_ = currentPlayerIndex();
      return;
    }
  }
  SetFinishGame(*id, false);
}

void OnlineTurnController::ReleaseHeldFinishes() {
  if (heldFinishes_.empty()) return;
  // Finishes stay held as long as the computer seat they wait for has the turn and is still
  // active. They go out when the turn moves, when that seat finishes or leaves, or when the finish
  // window opens.
  if (!FinishWindowActive && currentPlayerIndex() == heldBehindSeat_ &&
      IsSeatActive(heldBehindSeat_))
    return;
  // The list is emptied before the loop because SetFinishGame calls this method again at its end.
  // That inner call finds nothing held and returns, so no finish is applied twice.
  const std::vector<std::string> held = std::move(heldFinishes_);
  heldFinishes_.clear();
  heldBehindSeat_ = -1;
  for (const std::string& id : held) {
    const int seat = GetPlayerPosition(id);
    // Things may have changed while the finish was held, and the same id may be in the list twice.
    // The activity test lets the first entry through and skips a repeat, which would otherwise
    // lower ActivePlayersInRoom again.
    if (seat >= 0 && IsSeatActive(seat)) SetFinishGame(id, false);
  }
}

void OnlineTurnController::ReceiveChat(const platform::EventPayload& payload, int sender,
                                       bool emoji) {
  std::string from;
  int index = -1;
  if (emoji) {
    const auto message = DecodeEmoji(payload);
    if (!message) {
      app().log().Error("Ignoring SendChatEmojiMessage: " + message.error);
      return;
    }
    from = message->sender;
    index = message->emoji;
    app().log().Info("Received message " + std::to_string(index) + " from " + from);
  } else {
    const auto message = DecodeChat(payload);
    if (!message) {
      app().log().Error("Ignoring SendChatMessage: " + message.error);
      return;
    }
    from = message->sender;
    app().log().Info("Received message " + message->text + " from " + from);
  }
  const int seat = GetPlayerPosition(from);
  // The payload names its own sender, so the name is compared with the nickname the room has for
  // the actor. A player can thus put a message only in the bubble of his own seat.
  if (seat < 0 || NicknameOf(sender) != from) {
    app().log().Error("Ignoring a message for " + from + ": not a seat of the sender's");
    return;
  }
  const Ref<SceneObject> bubble = playerObjects[seat]->ChatbubbleImage;
  if (!bubble) return;
  if (!emoji) {
    bubble->SetActive(false);
    return;
  }
  // One index covers phrases and emoji. It is looked up as a quick-chat phrase first, and what is
  // not a phrase must lie within the emoji catalogue, from 0 to its count less one.
  if (const auto phrase = QuickChatPhraseOf(index)) return ShowPhraseInBubble(*bubble, *phrase);
  ShowEmojiFaceInBubble(*bubble);
  if (index < 0 || index >= EmojiDB::Instance().GetEmojisCount()) {
    app().log().Error("Ignoring emoji " + std::to_string(index) + ": not in the catalogue");
    return;
  }
  auto* animator =
      bubble->childCount() > 0 ? bubble->child(0).GetComponent<EmojiAnimator>() : nullptr;
  if (!animator) return;
  animator->PlayEmojiAtIndex(index);
  bubble->SetActive(true);
  animator->StartRoutine(animator->HideEmoji());
}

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

// Gives the seat the next place and moves the turn on if it held it. For the local player
// iFinished stops a repeat. For other seats the callers do it: ReceiveFinishedGame through the
// match's refusal and ReleaseHeldFinishes through IsSeatActive. The match end is checked last,
// when counts and places are up to date.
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
  // Lowered before the turn is passed, since PassTurnOf and PassFinishedSeat look at the seats
  // that remain. In a match of two the count falls to 1, so no new turn starts and
  // CheckPlayersIfShouldFinishGame takes over.
  --ActivePlayersInRoom;
  playersFinished.push_back(playerObjects[seat]);
  MarkSeatFinished(seat);
  const int place = static_cast<int>(playersFinished.size());
  if (auto* observer = CurrentMatchObserver()) observer->OnFinish(seat, place);

  if (me) {
    auto* rooms = Rooms();
    if (rooms) rooms->SetKeepAliveInBackground(GameConfig::roomDisconnectTimeoutLong);
    // Set before the pass and the end check below. StopAndFinishGame calls SetFinishGame for the
    // local player again, and this flag makes that nested call return at once.
    iFinished = true;
    if (ActivePlayersInRoom >= 0) {
      if (rooms && rooms->InRoom()) {
        const uint8_t code = Code(EnumRoomEvent::FinishedGame);
        // The finish is announced before PassTurnOf announces the end of the turn. The others then
        // rank this player while his seat still holds the turn on their boards, and their
        // PassFinishedSeat moves it on.
        rooms->RaiseEvent(code, EncodeFinishedGame(rooms->Nickname()), OptionsFor(code));
      }
      app().log().Info("set finish call finish turn");
      // turnBefore is used because recording the finish may already have changed the current seat.
      // If a remote player held the turn, PassTurnOf declines, since that turn is not this
      // device's to end.
      PassTurnOf(turnBefore, PassReason::Landed);
    }
    PayLocalPlayer(place);
  } else if (seat == turnBefore) {
    PassFinishedSeat(seat);
  }
  CheckPlayersIfShouldFinishGame();
  ReleaseHeldFinishes();
}

// Changes the view and the Active mark but not ActivePlayersInRoom, which the caller keeps.
// RebuildFromHistory uses it too and counts the seats afterwards; RestoreSeat is its reverse.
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

// A computer seat goes through PassTurnOf, which also releases held finishes. For a remote player
// the recorded finish has already moved the match on, so the board just follows it, and nothing is
// announced because his own device does that.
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

// Shows the local player's place of a match of `seatsAtStart` seats paid as
// the server pays it (the rules' prize table); the server's figures are
// read back when the match is over.
void PayPlace(int place, Prizes prizes, int seatsAtStart) {
  if (place > 2) return;
  const int prize = PrizeOfPlace(prizes, place);
  MyPlayerData& record = *GameManager::Instance().myPlayerData;
  MyPlayerData::Changes changes{
      {MyPlayerData::CoinsKey, std::to_string(AddCapped(record.GetCoins(), prize))},
      {MyPlayerData::TotalEarningsKey,
       std::to_string(AddCapped(record.GetTotalEarnings(), prize))}};
  // The win counter changes for first place alone, and only where the seat count has a counter.
  // Second place in a match of four adds the second prize to coins and total earnings and leaves
  // the wins as they are.
  if (const char* wins = WinCounterKey(seatsAtStart); wins && place == 1) {
    const int before = seatsAtStart == 2 ? record.GetTwoPlayerWins() : record.GetFourPlayerWins();
    changes.emplace_back(wins, std::to_string(AddCapped(before, 1)));
  }
  record.ShowLocally(changes);
  if (auto& online = GameManager::Instance().onlineManager) online->ReadBackMatchFigures();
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

// Decides from the active count whether the match is over. A private match ends once the local
// player has finished. Elsewhere one remaining seat ends it if that seat is the local player or a
// computer, and zero ends it in any case. It must follow each change of the count.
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
      // This question also has an effect: the seat's panel is marked finished. Active stays true,
      // and AddBotToListOfWinners depends on that to find the same seat straight afterwards.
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
      // The last computer seat takes the next free place without playing on. With three of four
      // seats finished it becomes number 4 in the list handed to the results window.
      playersFinished.push_back(playerObjects[seat]);
      if (auto* observer = CurrentMatchObserver())
        observer->OnFinish(seat, static_cast<int>(playersFinished.size()));
    }
}

// May be entered again from within. In a match of two, after the opponent leaves, SetFinishGame
// lowers the count from 1 to 0 and its end check calls this method once more. The inner call
// leaves the room and opens the window; the outer one then finds the player out of the room and
// FinishWindowActive set.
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
  // Set before the window is built. From here on turns, departures and further finishes are turned
  // away by their own tests of this flag, so the order of places shown stays fixed.
  FinishWindowActive = true;
  if (auto& online = GameManager::Instance().onlineManager) online->ReadBackMatchFigures();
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
    // The seat keeps its Active mark and its share of ActivePlayersInRoom, so the match does not
    // end because of a short loss of connection. OnPlayerEnteredRoom takes the away mark back.
    if (seat >= 0) ApplyToMatch(AwayEvent{seat, true}, EventSender::Local());
    if (PlayerAvatarController* panel = PanelOf(seat)) panel->SetAway(true);
    return;
  }
  app().log().Info("Player disconnected: " + player.nickname);
  // A player who announced his finish before leaving keeps his place, also
  // while that finish is held.
  const bool finishHeld =
      std::find(heldFinishes_.begin(), heldFinishes_.end(), player.nickname) != heldFinishes_.end();
  // With a finish held, the seat has to stay active, because ReleaseHeldFinishes passes over
  // inactive seats. Taking it out here would cost the player his place.
  if (seat >= 0 && !playerObjects[seat]->isBot && !finishHeld) setPlayerDisconnected(seat);
  CheckPlayersIfShouldFinishGame();
}

void OnlineTurnController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
  // Lowers the target WaitForPlayers is waiting for, as this player's readiness report may no
  // longer come. CountReadySeats calls TakeOut directly because it has already counted the seat as
  // ready.
  --requiredToStart;
  TakeOut(i);
}

// Removes a seat from play without giving it a place. It moves the turn on when two or more seats
// remain, but does not end the match, so the callers run CheckPlayersIfShouldFinishGame
// afterwards.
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
    // Before the match has opened, the turn is moved without being started, because WaitForPlayers
    // makes the first SetTurn. Starting it here would run a clock while players are still being
    // awaited.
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

// --- Rejoining: the board rebuilt from the room's history ----------------------

void OnlineTurnController::RememberPlayers() {
  const platform::RoomService* rooms = Rooms();
  if (const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr)
    for (const platform::RoomPlayer& player : room->players)
      actors_[player.actor_number] = player.nickname;
}

// A player who lost his connection counts as present, since he may return, while one who is
// inactive for another reason does not. CountReadySeats is stricter and treats any inactive player
// as out at the start.
bool OnlineTurnController::PresentInRoom(const std::string& id) const {
  const platform::RoomService* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (!room) return false;
  return std::any_of(room->players.begin(), room->players.end(), [&](const auto& player) {
    return player.nickname == id && (!player.is_inactive || player.connection_lost);
  });
}

void OnlineTurnController::OnPlayerEnteredRoom(const platform::RoomPlayer& player) {
  // Stored for each arrival, because a returning player may have a different actor number from
  // before. Without it, NicknameOf could not name him under the new number once he is out of the
  // snapshot.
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
  // From here until OnCacheReplayed, OnEvent collects events instead of applying them. History
  // left over from an earlier replay that did not complete is cleared, so the rebuild starts from
  // a single full sequence.
  rebuilding_ = true;
  history_.clear();
}

void OnlineTurnController::OnCacheReplayed() {
  if (!rebuilding_) return;
  // Cleared before the rebuild so that events arriving from then on are applied in the normal way.
  // The flag also makes a replay notice without a preceding rejoin do nothing.
  rebuilding_ = false;
  const std::vector<HistoryEvent> events = std::move(history_);
  history_.clear();
  RebuildFromHistory(events);
}

// Reverses what a finish or a departure did to the seat's panel and die. ActivePlayersInRoom is
// left alone, since the rebuild counts it anew, and the pawns are placed later by ShowPawns.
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

// Replays the room's events on a fresh match and makes the board agree with the result. Local work
// is stopped first, then finishes and the active count are restored, the pawns are drawn, absent
// seats are taken out, and the turn is started last. Starting it earlier could let a clock or a
// computer roll act on a half-restored board.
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
  const HistoryResult history =
      ApplyRoomHistory({MatchState(setup),
                        present,
                        {manager.botDiceValues, manager.botDelays, manager.botLevel},
                        events});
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
    // Restores seats that the board shows as finished or gone but the history has still playing.
    // This comes before the finished seats are marked and before the count, which reads the Active
    // marks both steps leave behind.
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
  // Counted from the panels instead of corrected step by step. With four seats and one finished it
  // gives 3, and TakeOut below lowers that to 2 for an absent player whose panel is still active.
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
  // The history's turn is compared with the current one because taking a seat out may have moved
  // the turn since. If seat 1 had rolled a 4 and then left, the 4 must not be offered to the next
  // seat.
  const bool rollUnderWay = match.current() == currentPlayerIndex() && match.pendingRoll() > 0;
  SetTurn();
  if (currentPlayerIndex() == myIndex && rollUnderWay && game) {
    app().log().Info("Offering the roll of " + std::to_string(match.pendingRoll()) + " again");
    // Comes after SetTurn, which starts the local turn as if no roll had been made. Offering the
    // roll first would let that start follow it and enable a new roll on top.
    game->OfferRollAgain(match.pendingRoll());
  }
}

}  // namespace zelmora
