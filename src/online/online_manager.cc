// OnlineManager: the login from the backend to the main menu, the social
// logins, matchmaking and rooms with their opponents and computer players,
// rejoining a match's room after a lost connection, and paying this device's
// finish once the room has it.

#include "online/online_manager.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/message_bus.h"
#include "engine/scene_object.h"
#include "online/online_texts.h"
#include "online/player_search_view_controller.h"
#include "online/screen_views.h"
#include "online/social_login_manager.h"
#include "platform/picture_downloader.h"
#include "platform/social_login.h"
#include "progress/avatar_db.h"
#include "progress/random_name_generator.h"
#include "rules/computer_level.h"
#include "rules/match_events.h"
#include "screens/game_ui_view_controller.h"
#include "screens/no_internet_view_controller.h"
#include "screens/server_reward.h"
#include "screens/ui_manager.h"

namespace zelmora {

// --- Login: from the backend login to the main menu ----------------------------
namespace {

using Changes = MyPlayerData::Changes;
using Self = engine::Ref<OnlineManager>;

constexpr double kLobbyPollSeconds = 0.1;

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

const std::string& TitleId() {
  return GameConfig::Instance().BackendTitleID();
}

}  // namespace

void OnlineManager::Start() {
  // The no-internet view's Retry: the failed login step runs again now.
  Self retrying(this);
  retryListener_ = app().bus().AddListener(kRetryConnectionMessage, [retrying](const std::any&) {
    if (!retrying || !retrying->loginRetry_) return;
    retrying->CancelInvoke("LoginRetry");
    auto retry = retrying->loginRetry_;
    retry();
  });
  if (auto* rooms = Rooms()) rooms->SetKeepAliveInBackground(GameConfig::roomDisconnectTimeoutLong);
  GameManager::Instance().onlineManager = Self(this);
  socialLoginManager =
      engine::Ref<SocialLoginManager>(app().scene().GetComponentInChildren<SocialLoginManager>());
}

void OnlineManager::OnEnable() {
  listeningTo_ = Rooms();
  if (listeningTo_) listeningTo_->AddListener(this);
}

void OnlineManager::OnDisable() {
  // The client in the slot may have been replaced; only the one listened to
  // is told, and only while it is still the device's.
  if (listeningTo_ && listeningTo_ == app().Get<platform::RoomService>())
    listeningTo_->RemoveListener(this);
  listeningTo_ = nullptr;
}

void OnlineManager::OnDestroy() {
  if (retryListener_) app().bus().RemoveListener(kRetryConnectionMessage, retryListener_);
  retryListener_ = 0;
}

platform::Backend* OnlineManager::Backend() {
  auto* backend = app().Get<platform::Backend>();
  if (!backend) engine::LogError("No backend on this device");
  return backend;
}

platform::RoomService* OnlineManager::Rooms() {
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms) engine::LogError("No room service on this device");
  return rooms;
}

void OnlineManager::ShowNoInternet() {
  // A failure in the first frames comes before the view registered itself.
  GameManager& gm = GameManager::Instance();
  if (!gm.connectionLost)
    gm.connectionLost = engine::Ref<NoInternetViewController>(
        app().scene().GetComponentInChildren<NoInternetViewController>());
  if (gm.connectionLost) gm.connectionLost->ShowView();
}

void OnlineManager::Push(Changes changes, std::function<void(bool)> done) {
  GameManager::Instance().myPlayerData->UpdateUserData(changes, std::move(done));
}

void OnlineManager::OnBackendError(const platform::BackendError& error) {
  engine::LogError(error.message);
}

void OnlineManager::LoginStepFailed(const platform::BackendError& error,
                                    std::function<void()> retry) {
  OnBackendError(error);
  ShowNoInternet();
  loginRetry_ = std::move(retry);
  loginRetryWait_ = loginRetryWait_ <= 0 ? kLoginRetryFirstSeconds
                                         : std::min(loginRetryWait_ * 2, kLoginRetryMaxSeconds);
  engine::LogInfo("Login retried in " + std::to_string(static_cast<int>(loginRetryWait_)) + " s");
  Self self(this);
  CancelInvoke("LoginRetry");
  Invoke("LoginRetry", loginRetryWait_, [self] {
    if (self && self->loginRetry_) {
      auto retry = self->loginRetry_;
      retry();
    }
  });
}

void OnlineManager::LoginStepSucceeded() {
  if (!loginRetry_) return;
  loginRetry_ = nullptr;
  loginRetryWait_ = 0;
  CancelInvoke("LoginRetry");
  if (auto& view = GameManager::Instance().connectionLost) view->HideView();
}

