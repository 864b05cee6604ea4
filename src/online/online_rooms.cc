// OnlineManager, room half: matchmaking, rooms and the match start.

#include <algorithm>
#include <optional>
#include <string>

#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "online/online_manager.h"
#include "online/online_texts.h"
#include "online/player_search_view_controller.h"
#include "online/screen_views.h"
#include "online/social_login_manager.h"
#include "rules/match_events.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using Self = engine::Ref<OnlineManager>;

constexpr double kLobbyWaitSeconds = 0.05;
constexpr int kPlayerTtlMs = 15000;
constexpr double kStartDelaySeconds = 3;

PlayerSearchViewController* WaitingRoom() {
  return GameManager::Instance().controlAvatars.get();
}

const char* OperationName(platform::RoomOperation operation) {
  switch (operation) {
    case platform::RoomOperation::SetProperties:
      return "properties";
    case platform::RoomOperation::SetFlags:
      return "open and visible flags";
    case platform::RoomOperation::SetMasterClient:
      return "master client";
    case platform::RoomOperation::RaiseEvent:
      return "event";
    case platform::RoomOperation::LeaveRoom:
      return "leave";
  }
  return "request";
}

platform::RoomProperties RandomRoomFilterProperty() {
  const GameManager& gm = GameManager::Instance();
  return {{"m", RandomRoomFilter(gm.mode, gm.type, gm.payoutCoins)}};
}

// The slot a player coming into the room takes, or none. A player whose
// nickname already holds a slot (back after a dropped connection, his place
// kept by the room's time to live) keeps that one: a second slot would give
// him two seats on this device and not on the others. A room fuller than
// its slots (a joiner let in just before the close) must not push out a
// player already seated.
std::optional<int> SlotForNewcomer(const std::string& nickname) {
  const auto& ids = GameManager::Instance().opponentsIDs;
  if (std::find(ids.begin(), ids.end(), nickname) != ids.end()) {
    engine::LogInfo("Player " + nickname + " is back in his slot");
    return std::nullopt;
  }
  for (size_t slot = 0; slot < ids.size(); ++slot)
    if (!ids[slot]) return static_cast<int>(slot);
  engine::LogWarning("No free slot for player " + nickname);
  return std::nullopt;
}

}  // namespace

engine::Routine OnlineManager::WhenInLobby(std::function<void()> action) {
  while (!(isInLobby && isInMaster)) co_await engine::WaitSeconds{kLobbyWaitSeconds};
  action();
}

void OnlineManager::StartSearchRoutine(std::function<void()> action) {
  searchRoutines_.push_back(StartRoutine(WhenInLobby(std::move(action))));
}

void OnlineManager::WithdrawPendingSearch() {
  for (auto& routine : searchRoutines_) StopRoutine(routine);
  for (auto& routine : botRoutines_) StopRoutine(routine);
  searchRoutines_.clear();
  CancelInvoke("StartGameWithBots");
  CancelInvoke("AddBots");
  CancelInvoke("startGameScene");
}

void OnlineManager::CloseRoom() {
  // The room service lets only the master client close or hide a room.
  if (auto* rooms = Rooms(); rooms && rooms->IsMasterClient()) {
    rooms->SetRoomOpen(false);
    rooms->SetRoomVisible(false);
  }
}

void OnlineManager::JoinRoomAndStartGame() {
  const platform::RoomProperties expected = RandomRoomFilterProperty();
  Self self(this);
  StartSearchRoutine([self, expected] {
    if (auto* rooms = self ? self->Rooms() : nullptr) rooms->JoinRandomRoom(expected, 0);
  });
}

platform::RoomOptions OnlineManager::MatchRoomOptions(bool withDelays, bool visible) {
  const GameManager& gm = GameManager::Instance();
  platform::RoomOptions options;
  options.max_players = gm.requiredPlayers;
  options.is_visible = visible;
  options.custom_properties = RandomRoomFilterProperty();
  options.custom_properties["bt"] = generateBotMoves(withDelays);
  options.custom_properties["fp"] = app().random().Range(0, gm.requiredPlayers);
  options.lobby_property_keys = {"m", "v"};
  return options;
}

