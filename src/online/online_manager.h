#pragma once
// The device's online services in one component, living in the login scene
// from start-up until the player logs out:
// - login: backend login (guest device id or Facebook token), a new
//   account's initial data, the title display name, the room-service token
//   and connection, the lobby, the player's record, then the main menu;
// - rooms: random join or creation, private and computer rooms, the
//   opponents' data and pictures, the master client's match start, and the
//   room events 171, 173, 174 and 179;
// - computer players: the bot script and the bots the master client adds to
//   a room that did not fill in time.
// It reaches the services through the device's platform clients
// (`platform::Backend`, `RoomService`, `SocialLogin`, `PictureDownloader`
// in the app context) and the screens through `UIManager`'s views and the
// waiting room in `GameManager::controlAvatars`. Main thread only; every
// service answer that arrives after the component is gone is dropped.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/message_bus.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/views.h"
#include "platform/backend.h"
#include "platform/room_service.h"
#include "rules/bot_script.h"

namespace zelmora {

class SocialLoginManager;

class OnlineManager : public engine::Component, public platform::RoomServiceListener {
 public:
  // --- Login state ---------------------------------------------------------
  // The player's backend id, also his room-service user id and nickname and
  // his title display name; set by every successful login.
  std::string BackendPlayerId;
  // The room-service token last received.
  std::string authToken;
  // Connected to the room service's master server / inside its lobby.
  bool isInMaster = false;
  bool isInLobby = false;
  engine::Ref<SocialLoginManager> socialLoginManager;

  // --- Room state ----------------------------------------------------------
  // The rooms of the latest lobby room-list update.
  std::vector<platform::RoomInfo> rooms;
  // Cleared by the waiting room and the private-room screen; nothing reads it.
  bool imReady = false;

  // Keeps the room connection for 300 s in the background, registers as
  // GameManager::onlineManager and finds the SocialLoginManager. (The backend's
  // title id comes from the settings with every login request; the room
  // client has no transport to choose.)
  void Start() override;
  // Listens to the room service while enabled.
  void OnEnable() override;
  void OnDisable() override;
  // Stops listening to the no-internet view's Retry.
  void OnDestroy() override;

  // --- Login (start-up to main menu) -----------------------------------------

  // Guest login with the stored device id, making and storing a new one
  // under "unique_identifier" when there is none. Failure: the backend's
  // message is logged, the no-internet view shows and the login is tried
  // again with growing waits (LoginStepFailed).
  void Login();
  // Keeps the player id, stores "LoggedType" = "Guest", then sets up a new
  // account (UpdateNewAccountData) or checks an existing one
  // (CheckIfFirstTitleLogin).
  void OnLoginRequestCompleted(const platform::LoginResult& result);
  // New guest: initial data part 1, part 2, then "PlayerName" = "Guest" and
  // six digits with "LoggedType" = "Guest", then the display name; each
  // step after the previous push completed, successfully or not.
  void UpdateNewAccountData();
  // Existing account: with "TitleFirstLogin" stored, asks for the token at
  // once; else logs "First login for this title. Set initial data", writes
  // both initial parts, then asks for the token. A failed read logs
  // "Data updated error <message>" and stops the login.
  void CheckIfFirstTitleLogin(const std::string& playerId, bool facebook);
  // Pushes initial data part 1, then (after it completed) part 2, then runs
  // `then` (may be empty).
  void setInitNewAccountData(bool facebook, std::function<void()> then = {});
  // Sets the title display name to BackendPlayerId; on success logs "Title
  // Display name updated successfully" and asks for the token, on failure
  // logs "Title Display name updated error: <code>" and stops the login.
  void SyncUserTitleDisplayName();
  // Backend login with the current Facebook token (the name and picture
  // address are known by then). New account: initial data for Facebook and
  // "AvatarIndex" = "fb"; existing: CheckIfFirstTitleLogin. Then the display
  // name, one push of the login method, Facebook id, picture address and
  // name, and the token. Failure: "Error logging in player with custom ID:
  // <message>\n<details>" and the no-internet view.
  void LoginWithFacebook();
  // Links the current Facebook token to the logged-in guest account (moving
  // it from another account if need be), then pushes the Facebook profile,
  // announces it and claims the link bonus, which the server pays once per
  // account. Failure: "Error linking facebook account: <message>\n<details>"
  // and the no-internet view.
  void LinkFacebookAccount();
  // The Google variant: no control starts it; it logs in with an empty custom
  // id, which the backend refuses (logged, no-internet view).
  void LoginGooglePlay();
  // Asks the backend for a room-service token for RoomServiceAppID; a
  // failure is logged and retried like the login's.
  void GetRoomServiceToken();
  // Sets the custom authentication ("username", "Token"), connects (a second
  // attempt while connected or connecting is refused by the client and
  // logged), sets the nickname, keeps the token and loads the record.
  void OnRoomServiceTokenReceived(const std::string& token);
  // Reads the player's own data, makes it GameManager::myPlayerData and starts
  // loadSceneMenu; a failure logs "Data updated error <message>".
  void getPlayerDataRequest();
  // Waits 0.1 s; in the lobby, hides the login view and shows the main menu
  // (once: a visible menu is left alone), else waits again.
  engine::Routine loadSceneMenu();
  // Logs the backend's message.
  void OnBackendError(const platform::BackendError& error);