void OnlineManager::Login() {
  auto& prefs = app().prefs();
  std::string deviceId = prefs.GetString(MyPlayerData::UniqueIdentifierPrefKey);
  if (deviceId.empty()) {
    deviceId = MakeDeviceId(app().random());
    prefs.SetString(MyPlayerData::UniqueIdentifierPrefKey, deviceId);
  }
  std::string secret = prefs.GetString(MyPlayerData::GuestSecretPrefKey);
  if (secret.empty()) {
    // Also for a guest made before secrets: the backend keeps the first one
    // it is shown. Saved before it is sent, so a lost answer loses nothing.
    secret = MakeGuestSecret();
    prefs.SetString(MyPlayerData::GuestSecretPrefKey, secret);
    prefs.Save();
  }
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LoginWithCustomId(
      {TitleId(), deviceId, true, secret},
      [self](const platform::LoginResult& result) {
        if (!self) return;
        self->LoginStepSucceeded();
        self->OnLoginRequestCompleted(result);
      },
      [self](const platform::BackendError& error) {
        if (self)
          self->LoginStepFailed(error, [self] {
            if (self) self->Login();
          });
      });
}

void OnlineManager::OnLoginRequestCompleted(const platform::LoginResult& result) {
  BackendPlayerId = result.player_id;
  app().prefs().SetString(MyPlayerData::LoggedTypePrefKey, "Guest");
  if (result.newly_created)
    UpdateNewAccountData();
  else
    CheckIfFirstTitleLogin(result.player_id, false);
}

void OnlineManager::UpdateNewAccountData() {
  Self self(this);
  setInitNewAccountData(false, [self] {
    if (!self) return;
    const std::string name = MakeGuestName(self->app().random());
    GameManager::Instance().nameMy = name;
    self->Push({{MyPlayerData::PlayerNameKey, name}, {MyPlayerData::LoggedTypeKey, "Guest"}},
               [self](bool) {
                 if (self) self->SyncUserTitleDisplayName();
               });
  });
}

void OnlineManager::setInitNewAccountData(bool facebook, std::function<void()> then) {
  Self self(this);
  Push(MyPlayerData::InitialUserDataPart1(facebook), [self, facebook, then](bool) {
    if (!self) return;
    self->Push(MyPlayerData::InitialUserDataPart2(), [self, then](bool) {
      if (self && then) then();
    });
  });
}

void OnlineManager::CheckIfFirstTitleLogin(const std::string& playerId, bool facebook) {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->GetUserData(
      {playerId, {}},
      [self, facebook](const platform::UserData& data) {
        if (!self) return;
        if (data.count(MyPlayerData::TitleFirstLoginKey)) return self->GetRoomServiceToken();
        engine::LogInfo("First login for this title. Set initial data");
        self->setInitNewAccountData(facebook, [self] {
          if (self) self->GetRoomServiceToken();
        });
      },
      [](const platform::BackendError& error) {
        engine::LogError("Data updated error " + error.message);
      });
}

void OnlineManager::SyncUserTitleDisplayName() {
  Self self(this);
  UpdateDisplayName([self] {
    if (self) self->GetRoomServiceToken();
  });
}

void OnlineManager::UpdateDisplayName(std::function<void()> then) {
  auto* backend = Backend();
  if (!backend) return;
  backend->UpdateDisplayName(
      BackendPlayerId,
      [then](const std::string&) {
        engine::LogInfo("Title Display name updated successfully");
        if (then) then();
      },
      [](const platform::BackendError& error) {
        engine::LogError(std::string("Title Display name updated error: ") +
                         platform::ToString(error.code));
      });
}

void OnlineManager::GetRoomServiceToken() {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->GetRoomServiceToken(
      Trim(GameConfig::Instance().RoomServiceAppID()),
      [self](const std::string& token) {
        if (!self) return;
        self->LoginStepSucceeded();
        self->OnRoomServiceTokenReceived(token);
      },
      [self](const platform::BackendError& error) {
        if (self)
          self->LoginStepFailed(error, [self] {
            if (self) self->GetRoomServiceToken();
          });
      });
}

void OnlineManager::OnRoomServiceTokenReceived(const std::string& token) {
  if (auto* rooms = Rooms()) {
    rooms->SetAuthValues({BackendPlayerId, {{"username", BackendPlayerId}, {"Token", token}}});
    if (!rooms->Connect())
      engine::LogInfo("Room service connection already up or under way; not connecting again");
    rooms->SetNickname(BackendPlayerId);
  }
  authToken = token;
  getPlayerDataRequest();
}

