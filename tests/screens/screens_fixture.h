#pragma once
// One headless device with the app's whole scene (BuildAppScene, starting at
// the main menu), the real reward managers, test ad networks, and doubles
// for what the menu screens reach outside the device: the online side
// (through the screens' links), the room service and the backend. Tests
// press the real buttons by path.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/test_ad_networks.h"
#include "app/live_screen_links.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "engine/headless/recording_analytics.h"
#include "platform/backend.h"
#include "platform/room_service.h"
#include "progress/catalog_assets.h"
#include "progress/rewards/reward_assets.h"

namespace zelmora::testing {

inline constexpr double kFrame = 1.0 / 30;

// The online side as the screens see it: what they asked for, and whether a
// join by code could be sent. Experience, rewards and the store stay live.
class RecordingLinks : public LiveScreenLinks {
 public:
  void CreatePrivateRoom() override { calls.push_back("CreatePrivateRoom"); }
  void CreateGameRoomWithBot() override { calls.push_back("CreateGameRoomWithBot"); }
  void StartRandomGame() override { calls.push_back("StartRandomGame"); }
  bool JoinRoomByCode(const std::string& code) override {
    calls.push_back("JoinRoomByCode " + code);
    return joinSent;
  }
  void ClearOnlineReady() override { calls.push_back("ClearOnlineReady"); }
  std::string BackendPlayerId() override { return playerId; }
  void DestroyOnlineManagers() override { calls.push_back("DestroyOnlineManagers"); }
  void MatchPlayer() override { calls.push_back("MatchPlayer"); }
  void BuyProductConsume(int productIndex) override {
    calls.push_back("BuyProductConsume " + std::to_string(productIndex));
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }

  std::vector<std::string> calls;
  // What JoinRoomByCode answers: whether the request could be sent.
  bool joinSent = true;
  std::string playerId = "PLAYER-ONE";
};

// A room service whose state the test sets; requests are recorded.
class FakeRoomService : public platform::RoomService {
 public:
  struct Raised {
    uint8_t code;
    platform::EventPayload payload;
  };
  void AddListener(platform::RoomServiceListener*) override {}
  void RemoveListener(platform::RoomServiceListener*) override {}
  void SetAuthValues(platform::RoomAuthValues) override {}
  bool Connect() override {
    ++connects;
    return true;
  }
  void Disconnect() override { ++disconnects; }
  bool IsConnected() const override { return ready; }
  bool IsConnectedAndReady() const override { return ready; }
  bool InLobby() const override { return inLobby; }
  bool InRoom() const override { return inRoom; }
  void SetNickname(std::string name) override { nickname = std::move(name); }
  const std::string& Nickname() const override { return nickname; }
  void SetKeepAliveInBackground(double) override {}
  int RoundTripMs() const override { return ping; }
  void SendOutgoingCommands() override {}
  bool JoinLobby() override {
    ++lobbyJoins;
    return true;
  }
  bool LeaveLobby() override { return true; }
  bool JoinRandomRoom(const platform::RoomProperties&, int) override { return true; }
  bool CreateRoom(const std::string&, const platform::RoomOptions&) override { return true; }
  bool JoinRoom(const std::string& name) override {
    joined.push_back(name);
    return true;
  }
  bool LeaveRoom(bool) override {
    ++leaves;
    inRoom = false;
    return true;
  }
  const platform::RoomSnapshot* CurrentRoom() const override { return inRoom ? &room : nullptr; }
  int LocalActorNumber() const override { return 1; }
  bool IsMasterClient() const override { return true; }
  bool SetRoomProperties(const platform::RoomProperties&) override { return true; }
  bool SetRoomOpen(bool) override { return true; }
  bool SetRoomVisible(bool) override { return true; }
  bool SetMasterClient(int actor) override {
    masterHandedTo = actor;
    return true;
  }
  bool RaiseEvent(uint8_t code, const platform::EventPayload& payload,
                  const platform::RaiseEventOptions&) override {
    raised.push_back({code, payload});
    return true;
  }

  bool ready = true, inLobby = true, inRoom = false;
  int ping = 0, connects = 0, disconnects = 0, lobbyJoins = 0, leaves = 0;
  std::string nickname = "PLAYER-ONE";
  std::vector<std::string> joined;
  std::vector<Raised> raised;
  platform::RoomSnapshot room;
  int masterHandedTo = 0;
};

// A backend whose display-name and data calls succeed or fail as the test
// says, answering on the device's next frame.
class ProfileBackend : public platform::Backend {
 public:
  explicit ProfileBackend(engine::AppContext& app) : app_(app) {}