void OnlineManager::HandleRandomJoinFailed() {
  platform::RoomOptions options = MatchRoomOptions(true, true);
  Self self(this);
  StartSearchRoutine([self, options]() mutable {
    if (!self) return;
    options.player_ttl_ms = kPlayerTtlMs;
    if (auto* rooms = self->Rooms()) rooms->CreateRoom("", options);
  });
}

void OnlineManager::CreatePrivateRoom() {
  GameManager& gm = GameManager::Instance();
  gm.JoinedByID = false;
  const std::string code = MakePrivateRoomCode(app().random());
  platform::RoomOptions options;
  options.max_players = gm.requiredPlayers;
  options.is_visible = true;
  options.player_ttl_ms = kPlayerTtlMs;
  options.custom_properties = {{"pc", gm.payoutCoins},
                               {"gameMode", std::string(ToString(gm.mode))}};
  options.lobby_property_keys = {"pc", "gameMode"};
  if (auto* rooms = Rooms(); rooms && !rooms->CreateRoom(code, options))
    engine::LogError("Private room not created: not connected to the room service");
}

void OnlineManager::CreateGameRoomWithBot() {
  platform::RoomOptions options = MatchRoomOptions(false, false);
  // Kept like the others' so that a short drop finds the room again.
  options.player_ttl_ms = kPlayerTtlMs;
  if (auto* rooms = Rooms(); rooms && !rooms->CreateRoom("", options))
    engine::LogError("Computer room not created: not connected to the room service");
}

bool OnlineManager::JoinRoomByCode(const std::string& code) {
  GameManager& gm = GameManager::Instance();
  gm.JoinedByID = true;
  gm.payoutCoins = 0;
  engine::LogInfo("Joining private room " + code);
  auto* service = Rooms();
  return service && service->JoinRoom(code);
}

bool OnlineManager::TakePrivateRoomStake(const platform::RoomSnapshot& room) {
  GameManager& gm = GameManager::Instance();
  auto stake = room.properties.find("pc");
  std::string refusal;
  // A stake that is not an integer counts as none: nothing to check it by.
  if (stake == room.properties.end() || !stake->second.IsInt())
    refusal = "Room " + room.name + " has no stake";
  // Taking a negative stake would pay the player for joining.
  else if (stake->second.AsInt() < 0)
    refusal = "Room " + room.name + " asks a negative stake; not joined";
  if (refusal.empty() && gm.myPlayerData->GetCoins() >= stake->second.AsInt()) {
    gm.payoutCoins = stake->second.AsInt();
    return true;
  }
  if (!refusal.empty()) engine::LogError(refusal);
  gm.payoutCoins = 0;
  gm.JoinedByID = false;
  if (auto* service = Rooms()) service->LeaveRoom();
  HideViewIfAny(UIManager::Instance().viewPlayerSearch);
  ShowViewOnce(UIManager::Instance().viewMainMenu, "viewMainMenu");
  if (refusal.empty())
    UIManager::Instance().ShowPopupNoMoreCoins();
  else
    UIManager::Instance().ShowPopupNoRoomToJoin();
  return false;
}

int OnlineManager::GetFirstFreeSlot() const {
  const auto& ids = GameManager::Instance().opponentsIDs;
  for (size_t slot = 0; slot < ids.size(); ++slot)
    if (!ids[slot]) return static_cast<int>(slot);
  return 0;
}

void OnlineManager::WaitForNewPlayer() {
  const GameManager& gm = GameManager::Instance();
  auto* rooms = Rooms();
  if (!rooms || !rooms->IsMasterClient() || gm.type == MyGameType::Private) return;
  // During a match the master role changes hands (a player away, the app in
  // the background): the match has its seats, no computer player joins.
  if (gm.gameSceneStarted) return;
  CancelInvoke("StartGameWithBots");
  if (gm.type == MyGameType::VsComputer) return StartGameWithBots();
  Invoke("StartGameWithBots", GameConfig::WaitTimeUntilStartWithBots,
         [this] { StartGameWithBots(); });
}