void OnlineManager::getPlayerDataRequest() {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->GetUserData(
      {BackendPlayerId, {}},
      [self](const platform::UserData& data) {
        if (!self) return;
        GameManager::Instance().myPlayerData = std::make_shared<MyPlayerData>(data, true);
        self->StartRoutine(self->loadSceneMenu());
      },
      [](const platform::BackendError& error) {
        engine::LogError("Data updated error " + error.message);
      });
}

engine::Routine OnlineManager::loadSceneMenu() {
  while (true) {
    co_await engine::WaitSeconds{kLobbyPollSeconds};
    if (isInMaster && isInLobby) break;
  }
  UIManager& ui = UIManager::Instance();
  HideViewIfAny(ui.viewLogin);
  ShowViewOnce(ui.viewMainMenu, "viewMainMenu");
}

void OnlineManager::OnConnectedToMaster() {
  isInMaster = true;
  reachedService_ = true;
  // Also told after leaving a room: only a new connection rejoins.
  if (rejoining_ && Rooms() && !Rooms()->InRoom()) {
    if (focused_) Rejoin();
    return;
  }
  if (auto* rooms = Rooms()) rooms->JoinLobby();
}

void OnlineManager::OnJoinedLobby() {
  isInLobby = true;
}

void OnlineManager::OnLeftLobby() {
  isInMaster = false;
  isInLobby = false;
}

void OnlineManager::OnDisconnected(platform::DisconnectCause cause) {
  isInMaster = false;
  isInLobby = false;
  // The room went with the connection and no "room left" follows: its
  // maker's role must not carry into the next room joined, where he would
  // seat nobody already in it.
  GameManager::Instance().roomOwner = false;
  // A history cut off half-way decides nothing; the next rejoin reads it anew.
  if (finish_) finish_->checking = false;
  switch (cause) {
    case platform::DisconnectCause::ClientRequest:
      // Asked for (log-out); reconnecting would undo it.
      engine::LogInfo("Disconnected from the room service");
      return;
    case platform::DisconnectCause::AuthenticationFailed:
      // The same credentials would be refused again, at once and forever.
      engine::LogError("Room service refused the token; not reconnecting");
      return;
    default:
      engine::LogWarning(std::string("Room service connection lost (") + platform::ToString(cause) +
                         "); reconnecting");
      // A finish still waiting for the room's word goes back to the room
      // too, also when the match is over here.
      if (!rejoining_ && (MatchUnderWay() || FinishPaymentPending())) {
        rejoining_ = true;
        rejoinStarted_ = app().clock().unscaledTime();
        if (!rejoinPopup_ && MatchUnderWay())
          rejoinPopup_ = UIManager::Instance().ShowPopupGameReconnectAndRejoin();
      }
      // A drop is followed by a new attempt at once; an attempt that never
      // reached the service waits a moment, rather than spin while the
      // network is away.
      if (reachedService_)
        Reconnect();
      else
        Invoke("Reconnect", kReconnectDelaySeconds, [this] { Reconnect(); });
  }
}

void OnlineManager::Reconnect() {
  auto* rooms = Rooms();
  if (!rooms) return;
  if (rejoining_ && app().clock().unscaledTime() - rejoinStarted_ > kRejoinGiveUpSeconds)
    RejoinFailed("the room service could not be reached in time");
  reachedService_ = false;
  rooms->Connect();
}

void OnlineManager::destroy() {
  sceneObject().Destroy();
}

void OnlineManager::DisconnectFromRoomService() {
  if (auto* rooms = Rooms()) rooms->Disconnect();
}

void OnlineManager::switchUser() {
  GameManager& gm = GameManager::Instance();
  if (socialLoginManager) socialLoginManager->destroy();
  destroy();
  if (gm.connectionLost) gm.connectionLost->HideView();
  gm.avatarMy = nullptr;
  gm.resetAllData();
  gm.logged = false;
}

// --- Social logins: Facebook login and linking, the Google variant --------------
namespace {}  // namespace

