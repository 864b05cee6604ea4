/*
 * Drives several simulated clients against one in-process ServiceHost, on a clock that moves when
 * a test asks. World registers each device with the host, builds its clients on the returned id
 * and hooks up a RecordingListener. LogIn starts a chain of callbacks, and a test then calls
 * Advance to let it run before reading the outcome. Room callbacks end up in the device's `heard`,
 * as text lines, events or the latest room list, which the test compares with what it expects.
 */
#pragma once
// A small in-process world for tests: one ServiceHost and a few devices, each
// with its room, backend and social clients and a listener that records what
// the device heard. Advance moves the shared clock in frames.

#include <memory>
#include <string>
#include <vector>

#include "fake_device.h"
#include "services/inproc/inproc_backend_client.h"
#include "services/inproc/inproc_room_client.h"
#include "services/inproc/inproc_social_login.h"
#include "services/inproc/service_host.h"

namespace zelmora::services::testing {

// LogIn sends this title and app id whatever config World was given, so a custom config has to
// keep both.
inline constexpr const char* kWorldTitle = "1A2B3";
inline constexpr const char* kWorldApp = "00000000-0000-4000-8000-0000000000aa";

struct ReceivedEvent {
  uint8_t code;
  platform::EventPayload payload;
  int sender;
};

// Remembers every callback as one line, plus the data worth checking.
class RecordingListener : public platform::RoomServiceListener {
 public:
  void OnConnectedToMaster() override { Note("connected"); }
  void OnDisconnected(platform::DisconnectCause cause) override {
    Note(std::string("disconnected:") + ToString(cause));
  }
  void OnJoinedLobby() override { Note("joined-lobby"); }
  void OnLeftLobby() override { Note("left-lobby"); }
  void OnRoomListUpdate(const std::vector<platform::RoomInfo>& rooms) override {
    // Replaced, not merged: holds the list from the latest callback, so it becomes empty again
    // when an empty list arrives.
    room_list = rooms;
    Note("room-list");
  }
  void OnCreatedRoom() override { Note("created"); }
  void OnCreateRoomFailed(const platform::RoomError& e) override {
    Note(std::string("create-failed:") + ToString(e.code));
  }
  void OnJoinedRoom() override { Note("joined"); }
  void OnJoinRoomFailed(const platform::RoomError& e) override {
    Note(std::string("join-failed:") + ToString(e.code));
  }
  void OnJoinRandomFailed(const platform::RoomError& e) override {
    Note(std::string("random-failed:") + ToString(e.code));
  }
  void OnLeftRoom() override { Note("left-room"); }
  void OnPlayerEnteredRoom(const platform::RoomPlayer& p) override { Note("entered:" + p.user_id); }
  void OnPlayerLeftRoom(const platform::RoomPlayer& p) override {
    // "away": the connection was lost and he may come back; "inactive": he
    // left keeping his place.
    Note((p.is_inactive ? (p.connection_lost ? "away:" : "inactive:") : "left:") + p.user_id);
  }
  void OnCacheReplayed() override { Note("cache-replayed"); }
  void OnMasterClientSwitched(const platform::RoomPlayer& p) override {
    Note("master:" + p.user_id);
  }
  void OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) override {
    // Events go here and not into `lines`, so Heard cannot find them; they stay in arrival order.
    events.push_back({code, payload, sender});
  }
  void OnRoomOperationFailed(platform::RoomOperation, const platform::RoomError& e) override {
    Note(std::string("operation-failed:") + ToString(e.code));
  }

  // Matches a whole line, not a prefix: "left" does not find "left:abc". Nothing here clears
  // `lines`, so a hit may date from any earlier step.
  bool Heard(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  void Note(std::string line) { lines.push_back(std::move(line)); }

  std::vector<std::string> lines;
  std::vector<ReceivedEvent> events;
  std::vector<platform::RoomInfo> room_list;
};

struct WorldDevice {
  FakeDevice link;
  DeviceId id = 0;
  std::unique_ptr<InProcRoomClient> rooms;
  std::unique_ptr<InProcBackendClient> backend;
  std::unique_ptr<InProcSocialLogin> social;
  RecordingListener heard;
};

inline ServiceHostConfig WorldConfig() {
  ServiceHostConfig config;
  config.signing_key = "world-signing-key-0123456789abcdef";
  config.social_signing_key = "world-social-key-0123456789abcdef";
  config.backend.title_id = kWorldTitle;
  config.backend.room_service_app_ids = {kWorldApp};
  config.rooms.app_id = kWorldApp;
  return config;
}

class World {
 public:
  explicit World(int device_count, ServiceHostConfig config = WorldConfig())
      : host(std::move(config), LogSink{}) {
    for (int i = 0; i < device_count; ++i) {
      // On the heap so that its address holds while `devices` grows: the room client keeps a
      // pointer to `heard`, and LogIn's callbacks capture the device by reference.
      auto d = std::make_unique<WorldDevice>();
      d->id = host.AddDevice("device" + std::to_string(i), d->link);
      d->rooms = std::make_unique<InProcRoomClient>(host, d->id);
      d->backend = std::make_unique<InProcBackendClient>(host, d->id);
      d->social = std::make_unique<InProcSocialLogin>(
          host, d->id,
          LocalSocialProfile{"account" + std::to_string(i), "Player " + std::to_string(i)});
      d->rooms->AddListener(&d->heard);
      devices.push_back(std::move(d));
    }
  }

  // Runs frames of `frame_ms` until `ms` have passed: services first, then
  // every device's frame.
  void Advance(int64_t ms, int64_t frame_ms = 10) {
    // Whole frames only, rounding up: Advance(25) with 10 ms frames runs three and moves `now` by
    // 30. `frame_ms` must be above zero, or the loop does not end.
    for (int64_t passed = 0; passed < ms; passed += frame_ms) {
      now += frame_ms;
      // Every device gets the new time before the host ticks, so both sides agree on it within a
      // frame.
      for (auto& d : devices) d->link.now_ms = now;
      host.Tick(now);
      for (auto& d : devices) d->link.Step();
    }
  }

  // Guest login, room token and connection, then the lobby, the way the game
  // does it; the device's backend id becomes its nickname.
  void LogIn(WorldDevice& d, const std::string& device_id) {
    // A failure at either request ends the chain and leaves only a "login-error:" or
    // "token-error:" line in `heard`. The secret is derived from `device_id`, so the same id
    // presents the same one again.
    d.backend->LoginWithCustomId(
        {kWorldTitle, device_id, true, device_id + "/guest-secret-0123456789"},
        [&d](const platform::LoginResult& login) {
          // The player id is copied into the next callback, since `login` belongs to this one.
          d.backend->GetRoomServiceToken(
              kWorldApp,
              [&d, id = login.player_id](const std::string& token) {
                d.rooms->SetAuthValues({id, {{"username", id}, {"Token", token}}});
                d.rooms->SetNickname(id);
                // Comes last because the connection uses the values set above. Entering the lobby
                // takes a separate JoinLobby call by the test or its listener.
                d.rooms->Connect();
              },
              [&d](const platform::BackendError& e) { d.heard.Note("token-error:" + e.message); });
        },
        [&d](const platform::BackendError& e) { d.heard.Note("login-error:" + e.message); });
  }

  // Unchecked: `i` must be below the device count.
  WorldDevice& operator[](size_t i) { return *devices[i]; }

  // Declared before `devices`, so it is built first and outlives the clients constructed on it.
  ServiceHost host;
  std::vector<std::unique_ptr<WorldDevice>> devices;
  int64_t now = 0;
};

}  // namespace zelmora::services::testing