  // Tears the online side down for another login without disconnecting:
  // destroys this and the SocialLoginManager's objects, hides the no-internet
  // view, clears avatarMy, resets the match data and clears
  // GameManager::logged.
  void switchUser();
  // Destroys this component's object (end of frame).
  void destroy();
  void DisconnectFromRoomService();

  // --- Rooms -------------------------------------------------------------------

  // Joins a random room whose "m" equals mode, type and stake, with any
  // maximum, once connected and in the lobby (checked every 0.05 s).
  void JoinRoomAndStartGame();
  // Creates a visible random room ("m", "bt" with delays, "fp"; maximum
  // requiredPlayers, player time to live 15 s) once in the lobby.
  void HandleRandomJoinFailed();
  // Creates a private room at once under a new 8-digit code ("pc" stake,
  // "gameMode"; maximum requiredPlayers, player time to live 15 s).
  void CreatePrivateRoom();
  // Creates a hidden computer room at once ("m", "bt" with 0.25 s delays, "fp").
  void CreateGameRoomWithBot();
  // The private-room screen's join: sets JoinedByID and stake 0 and joins
  // the room named `code` (private rooms are never listed); its stake is
  // checked once in it (TakePrivateRoomStake). Returns whether the request
  // was sent.
  bool JoinRoomByCode(const std::string& code);
  // In a room joined by its code: takes its "pc" stake, or, when the stake
  // is not a non-negative integer (logged) or the coins do not cover it,
  // leaves the room and shows the main menu with "Room not found" or the
  // coin popup. True when the stake was taken.
  bool TakePrivateRoomStake(const platform::RoomSnapshot& room);
  // The first opponent slot without an id; 0 when all are taken.
  int GetFirstFreeSlot() const;
  // On the master client of a room that is not private: cancels a pending
  // computer-seat start and arms StartGameWithBots again (after 5 s; at once
  // in a computer match).
  void WaitForNewPlayer();
  // Closes and hides the room, cancels the computer-seat start and calls
  // startGameScene after 3 s.
  void StartGame();
  // With every seat counted (or in a private match): hides the waiting room,
  // opens the match and tells the others (BeginPrivateGame or StartGame);
  // else, on the master client, waits for players again.
  void startGameScene();
  // Opens the match view once per room: hides the main menu and the waiting
  // room and shows the game view, whose host creates the match.
  void LoadGameScene();
  // Withdraws what a cancelled search still has pending: the lobby waits of
  // a random join or creation, the computer-seat start, the bot addition and
  // the match start. The waiting room's cancel calls it.
  void WithdrawPendingSearch();

  // --- Computer players -----------------------------------------------------------