void OnlineManager::LoginWithFacebook() {
  auto* social = app().Get<platform::SocialLogin>();
  const auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) {
    engine::LogError("Error logging in player with custom ID: no Facebook access token\n");
    return ShowNoInternet();
  }
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LoginWithSocial(
      {TitleId(), token->token, true},
      [self, facebookId = token->user_id](const platform::LoginResult& result) {
        if (!self) return;
        self->LoginStepSucceeded();
        self->BackendPlayerId = result.player_id;
        if (result.newly_created) {
          self->setInitNewAccountData(true);
          self->Push({{MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex}});
        } else {
          self->CheckIfFirstTitleLogin(result.player_id, true);
        }
        // The display name does not hold up the Facebook login.
        self->UpdateDisplayName({});
        GameManager& gm = GameManager::Instance();
        Changes push = {{MyPlayerData::LoggedTypeKey, "Facebook"},
                        {MyPlayerData::FacebookIDKey, facebookId}};
        if (result.newly_created) {
          push.emplace_back(MyPlayerData::PlayerNameKey, gm.nameMy);
          push.emplace_back(MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl);
          self->Push(push);
        } else {
          push.emplace_back(MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl);
          self->PushExistingFacebookProfile(push);
        }
        self->GetRoomServiceToken();
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error logging in player with custom ID: " + error.message + "\n" +
                         error.details);
        if (!self) return;
        // A refused token is no network fault: the player logs in again.
        if (error.code == platform::BackendErrorCode::InvalidSocialToken &&
            self->socialLoginManager)
          return self->socialLoginManager->SessionEnded(
              "Facebook did not accept the login. Please log in again.");
        self->LoginStepFailed(error, [self] {
          if (self) self->LoginWithFacebook();
        });
      });
}

void OnlineManager::PushExistingFacebookProfile(Changes push) {
  auto* backend = Backend();
  if (!backend) return;
  // The push waits for the read: it carries the name only when the account
  // has none yet.
  Self self(this);
  backend->GetUserData(
      {BackendPlayerId, {}},
      [self, push](const platform::UserData& data) mutable {
        if (!self) return;
        GameManager& gm = GameManager::Instance();
        auto stored = data.find(MyPlayerData::PlayerNameKey);
        if (stored == data.end()) {
          push.emplace_back(MyPlayerData::PlayerNameKey, gm.nameMy);
          push.emplace_back(MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex);
        } else {
          gm.nameMy = stored->second.value;
        }
        self->Push(push);
      },
      [self, push](const platform::BackendError& error) {
        engine::LogError("Data updated error " + error.message);
        if (self) self->Push(push);
      });
}

void OnlineManager::LinkFacebookAccount() {
  auto* social = app().Get<platform::SocialLogin>();
  const auto token = social ? social->CurrentAccessToken() : std::nullopt;
  if (!token) {
    engine::LogError("Error linking facebook account: no Facebook access token\n");
    return ShowNoInternet();
  }
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LinkSocial(
      {token->token, true},
      [self, facebookId = token->user_id](const platform::EmptyResult&) {
        if (!self) return;
        GameManager& gm = GameManager::Instance();
        self->Push({{MyPlayerData::LoggedTypeKey, "Facebook"},
                    {MyPlayerData::FacebookIDKey, facebookId},
                    {MyPlayerData::PlayerAvatarUrlKey, gm.avatarMyUrl},
                    {MyPlayerData::PlayerNameKey, gm.nameMy},
                    {MyPlayerData::AvatarIndexKey, MyPlayerData::FacebookAvatarIndex}});
        // The screens that show the player's own picture and name refresh on
        // this message.
        if (gm.facebookAvatar) gm.avatarMy = gm.facebookAvatar;
        self->app().bus().Send("OnPlayerProfileUpdated");
        if (self->socialLoginManager) self->socialLoginManager->HideLinkButton();
        // The server pays the bonus once per account (a refusal says so).
        platform::ClaimRewardRequest bonus;
        bonus.kind = platform::RewardKind::LinkBonus;
        ClaimServerReward(bonus, [](const platform::RewardResult& result) {
          LandServerBalance(result);
          UIManager::Instance().ShowMessage(
              "PopupBtn1", "Account Linked",
              "Your account is linked to Facebook: +" + std::to_string(result.coins) + " coins.");
        });
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error linking facebook account: " + error.message + "\n" + error.details);
        if (!self) return;
        if (error.code == platform::BackendErrorCode::ServiceUnavailable)
          return self->ShowNoInternet();
        UIManager::Instance().ShowMessage("PopupBtn1", "Link Account",
                                          "The account could not be linked: " + error.message);
      });
}

void OnlineManager::LoginGooglePlay() {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->LoginWithCustomId(
      {TitleId(), "", true, MakeGuestSecret()},
      [self](const platform::LoginResult& result) {
        if (!self) return;
        self->BackendPlayerId = result.player_id;
        if (result.newly_created) {
          Changes part1 = MyPlayerData::InitialUserDataPart1(false);
          for (auto& [key, value] : part1) {
            if (key == MyPlayerData::CoinsKey)
              value = std::to_string(GameConfig::initCoinsCountGoogle);
            if (key == MyPlayerData::AvatarIndexKey) value = MyPlayerData::GoogleAvatarIndex;
          }
          self->Push(part1);
          self->Push(MyPlayerData::InitialUserDataPart2());
        } else {
          self->CheckIfFirstTitleLogin(result.player_id, false);
        }
        self->UpdateDisplayName({});
        self->app().prefs().SetString(MyPlayerData::LoggedTypePrefKey, "Google");
        self->app().prefs().Save();
        self->GetRoomServiceToken();
      },
      [self](const platform::BackendError& error) {
        engine::LogError("Error logging in player with custom ID:" + error.message);
        if (self) self->ShowNoInternet();
      });
}