  void LoginWithCustomId(const platform::CustomIdLoginRequest&,
                         platform::BackendCallback<platform::LoginResult>,
                         platform::BackendErrorCallback fail) override {
    Fail(std::move(fail));
  }
  void LoginWithSocial(const platform::SocialLoginRequest&,
                       platform::BackendCallback<platform::LoginResult>,
                       platform::BackendErrorCallback fail) override {
    Fail(std::move(fail));
  }
  void LinkSocial(const platform::LinkSocialRequest&,
                  platform::BackendCallback<platform::EmptyResult>,
                  platform::BackendErrorCallback fail) override {
    Fail(std::move(fail));
  }
  void GetUserData(const platform::GetUserDataRequest&,
                   platform::BackendCallback<platform::UserData>,
                   platform::BackendErrorCallback fail) override {
    Fail(std::move(fail));
  }
  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      platform::BackendCallback<platform::EmptyResult> ok,
                      platform::BackendErrorCallback fail) override {
    updates.push_back(request);
    if (failData)
      Fail(std::move(fail));
    else
      app_.Post([ok] { ok({}); });
  }
  void UpdateDisplayName(const std::string& name, platform::BackendCallback<std::string> ok,
                         platform::BackendErrorCallback fail) override {
    displayNames.push_back(name);
    if (failDisplayName)
      Fail(std::move(fail));
    else
      app_.Post([ok, name] { ok(name); });
  }
  void GetRoomServiceToken(const std::string&, platform::BackendCallback<std::string>,
                           platform::BackendErrorCallback fail) override {
    Fail(std::move(fail));
  }
  void Logout(platform::BackendCallback<platform::EmptyResult>,
              platform::BackendErrorCallback) override {
    ++logouts;
  }
  // Answered with claimAnswer when the test sets one, else unreachable.
  void ClaimReward(const platform::ClaimRewardRequest& request,
                   platform::BackendCallback<platform::RewardResult> ok,
                   platform::BackendErrorCallback fail) override {
    claims.push_back(request);
    if (claimAnswer)
      app_.Post([ok, answer = *claimAnswer] { ok(answer); });
    else
      Fail(std::move(fail));
  }
  void IssueRewardProof(const platform::RewardProofRequest&,
                        platform::BackendCallback<std::string> ok,
                        platform::BackendErrorCallback) override {
    app_.Post([ok] { ok("a-proof"); });
  }
  const std::string& PlayerId() const override { return id_; }
  bool IsLoggedIn() const override { return true; }

  bool failDisplayName = false, failData = false;
  std::vector<platform::ClaimRewardRequest> claims;
  std::optional<platform::RewardResult> claimAnswer;
  int logouts = 0;
  std::vector<std::string> displayNames;
  std::vector<platform::UpdateUserDataRequest> updates;

 private:
  void Fail(platform::BackendErrorCallback fail) {
    app_.Post([fail] {
      fail({platform::BackendErrorCode::ServiceUnavailable, "unreachable", ""});
    });
  }
  engine::AppContext& app_;
  std::string id_ = "PLAYER-ONE";
};

// The local player's record as login would load it.
platform::UserData PlayerData(int coins, int played = 0, int twoWins = 0, int fourWins = 0);

struct ScreensTest : ::testing::Test {
  engine::headless::HeadlessDevice device;
  engine::AppContext::Scope scope{device.app()};
  std::shared_ptr<RecordingLinks> links = std::make_shared<RecordingLinks>();
  std::shared_ptr<FakeRoomService> rooms = std::make_shared<FakeRoomService>();
  std::shared_ptr<ProfileBackend> backend = std::make_shared<ProfileBackend>(device.app());
  TestAdNetworks ads = InstallTestAdNetworks(device.app());
  CatalogAssets catalog;
  RewardAssets rewards;

  ScreensTest();

  engine::AppContext& app() { return device.app(); }
  GameManager& game() { return GameManager::Instance(); }
  void Frames(int n);
  void Advance(double seconds);
  // Replaces the local player's record (and announces the balance).
  void SetPlayer(const platform::UserData& data);
  // A rewarded video is ready, or not.
  void SetVideoReady(bool ready);
  // Hides and shows the main menu again, as leaving a screen or a match does.
  void ReopenMenu();

  // "Views/<view>/<rest>".
  static std::string In(const std::string& view, const std::string& rest);
  bool Tap(const std::string& path);
  // The component T on the object at `path`, or null.
  template <class T>
  T* Find(const std::string& path) {
    engine::SceneObject* object = device.Find(path);
    return object ? object->GetComponent<T>() : nullptr;
  }
  std::string Text(const std::string& path) { return device.LabelText(path); }
  bool Shown(const std::string& path) { return device.IsShown(path); }
  engine::Popup* Popup(const std::string& name) { return device.FindPopup(name); }
  // Title and message of the newest open popup of `name` ("" when none).
  std::string PopupText(const std::string& name, size_t label);
  // Path below the newest open popup of `name`.
  std::string InPopup(const std::string& name, const std::string& rest);
  bool Logged(const std::string& fragment) { return app().log().capture().Contains(fragment); }
};

}  // namespace zelmora::testing