  // A new bot script (see BotScriptGenerator), logged as "Bot Moves Generated
  // <script>".
  std::string generateBotMoves(bool addDelay);
  int NextRandomStep();
  // Replaces GameManager's botDiceValues and botDelays by the script's lists;
  // a script that does not parse is logged and leaves both lists empty.
  void extractBotMoves(const std::string& data);
  // On the master client of a room still short of players: LoadBots.
  void StartGameWithBots();
  // Closes and hides the room, then AddBots after 3 s (at once in a computer
  // match).
  void LoadBots();
  // In a room short of players, on the master client: one AddBot per empty
  // slot that has none under way (each arrival asks again in a computer
  // match). Outside a room: a new random room.
  void AddBots();

  // --- Room service callbacks --------------------------------------------------
  void OnConnectedToMaster() override;
  void OnDisconnected(platform::DisconnectCause cause) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnRoomListUpdate(const std::vector<platform::RoomInfo>& list) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(const platform::RoomError& error) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(const platform::RoomError& error) override;
  void OnJoinRandomFailed(const platform::RoomError& error) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const platform::RoomPlayer& player) override;
  void OnPlayerLeftRoom(const platform::RoomPlayer& player) override;
  void OnMasterClientSwitched(const platform::RoomPlayer& newMaster) override;
  void OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) override;
  void OnRoomOperationFailed(platform::RoomOperation operation,
                             const platform::RoomError& error) override;

  // Failed room creations in a row after which no new private room is tried.
  static constexpr int kMaxCreateRetries = 5;

  // --- Rejoining a match after a lost connection ------------------------------
  // A connection lost during a match (its room known, its finish window not
  // open) is followed, once connected again, by joining that room by name
  // instead of the lobby; the match view rebuilds its board from the room's
  // history. A refused rejoin ends the match as the background rule does:
  // the main menu and the "Disconnected" popup.
  bool MatchUnderWay() const;
  bool Rejoining() const { return rejoining_; }
  // In the background a rejoin waits for the focus to come back (a device
  // in the background is dropped again at once); the match view's own rule
  // ends the match when that took too long.
  void OnApplicationFocus(bool hasFocus) override;
  // How long a rejoin is retried while the room still holds the place under
  // the old connection (the service has not noticed it ended yet).
  static constexpr double kRejoinRetrySeconds = 1;
  static constexpr double kRejoinGiveUpSeconds = 30;
  // A connection attempt that failed before reaching the service is tried
  // again after this long (the first attempt after a drop goes at once).
  static constexpr double kReconnectDelaySeconds = 1;

  // --- Paying this device's finish once the room has it ------------------------
  // A prize paid at once could be paid twice: when the finish is lost with
  // the connection, the others see only an absence and the last of them
  // wins. So the match hands its payment here, and `pay(place)` runs only
  // once the room is known to have the finish:
  // - connected: a room property ("fin" + actor number) set after the
  //   FinishedGame event comes back from the service, which answers in
  //   order; a refused request on the way sends both again;
  // - the connection lost first: the room is joined again (also after the
  //   match closed here) and its history decides. With this device's
  //   FinishedGame in it, the finish is paid; without, a match still under
  //   way here drops it (the board rebuild undoes the finish, which is made
  //   and paid anew), and a match already over here announces it again, at
  //   no better place than the finishes the history has before it;
  // - the room no longer takes this device back: nothing is paid.
  // Outside a room (a computer match that lost its room, no room service)
  // `pay` runs at once.
  void PayOnceTheRoomHasFinish(int place, std::function<void(int place)> pay);
  // The server settles a match's coins and figures (stake, games played,
  // prize, earnings, wins); the device shows them as the rules predict and,
  // kReadBackSeconds later, reads the stored ones back in their place.
  // Asked again before then, the read waits again.
  void ReadBackMatchFigures();
  static constexpr double kReadBackSeconds = 1;
  bool FinishPaymentPending() const { return finish_.has_value(); }
  static constexpr double kFinishResendSeconds = 1;
  static constexpr int kMaxFinishAnnouncements = 10;
  // Waits between automatic retries of a failed login step.
  static constexpr double kLoginRetryFirstSeconds = 1;
  static constexpr double kLoginRetryMaxSeconds = 30;

 private:
  platform::Backend* Backend();
  platform::RoomService* Rooms();
  // The server took this device out of its match room: the account cannot
  // pay the stake. Back to the menu, with the no-more-coins popup.
  void StakeRefused(const platform::RoomError& error);
  // Sets the title display name to BackendPlayerId, logging the outcome; runs
  // `then` (may be empty) on success only.
  void UpdateDisplayName(std::function<void()> then);
  // Shows the no-internet view, when the scene has one.
  void ShowNoInternet();
  // A login step failed: logs why, shows the no-internet view and runs
  // `retry` again after a wait that doubles with each failure in a row
  // (kLoginRetryFirstSeconds up to kLoginRetryMaxSeconds), or at once when
  // the view's Retry is pressed.
  void LoginStepFailed(const platform::BackendError& error, std::function<void()> retry);
  // A login step went through: the waits start over and the view hides.
  void LoginStepSucceeded();
  std::function<void()> loginRetry_;
  double loginRetryWait_ = 0;
  engine::MessageBus::ListenerId retryListener_ = 0;
  // Sends `changes` through the player's record.
  void Push(std::vector<std::pair<std::string, std::string>> changes,
            std::function<void(bool)> done = {});
  // The Facebook push of an existing account, after reading its data.
  void PushExistingFacebookProfile(std::vector<std::pair<std::string, std::string>> push);
  // Waits until connected and in the lobby, then runs `action`.
  engine::Routine WhenInLobby(std::function<void()> action);
  void StartSearchRoutine(std::function<void()> action);
  void CloseRoom();
  // Asks the backend for the data of the player now in `slot`.
  void RequestOpponentData(int slot, const std::string& id, bool logErrors);
  // Checks a fetched opponent record, then fills the slot.
  void OnOpponentData(int slot, const std::string& id, const platform::UserData& data);
  // Options of a random or computer room: "m", "bt", "fp", maximum
  // requiredPlayers, lobby keys "m" and "v".
  platform::RoomOptions MatchRoomOptions(bool withDelays, bool visible);
  void getOpponentData(const platform::UserData& data, int slot, bool socialPicture,
                       int avatarIndex, const std::string& id);
  void DownloadOpponentPicture(int slot, const std::string& id, const std::string& url);
  engine::Routine AddBot(int slot);
  void ReceiveAddBot(const platform::EventPayload& payload, int sender);

  struct PendingFinish {
    std::string room;
    int actor = 0;
    int place = 0;
    // The property's value of the latest announcement; its answer pays.
    int attempt = 0;
    // A request was refused after that announcement: its answer does not pay.
    bool refused = false;
    std::function<void(int)> pay;
    // A rejoin reads the room's history for it: whether this device's
    // FinishedGame is there, and the other senders of one before it.
    bool checking = false;
    bool inHistory = false;
    std::vector<int> finishersBefore;
    // The match was over here when the room was joined again for it.
    bool leaveAfter = false;
  };
  // Sends the finish property (after FinishedGame again when `withEvent`).
  void AnnounceFinish(bool withEvent);
  void SettleFinish(bool pay, const std::string& why);
  void OnRoomPropertiesChanged(const platform::RoomProperties& changed) override;
  void OnCacheReplayed() override;

  void Reconnect();
  void Rejoin();
  void RejoinFailed(const std::string& why);
  void CloseRejoinPopup();

  BotScriptGenerator botScript_;
  // The room of the match under way, kept for a rejoin.
  std::string matchRoom_;
  bool rejoining_ = false;
  double rejoinStarted_ = 0;
  engine::Ref<engine::Popup> rejoinPopup_;
  // The last connection attempt reached the service.
  bool reachedService_ = true;
  bool focused_ = true;
  int failedCreations_ = 0;
  std::vector<std::weak_ptr<engine::RoutineRecord>> searchRoutines_;
  // The AddBot routine of each slot, so a slot never gets two bots.
  std::array<std::weak_ptr<engine::RoutineRecord>, 3> botRoutines_;
  platform::RoomService* listeningTo_ = nullptr;
  std::optional<PendingFinish> finish_;
};

}  // namespace zelmora