// --- Rooms: matchmaking, rooms and the match start -------------------------------
namespace {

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
  options.custom_properties[kComputerLevelKey] =
      std::string(ComputerLevelName(GameManager::Instance().computerLevel));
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
  // Only a computer match plays its computer seats at a chosen level; every
  // other room's play Normal on every device, whatever the room says.
  gm.botLevel = ComputerLevel::Normal;
  if (auto level = props.find(kComputerLevelKey);
      gm.type == MyGameType::VsComputer && level != props.end() && level->second.IsText())
    gm.botLevel = ComputerLevelOrNormal(level->second.AsText());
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

void OnlineManager::StakeRefused(const platform::RoomError& error) {
  engine::LogWarning("The server refused this device its seat: " + error.message);
  ReadBackMatchFigures();
  HideViewIfAny(UIManager::Instance().viewGame);
  HideViewIfAny(UIManager::Instance().viewPlayerSearch);
  ShowViewOnce(UIManager::Instance().viewMainMenu, "viewMainMenu");
  UIManager::Instance().ShowPopupNoMoreCoins();
}

void OnlineManager::ReadBackMatchFigures() {
  CancelInvoke("ReadBackMatchFigures");
  Invoke("ReadBackMatchFigures", kReadBackSeconds, [] {
    if (auto& record = GameManager::Instance().myPlayerData)
      record->ReadBack({MyPlayerData::CoinsKey, MyPlayerData::GamesPlayedKey,
                        MyPlayerData::TotalEarningsKey, MyPlayerData::TwoPlayerWinsKey,
                        MyPlayerData::FourPlayerWinsKey});
  });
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
  if (error.code == platform::RoomErrorCode::StakeNotPaid) return StakeRefused(error);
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

// --- Opponents: their records and pictures fill the waiting room's slots ---------
namespace {

// A record with a social picture but no name shows this one.
constexpr const char* kNamelessSocialPlayer = "Guest857643";

}  // namespace

void OnlineManager::RequestOpponentData(int slot, const std::string& id, bool logErrors) {
  auto* backend = Backend();
  if (!backend) return;
  Self self(this);
  backend->GetUserData(
      {id, {}},
      [self, slot, id](const platform::UserData& data) {
        if (self) self->OnOpponentData(slot, id, data);
      },
      [logErrors](const platform::BackendError& error) {
        if (logErrors) engine::LogError("Get user data error: " + error.message);
      });
}

void OnlineManager::OnOpponentData(int slot, const std::string& id,
                                   const platform::UserData& data) {
  auto loggedType = data.find(MyPlayerData::LoggedTypeKey);
  if (loggedType == data.end()) return engine::LogError("ERROR");
  if (loggedType->second.value != "Facebook" && !data.count(MyPlayerData::PlayerNameKey))
    return engine::LogError("ERROR");
  const MyPlayerData record(data, false);
  const std::string avatar = record.GetAvatarIndex();
  const bool social = avatar == MyPlayerData::FacebookAvatarIndex;
  const auto index = social ? std::optional<int>(0) : ParseDecimal(avatar);
  if (!index) engine::LogWarning("Opponent avatar index is not a number: " + avatar);
  getOpponentData(data, slot, social, index.value_or(0), id);
}

void OnlineManager::getOpponentData(const platform::UserData& data, int slot, bool socialPicture,
                                    int avatarIndex, const std::string& id) {
  GameManager& gm = GameManager::Instance();
  const MyPlayerData record(data, false);
  gm.opponentsNames[slot] =
      record.Value(MyPlayerData::PlayerNameKey).value_or(kNamelessSocialPlayer);
  gm.opponentsCoins[slot] = record.GetCoins();
  const auto url = record.Value(MyPlayerData::PlayerAvatarUrlKey);
  if (socialPicture && url) return DownloadOpponentPicture(slot, id, *url);
  gm.opponentsAvatars[slot] = AvatarDB::Instance().GetAvatarAt(socialPicture ? 0 : avatarIndex);
  if (auto* waitingRoom = WaitingRoom()) waitingRoom->PlayerJoined(slot, id);
}

void OnlineManager::DownloadOpponentPicture(int slot, const std::string& id,
                                            const std::string& url) {
  Self self(this);
  auto arrived = [self, slot, id](engine::Picture picture) {
    if (!self) return;
    GameManager& gm = GameManager::Instance();
    // Without the picture the player still takes his seat, with the
    // catalogue's first avatar; a lost download must not stall the room.
    gm.opponentsAvatars[slot] = picture ? picture : AvatarDB::Instance().GetAvatarAt(0);
    if (auto* waitingRoom = WaitingRoom()) waitingRoom->PlayerJoined(slot, id);
  };
  auto* downloader = app().Get<platform::PictureDownloader>();
  if (!downloader) {
    engine::LogError("No picture download on this device");
    return arrived(nullptr);
  }
  downloader->Download(url, [arrived, url](const platform::DownloadResult& result) {
    engine::Picture picture;
    if (result.error.empty()) picture = engine::DecodeImage(result.bytes, url);
    if (!picture)
      engine::LogError("Opponent picture not loaded from " + url + ": " +
                       (result.error.empty() ? "not an image" : result.error));
    arrived(picture);
  });
}

// --- Computer players: the bot script and the bots of a room --------------------
namespace {

constexpr double kAddBotsDelaySeconds = 3;
constexpr float kBotArrivalSpread = 0.9f;
// How often the master looks again whether the service confirmed the close.
constexpr double kCloseCheckSeconds = 0.25;
constexpr int kComputerCoins = 1000;

std::string BotId(int slot) {
  return "_BOT" + std::to_string(slot);
}

}  // namespace

std::string OnlineManager::generateBotMoves(bool addDelay) {
  const std::string script =
      botScript_.Generate(addDelay, GameManager::Instance().playerTime, app().random());
  engine::LogInfo("Bot Moves Generated " + script);
  return script;
}

int OnlineManager::NextRandomStep() {
  return botScript_.NextRandomStep(app().random());
}

void OnlineManager::extractBotMoves(const std::string& data) {
  GameManager& gm = GameManager::Instance();
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  ParsedBotScript parsed = ParseBotScript(data);
  if (!parsed.script) {
    engine::LogError("Bot script of the room refused: " + parsed.error);
    return;
  }
  gm.botDiceValues = std::move(parsed.script->diceValues);
  gm.botDelays = std::move(parsed.script->delays);
}

void OnlineManager::StartGameWithBots() {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (rooms && rooms->IsMasterClient() && room &&
      room->PlayerCount() < GameManager::Instance().requiredPlayers)
    LoadBots();
}

void OnlineManager::LoadBots() {
  CloseRoom();
  auto* rooms = Rooms();
  if (rooms && rooms->IsMasterClient() && GameManager::Instance().type != MyGameType::VsComputer)
    Invoke("AddBots", kAddBotsDelaySeconds, [this] { AddBots(); });
  else
    AddBots();
}

void OnlineManager::AddBots() {
  const GameManager& gm = GameManager::Instance();
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (!room) return HandleRandomJoinFailed();
  if (room->PlayerCount() >= gm.requiredPlayers) {
    // Filled meanwhile: its last arrival starts the match.
    engine::LogInfo("Room filled before the computer players came");
    return;
  }
  if (!rooms->IsMasterClient()) return;
  // The service applies requests in order: once it confirms the close, every
  // player let in before it has been announced and holds a slot here, so no
  // computer player is given his seat. A computer match's room is hidden from
  // the start; nobody can come in.
  if (room->is_open && gm.type != MyGameType::VsComputer) {
    CloseRoom();
    Invoke("AddBots", kCloseCheckSeconds, [this] { AddBots(); });
    return;
  }
  for (int slot = 0; slot <= gm.requiredPlayers - 2 && slot < PlayerSearchViewController::kSlots;
       ++slot)
    if (!gm.opponentsIDs[slot] && botRoutines_[slot].expired())
      botRoutines_[slot] = StartRoutine(AddBot(slot));
}

engine::Routine OnlineManager::AddBot(int slot) {
  GameManager& gm = GameManager::Instance();
  const bool vsComputer = gm.type == MyGameType::VsComputer;
  if (vsComputer)
    co_await engine::EndOfFrame{};
  else
    co_await engine::WaitSeconds{slot + app().random().RangeFloat(0, kBotArrivalSpread)};
  if (gm.opponentsIDs[slot]) {
    engine::LogInfo("Slot " + std::to_string(slot) + " was taken before its computer player came");
    co_return;
  }

  std::string name;
  int coins = kComputerCoins;
  if (vsComputer) {
    name = "Computer " + std::to_string(slot + 1);
  } else {
    name = FirstWordOfName(RandomNameGenerator::Instance().GetRandomName());
    coins = 100 * app().random().Range(1, 50);
  }
  AvatarDB& avatars = AvatarDB::Instance();
  const int avatarIndex = avatars.GetRandomAvatarIndex();
  const std::string id = BotId(slot);
  gm.opponentsAvatars[slot] = avatars.GetAvatarAt(avatarIndex);
  gm.opponentsNames[slot] = name;
  gm.opponentsCoins[slot] = coins;
  gm.opponentsIDs[slot] = id;
  if (auto& waitingRoom = gm.controlAvatars) waitingRoom->PlayerJoined(slot, id);
  if (auto* rooms = Rooms()) {
    const uint8_t code = Code(EnumRoomEvent::AddBotWithData);
    rooms->RaiseEvent(code, EncodeAddBot({slot, avatarIndex, name, coins, id}), OptionsFor(code));
  }
}

void OnlineManager::ReceiveAddBot(const platform::EventPayload& payload, int sender) {
  auto* rooms = Rooms();
  if (rooms && sender == rooms->LocalActorNumber()) return;
  const Decoded<AddBotEvent> bot = DecodeAddBot(payload);
  if (!bot) return engine::LogError("AddBotWithData ignored: " + bot.error);
  CloseRoom();
  GameManager& gm = GameManager::Instance();
  auto& ids = gm.opponentsIDs;
  if (std::find(ids.begin(), ids.end(), bot->id) != ids.end()) return;
  // The master's slot numbers are his own; where a player who left made a
  // hole, this device may hold a player in that slot. The computer player
  // takes a free one instead, keeping the id the master gave him.
  int slot = bot->slot;
  if (ids[slot]) {
    auto free = std::find(ids.begin(), ids.end(), std::nullopt);
    if (free == ids.end()) return engine::LogWarning("No free slot for computer player " + bot->id);
    slot = static_cast<int>(free - ids.begin());
  }
  gm.opponentsAvatars[slot] = AvatarDB::Instance().GetAvatarAt(bot->avatarIndex);
  gm.opponentsNames[slot] = bot->name;
  gm.opponentsCoins[slot] = bot->coins;
  ids[slot] = bot->id;
  if (auto& waitingRoom = gm.controlAvatars) waitingRoom->PlayerJoined(slot, bot->id);
}

// --- Rejoining the room of a match under way after a lost connection ------------
bool OnlineManager::MatchUnderWay() const {
  const GameManager& gm = GameManager::Instance();
  if (!gm.gameSceneStarted || matchRoom_.empty()) return false;
  UIManager& ui = UIManager::Instance();
  auto* host =
      ui.viewGame ? ui.viewGame->sceneObject().GetComponent<GameUIViewController>() : nullptr;
  auto* match = host ? dynamic_cast<IMatchLeave*>(host->gameGUIController.get()) : nullptr;
  return match && !match->MatchOver();
}

void OnlineManager::Rejoin() {
  auto* rooms = Rooms();
  if (!rooms) return;
  if (!MatchUnderWay() && !FinishPaymentPending()) {
    engine::LogInfo("The match ended meanwhile; not rejoining its room");
    rejoining_ = false;
    CloseRejoinPopup();
    rooms->JoinLobby();
    return;
  }
  const std::string& room = finish_ ? finish_->room : matchRoom_;
  engine::LogInfo("Rejoining room " + room);
  if (!rooms->JoinRoom(room)) RejoinFailed("the room service would not take the request");
}

void OnlineManager::RejoinFailed(const std::string& why) {
  engine::LogWarning("Rejoining room " + (finish_ ? finish_->room : matchRoom_) +
                     " failed: " + why);
  rejoining_ = false;
  CloseRejoinPopup();
  if (finish_) {
    SettleFinish(false, "the room no longer takes this device back");
    // The finish window may show a prize the room never confirmed.
    if (!MatchUnderWay()) UIManager::Instance().ShowPopupGameDisconnected();
  }
  const bool computerMatch = GameManager::Instance().type == MyGameType::VsComputer;
  if (auto* rooms = Rooms(); rooms && rooms->IsConnectedAndReady() && !rooms->InRoom())
    rooms->JoinLobby();
  // A computer match is played on this device alone: it goes on without its
  // room, as it always could.
  if (computerMatch || !MatchUnderWay()) return;
  matchRoom_.clear();
  UIManager& ui = UIManager::Instance();
  if (ui.viewMainMenu) ui.viewMainMenu->Show();
  ui.ShowPopupGameDisconnected();
  // Hiding the match view leaves the match (LeaveGame) and removes the board.
  if (ui.viewGame) ui.viewGame->Hide();
}

void OnlineManager::OnApplicationFocus(bool hasFocus) {
  focused_ = hasFocus;
  auto* rooms = Rooms();
  // What the client queued while the device was away goes out first.
  if (hasFocus && rooms) rooms->SendOutgoingCommands();
  if (hasFocus && rejoining_ && rooms && rooms->IsConnectedAndReady() && !rooms->InRoom()) Rejoin();
}

void OnlineManager::CloseRejoinPopup() {
  if (rejoinPopup_ && !rejoinPopup_->closing()) rejoinPopup_->Close();
  rejoinPopup_ = nullptr;
}

// --- Paying this device's finish once the room has it ---------------------------
namespace {

std::string FinishKey(int actor) {
  return "fin" + std::to_string(actor);
}

std::string PlaceText(int place) {
  return "Finish at place " + std::to_string(place);
}

}  // namespace

void OnlineManager::PayOnceTheRoomHasFinish(int place, std::function<void(int)> pay) {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms && rooms->InRoom() ? rooms->CurrentRoom() : nullptr;
  // In a computer match nobody else can win by this device's absence; with
  // no room and no rejoin there is nothing to ask.
  if (GameManager::Instance().type == MyGameType::VsComputer || !rooms || (!room && !rejoining_)) {
    pay(place);
    return;
  }
  if (finish_) engine::LogWarning(PlaceText(finish_->place) + " replaced before the room had it");
  finish_ = PendingFinish{};
  finish_->room = room ? room->name : matchRoom_;
  finish_->actor = room ? rooms->LocalActorNumber() : 0;
  finish_->place = place;
  finish_->pay = std::move(pay);
  engine::LogInfo(PlaceText(place) + ": paid once the room has it");
  // Out of the room, the rejoin under way reads the room's history for it.
  if (room) AnnounceFinish(false);
}

void OnlineManager::AnnounceFinish(bool withEvent) {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms && rooms->InRoom() ? rooms->CurrentRoom() : nullptr;
  // While a rejoin reads the room's history, the history decides.
  if (!finish_ || finish_->checking || !room || room->name != finish_->room) return;
  if (finish_->attempt >= kMaxFinishAnnouncements)
    return SettleFinish(false,
                        "the room refused it " + std::to_string(finish_->attempt) + " times");
  if (withEvent) {
    const uint8_t code = Code(EnumRoomEvent::FinishedGame);
    rooms->RaiseEvent(code, EncodeFinishedGame(rooms->Nickname()), OptionsFor(code));
  }
  finish_->refused = false;
  ++finish_->attempt;
  platform::RoomProperties changes;
  changes[FinishKey(finish_->actor)] = finish_->attempt;
  rooms->SetRoomProperties(changes);
}

void OnlineManager::SettleFinish(bool pay, const std::string& why) {
  if (!finish_) return;
  CancelInvoke("AnnounceFinish");
  PendingFinish done = std::move(*finish_);
  finish_.reset();
  if (pay) {
    engine::LogInfo(PlaceText(done.place) + " paid: " + why);
    done.pay(done.place);
  } else {
    engine::LogWarning(PlaceText(done.place) + " not paid: " + why);
  }
  if (!done.leaveAfter) return;
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) rooms->LeaveRoom();
}

void OnlineManager::OnRoomPropertiesChanged(const platform::RoomProperties& changed) {
  if (!finish_ || finish_->checking) return;
  auto it = changed.find(FinishKey(finish_->actor));
  if (it == changed.end() || !it->second.IsInt() || it->second.AsInt() != finish_->attempt) return;
  if (finish_->refused) {
    // The FinishedGame before it may be the request refused.
    CancelInvoke("AnnounceFinish");
    Invoke("AnnounceFinish", kFinishResendSeconds, [this] { AnnounceFinish(true); });
    return;
  }
  SettleFinish(true, "the room has it");
}

void OnlineManager::OnCacheReplayed() {
  if (!finish_ || !finish_->checking) return;
  finish_->checking = false;
  if (finish_->inHistory) return SettleFinish(true, "the room's history has it");
  if (!finish_->leaveAfter)
    return SettleFinish(false, "the room never had it; the board goes back to before it");
  // The match is over here: the finish is announced now, behind those the
  // room had meanwhile.
  finish_->place = std::max(finish_->place, static_cast<int>(finish_->finishersBefore.size()) + 1);
  engine::LogInfo(PlaceText(finish_->place) + ": the room never had it; announced again");
  AnnounceFinish(true);
}

}  // namespace zelmora