void OnlineManager::StartGame() {
  CloseRoom();
  CancelInvoke("StartGameWithBots");
  Invoke("startGameScene", kStartDelaySeconds, [this] { startGameScene(); });
}

void OnlineManager::startGameScene() {
  const GameManager& gm = GameManager::Instance();
  auto* rooms = Rooms();
  if (gm.currentPlayersCount >= gm.requiredPlayers || gm.type == MyGameType::Private) {
    HideViewIfAny(UIManager::Instance().viewPlayerSearch);
    LoadGameScene();
    const EnumRoomEvent event =
        gm.type == MyGameType::Private ? EnumRoomEvent::BeginPrivateGame : EnumRoomEvent::StartGame;
    if (rooms) rooms->RaiseEvent(Code(event), {}, OptionsFor(Code(event)));
  } else if (rooms && rooms->IsMasterClient()) {
    WaitForNewPlayer();
  }
}

void OnlineManager::LoadGameScene() {
  GameManager& gm = GameManager::Instance();
  if (gm.gameSceneStarted) return;
  gm.gameSceneStarted = true;
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  matchRoom_ = room ? room->name : std::string();
  UIManager& ui = UIManager::Instance();
  HideViewIfAny(ui.viewMainMenu);
  HideViewIfAny(ui.viewPlayerSearch);
  ShowViewOnce(ui.viewGame, "viewGame");
}

void OnlineManager::OnRoomListUpdate(const std::vector<platform::RoomInfo>& list) {
  rooms = list;
}

void OnlineManager::OnCreatedRoom() {
  failedCreations_ = 0;
  GameManager& gm = GameManager::Instance();
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  auto* service = Rooms();
  const platform::RoomSnapshot* room = service ? service->CurrentRoom() : nullptr;
  if (room && WaitingRoom()) WaitingRoom()->updateRoomID(room->name);
}

void OnlineManager::OnCreateRoomFailed(const platform::RoomError& error) {
  engine::LogError("Room creation failed: " + error.message);
  // A new code helps against a taken one; a service that keeps refusing is
  // not asked for ever.
  if (++failedCreations_ > kMaxCreateRetries) {
    engine::LogError("Room creation failed " + std::to_string(failedCreations_) +
                     " times in a row; giving up");
    failedCreations_ = 0;
    return;
  }
  CreatePrivateRoom();
}

