// OnlineManager, login half: from the backend login to the main menu.

#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "online/online_manager.h"
#include "online/online_texts.h"
#include "online/screen_views.h"
#include "online/social_login_manager.h"
#include "screens/no_internet_view_controller.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

using Changes = MyPlayerData::Changes;
using Self = engine::Ref<OnlineManager>;

constexpr double kLobbyPollSeconds = 0.1;

// A blank text returns early, because npos is no valid start for substr. For " ab " first is 1 and
// the last kept index is 2, so the length is 2.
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
    // The timed retry is dropped, or the step would run a second time when its wait ended.
    retrying->CancelInvoke("LoginRetry");
    // Called through a copy: the step may end in LoginStepFailed or LoginStepSucceeded, which
    // overwrite loginRetry_ and would destroy the function while it runs.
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

// Needs myPlayerData to be set in GameManager. The login steps below ignore the bool given to
// done, so their chain goes on whatever it says.
void OnlineManager::Push(Changes changes, std::function<void(bool)> done) {
  GameManager::Instance().myPlayerData->UpdateUserData(changes, std::move(done));
}

void OnlineManager::OnBackendError(const platform::BackendError& error) {
  engine::LogError(error.message);
}

// Keeps one retry slot: the newest failed step replaces the one before. The wait starts at
// kLoginRetryFirstSeconds and doubles up to kLoginRetryMaxSeconds; with 2 and 30, say, it would
// run 2, 4, 8, 16, 30. The Retry message may run the step sooner, and LoginStepSucceeded resets
// the wait.
void OnlineManager::LoginStepFailed(const platform::BackendError& error,
                                    std::function<void()> retry) {
  OnBackendError(error);
  ShowNoInternet();
  loginRetry_ = std::move(retry);
  loginRetryWait_ = loginRetryWait_ <= 0 ? kLoginRetryFirstSeconds
                                         : std::min(loginRetryWait_ * 2, kLoginRetryMaxSeconds);
  engine::LogInfo("Login retried in " + std::to_string(static_cast<int>(loginRetryWait_)) + " s");
  Self self(this);
  // One pending retry at a time; without this, an earlier wait could still fire beside the new
  // one.
  CancelInvoke("LoginRetry");
  Invoke("LoginRetry", loginRetryWait_, [self] {
    if (self && self->loginRetry_) {
      auto retry = self->loginRetry_;
      retry();
    }
  });
}

void OnlineManager::LoginStepSucceeded() {
  // With no failed step on record the no-internet view is left alone, so one shown for another
  // reason stays.
  if (!loginRetry_) return;
  loginRetry_ = nullptr;
  loginRetryWait_ = 0;
  CancelInvoke("LoginRetry");
  if (auto& view = GameManager::Instance().connectionLost) view->HideView();
}

// Creates the device id and secret on first use and reuses them afterwards, so a retry or a later
// start presents the same guest to the backend. Both are made before the backend is looked up.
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

// The player id is stored first, since the display name, token and data requests read it from
// BackendPlayerId. The stored login type is also what keeps LoginViewController from offering its
// choices again. A new account gets initial data and a guest name; a known one is first checked
// for this title's data.
void OnlineManager::OnLoginRequestCompleted(const platform::LoginResult& result) {
  BackendPlayerId = result.player_id;
  app().prefs().SetString(MyPlayerData::LoggedTypePrefKey, "Guest");
  if (result.newly_created)
    UpdateNewAccountData();
  else
    CheckIfFirstTitleLogin(result.player_id, false);
}

// Runs in sequence: both parts of the initial data, then name and login type, then the display
// name, then the token. The name follows the initial data so that it is the later write.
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

// Only the presence of TitleFirstLoginKey counts, not its value. Without it the initial data is
// written before the token is asked for; with it the stored data is left as it is.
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

// Sends the player id as display name, not the guest name, which goes into the user data. On an
// error, then is not called.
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

// Blanks around the configured app id are cut off before it is sent. A failure repeats this step
// alone, not the whole login.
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
    // The credentials are set before Connect so that the attempt has them. A false result is no
    // failure here: the step carries on with the connection there is.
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

// Polls for the lobby, because the player data and the lobby arrive independently and in either
// order. A lost connection clears both flags, so the wait then goes on until a reconnect has set
// them again.
engine::Routine OnlineManager::loadSceneMenu() {
  while (true) {
    co_await engine::WaitSeconds{kLobbyPollSeconds};
    if (isInMaster && isInLobby) break;
  }
  UIManager& ui = UIManager::Instance();
  HideViewIfAny(ui.viewLogin);
  ShowViewOnce(ui.viewMainMenu, "viewMainMenu");
}

// Normally goes on to the lobby, whose OnJoinedLobby releases loadSceneMenu. During a rejoin the
// lobby is skipped, and without focus nothing is requested here at all.
void OnlineManager::OnConnectedToMaster() {
  isInMaster = true;
  // Tells the next OnDisconnected that this attempt got through, so it reconnects at once rather
  // than after a delay.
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

// Clears what belonged to the lost connection, then chooses by cause: a requested log-out and a
// refused token end here, while other causes reconnect, marking a rejoin when a match or a finish
// payment is still open.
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
        // Set once per loss: failed attempts come back here with rejoining_ already true, so
        // rejoinStarted_ keeps the first time and the limit in Reconnect covers them together.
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

// Giving up the rejoin does not give up the connection: Connect still follows RejoinFailed.
void OnlineManager::Reconnect() {
  auto* rooms = Rooms();
  if (!rooms) return;
  if (rejoining_ && app().clock().unscaledTime() - rejoinStarted_ > kRejoinGiveUpSeconds)
    RejoinFailed("the room service could not be reached in time");
  // Cleared before connecting, so that a failure without OnConnectedToMaster counts as an attempt
  // that never got through.
  reachedService_ = false;
  rooms->Connect();
}

void OnlineManager::destroy() {
  sceneObject().Destroy();
}

void OnlineManager::DisconnectFromRoomService() {
  if (auto* rooms = Rooms()) rooms->Disconnect();
}

// The social login manager goes first, while the member still reaches it. After destroy() only gm
// is used, so the remaining steps do not depend on this object.
void OnlineManager::switchUser() {
  GameManager& gm = GameManager::Instance();
  if (socialLoginManager) socialLoginManager->destroy();
  destroy();
  if (gm.connectionLost) gm.connectionLost->HideView();
  gm.avatarMy = nullptr;
  gm.resetAllData();
  gm.logged = false;
}

}  // namespace zelmora