void OnlineManager::OnJoinedRoom() {
  auto* service = Rooms();
  const platform::RoomSnapshot* room = service ? service->CurrentRoom() : nullptr;
  if (!room) return;
  if (rejoining_) {
    // Back in the match's room: the match view rebuilds itself; nothing of
    // the waiting room runs again.
    rejoining_ = false;
    CloseRejoinPopup();
    engine::LogInfo("Rejoined room " + room->name);
    if (finish_ && finish_->room == room->name) {
      // The room's history, replayed next, decides the pending finish.
      finish_->actor = service->LocalActorNumber();
      finish_->checking = true;
      finish_->inHistory = false;
      finish_->finishersBefore.clear();
      finish_->leaveAfter = !MatchUnderWay();
      return;
    }
    if (!MatchUnderWay()) service->LeaveRoom();
    return;
  }
  GameManager& gm = GameManager::Instance();
  if (gm.JoinedByID && !TakePrivateRoomStake(*room)) return;
  PlayerSearchViewController* waitingRoom = WaitingRoom();
  gm.requiredPlayers = room->max_players;
  if (waitingRoom) waitingRoom->updateRoomID(room->name);

  const auto& props = room->properties;
  if (auto bt = props.find("bt"); bt != props.end()) extractBotMoves(bt->second.AsText());
  if (auto mode = props.find("gameMode"); mode != props.end())
    gm.mode = PlayedModeFromRoomModeText(mode->second.AsText());
  auto first = props.find("fp");
  gm.firstPlayerInGame = first != props.end() ? first->second.AsInt() : 0;
  // The seat index comes from another device; one that names no seat would
  // send the match looking for a seat that does not exist.
  if (gm.firstPlayerInGame < 0 || gm.firstPlayerInGame >= gm.requiredPlayers) {
    engine::LogError("Room's first seat " + std::to_string(gm.firstPlayerInGame) +
                     " is not a seat of the room; seat 0 starts");
    gm.firstPlayerInGame = 0;
  }

  gm.avatarOpponent = nullptr;
  gm.currentPlayersCount = 1;
  // The room's list is the whole truth about who is in it: slots left over
  // from a waiting room lost with the connection (no leave came) must not
  // become seats here, in a room this device joins or makes.
  std::fill(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), std::nullopt);
  std::fill(gm.opponentsNames.begin(), gm.opponentsNames.end(), std::nullopt);
  std::fill(gm.opponentsAvatars.begin(), gm.opponentsAvatars.end(), nullptr);
  std::fill(gm.opponentsCoins.begin(), gm.opponentsCoins.end(), 0);
  if (waitingRoom) waitingRoom->setCancelButton();

  if (room->PlayerCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (room->PlayerCount() >= gm.requiredPlayers) {
    CloseRoom();
  }
  if (gm.roomOwner) return;
  const int me = service->LocalActorNumber();
  for (const platform::RoomPlayer& player : room->players) {
    // A player away with his place kept has left the waiting room for the
    // devices that saw him go; he takes a slot again only when he comes back.
    if (player.actor_number == me || player.is_inactive) continue;
    const std::optional<int> slot = SlotForNewcomer(player.nickname);
    if (!slot) continue;
    gm.opponentsIDs[*slot] = player.nickname;
    RequestOpponentData(*slot, player.nickname, true);
  }
}

void OnlineManager::OnJoinRoomFailed(const platform::RoomError& error) {
  if (rejoining_) {
    // The old connection still holds the place until the service notices
    // it ended: ask again shortly.
    const bool stillHeld = error.code == platform::RoomErrorCode::AlreadyInRoom;
    if (stillHeld && app().clock().unscaledTime() - rejoinStarted_ <= kRejoinGiveUpSeconds) {
      Invoke("Rejoin", kRejoinRetrySeconds, [this] {
        if (rejoining_ && Rooms() && Rooms()->IsConnectedAndReady()) Rejoin();
      });
      return;
    }
    return RejoinFailed(error.message);
  }
  if (GameManager::Instance().type == MyGameType::Private) {
    // A code that names no room: the player may have mistyped it.
    if (GameManager::Instance().JoinedByID && error.code == platform::RoomErrorCode::RoomNotFound) {
      GameManager::Instance().JoinedByID = false;
      HideViewIfAny(UIManager::Instance().viewPlayerSearch);
      ShowViewOnce(UIManager::Instance().viewMainMenu, "viewMainMenu");
      return UIManager::Instance().ShowPopupNoRoomToJoin();
    }
    if (auto* waitingRoom = WaitingRoom()) waitingRoom->ShowJoinFailed();
  } else if (socialLoginManager) {
    socialLoginManager->startRandomGame();
  }
}

void OnlineManager::OnJoinRandomFailed(const platform::RoomError& /*error*/) {
  HandleRandomJoinFailed();
}

void OnlineManager::OnLeftRoom() {
  // Left before the room answered for the finish (a refused request on the
  // way): the place is kept, so the room can still be asked.
  if (finish_ && !rejoining_) {
    rejoining_ = true;
    rejoinStarted_ = app().clock().unscaledTime();
  }
  matchRoom_.clear();
  GameManager& gm = GameManager::Instance();
  gm.roomOwner = false;
  gm.resetAllData();
}

void OnlineManager::OnPlayerEnteredRoom(const platform::RoomPlayer& player) {
  GameManager& gm = GameManager::Instance();
  // A player back in a match under way takes his seat, not a waiting-room slot.
  if (gm.gameSceneStarted) return CancelInvoke("StartGameWithBots");
  // Checked before anything changes: a player back in the slot he holds is
  // already counted, and the computer-seat start stays as it was.
  const std::optional<int> slot = SlotForNewcomer(player.nickname);
  if (!slot) return;
  CancelInvoke("StartGameWithBots");
  auto* service = Rooms();
  const platform::RoomSnapshot* room = service ? service->CurrentRoom() : nullptr;
  if (room && room->PlayerCount() >= gm.requiredPlayers) CloseRoom();
  if (auto* waitingRoom = WaitingRoom(); waitingRoom && waitingRoom->startButtonPrivate)
    waitingRoom->startButtonPrivate->interactable = true;
  gm.opponentsIDs[*slot] = player.nickname;
  RequestOpponentData(*slot, player.nickname, false);
}

void OnlineManager::OnPlayerLeftRoom(const platform::RoomPlayer& player) {
  PlayerSearchViewController* waitingRoom = WaitingRoom();
  // During a match the match controller handles leavers.
  if (!waitingRoom || GameManager::Instance().gameSceneStarted) return;
  auto* service = Rooms();
  const platform::RoomSnapshot* room = service ? service->CurrentRoom() : nullptr;
  if (waitingRoom->startButtonPrivate)
    waitingRoom->startButtonPrivate->interactable = room && room->PlayerCount() > 1;
  const auto& ids = GameManager::Instance().opponentsIDs;
  auto slot = std::find(ids.begin(), ids.end(), player.nickname);
  if (slot != ids.end()) waitingRoom->PlayerDisconnected(static_cast<int>(slot - ids.begin()));
  // The room is short again: without a new arming the master would wait for
  // a player who may never come (the last arming found the room full while
  // the leaver's place was still kept, and the end of that place is a
  // second leave).
  WaitForNewPlayer();
}

void OnlineManager::OnMasterClientSwitched(const platform::RoomPlayer& newMaster) {
  auto* service = Rooms();
  if (service && newMaster.actor_number == service->LocalActorNumber()) WaitForNewPlayer();
}

void OnlineManager::OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) {
  if (finish_ && finish_->checking && code == Code(EnumRoomEvent::FinishedGame)) {
    auto* rooms = Rooms();
    auto& before = finish_->finishersBefore;
    if (rooms && sender == rooms->LocalActorNumber())
      finish_->inHistory = true;
    else if (!finish_->inHistory && std::find(before.begin(), before.end(), sender) == before.end())
      before.push_back(sender);
  }
  switch (code) {
    case Code(EnumRoomEvent::BeginPrivateGame):
    case Code(EnumRoomEvent::StartGame):
      return LoadGameScene();
    case Code(EnumRoomEvent::AddBotWithData):
      return ReceiveAddBot(payload, sender);
    case Code(EnumRoomEvent::ReadyToPlay):
      GameManager::Instance().readyPlayersCount += 1;
      return;
    default:
      return;  // the match's own events
  }
}

void OnlineManager::OnRoomOperationFailed(platform::RoomOperation operation,
                                          const platform::RoomError& error) {
  engine::LogWarning(std::string("Room request refused (") + OperationName(operation) +
                     "): " + error.message);
  // The finish's FinishedGame or its property may be the one refused: the
  // answer, if one comes, does not pay, and both are sent again.
  if (!finish_ || finish_->checking) return;
  if (operation != platform::RoomOperation::RaiseEvent &&
      operation != platform::RoomOperation::SetProperties)
    return;
  finish_->refused = true;
  if (operation == platform::RoomOperation::SetProperties) {
    CancelInvoke("AnnounceFinish");
    Invoke("AnnounceFinish", kFinishResendSeconds, [this] { AnnounceFinish(true); });
  }
}

}  // namespace zelmora
