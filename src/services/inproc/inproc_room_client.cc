#include "services/inproc/inproc_room_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zelmora::services {

using platform::RoomOperation;
using platform::RoomServiceListener;

// The client's state and listeners. Shared with the tasks the host posts, so
// a task that arrives after the client was destroyed finds it detached.
class InProcRoomClient::Core : public RoomNoticeReceiver {
 public:
  enum class State { Disconnected, Connecting, Ready };

  Core(ServiceHost& host, DeviceId device) : host(host), device(device) {}

  void Receive(ConnectionId from, const RoomNotice& notice) override {
    if (detached || from != connection) return;
    std::visit([this](const auto& n) { Apply(n); }, notice);
  }

  // Calls `f` on every listener, tolerating listeners (or the whole client)
  // removed by an earlier listener of the same round.
  template <class F>
  void Notify(F&& f) {
    const std::vector<RoomServiceListener*> round = listeners;
    for (RoomServiceListener* l : round) {
      if (detached) return;
      if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
    }
  }

  void Reset() {
    state = State::Disconnected;
    connection = 0;
    in_lobby = false;
    room.reset();
    local_actor = 0;
    joining = false;
  }

  void Apply(const room_notice::Connected&) {
    state = State::Ready;
    Notify([](RoomServiceListener& l) { l.OnConnectedToMaster(); });
  }
  void Apply(const room_notice::Disconnected& n) {
    Log(host.log(), LogSeverity::Warning,
        fmt::format("room client {}: disconnected ({}): {}", host.DeviceName(device),
                    ToString(n.cause), n.message));
    Reset();
    Notify([&](RoomServiceListener& l) { l.OnDisconnected(n.cause); });
  }
  void Apply(const room_notice::JoinedLobby&) {
    in_lobby = true;
    Notify([](RoomServiceListener& l) { l.OnJoinedLobby(); });
  }
  void Apply(const room_notice::LeftLobby&) {
    in_lobby = false;
    Notify([](RoomServiceListener& l) { l.OnLeftLobby(); });
  }
  void Apply(const room_notice::RoomList& n) {
    Notify([&](RoomServiceListener& l) { l.OnRoomListUpdate(n.rooms); });
  }
  void Apply(const room_notice::Created&) {
    Notify([](RoomServiceListener& l) { l.OnCreatedRoom(); });
  }
  void Apply(const room_notice::Joined& n) {
    room = n.room;
    local_actor = n.local_actor;
    joining = false;
    Notify([](RoomServiceListener& l) { l.OnJoinedRoom(); });
  }
  void Apply(const room_notice::RequestFailed& n) {
    Log(host.log(), LogSeverity::Warning,
        fmt::format("room client {}: request refused: {} ({})", host.DeviceName(device),
                    n.error.message, ToString(n.error.code)));
    switch (n.request) {
      case RoomRequestKind::Create:
        joining = false;
        return Notify([&](RoomServiceListener& l) { l.OnCreateRoomFailed(n.error); });
      case RoomRequestKind::Join:
        joining = false;
        return Notify([&](RoomServiceListener& l) { l.OnJoinRoomFailed(n.error); });
      case RoomRequestKind::JoinRandom:
        joining = false;
        return Notify([&](RoomServiceListener& l) { l.OnJoinRandomFailed(n.error); });
      case RoomRequestKind::SetProperties:
        return OperationFailed(RoomOperation::SetProperties, n);
      case RoomRequestKind::SetFlags:
        return OperationFailed(RoomOperation::SetFlags, n);
      case RoomRequestKind::SetMaster:
        return OperationFailed(RoomOperation::SetMasterClient, n);
      case RoomRequestKind::RaiseEvent:
        return OperationFailed(RoomOperation::RaiseEvent, n);
      case RoomRequestKind::Leave:
        return OperationFailed(RoomOperation::LeaveRoom, n);
      default:
        return;  // logged above; no callback exists for it
    }
  }
  void OperationFailed(RoomOperation operation, const room_notice::RequestFailed& n) {
    Notify([&](RoomServiceListener& l) { l.OnRoomOperationFailed(operation, n.error); });
  }
  void Apply(const room_notice::LeftRoom&) {
    room.reset();
    local_actor = 0;
    Notify([](RoomServiceListener& l) { l.OnLeftRoom(); });
  }
  void Apply(const room_notice::PlayerEntered& n) {
    if (!room) return;
    auto& players = room->players;
    auto it = std::find_if(players.begin(), players.end(), [&](const platform::RoomPlayer& p) {
      return p.actor_number == n.player.actor_number;
    });
    if (it != players.end())
      *it = n.player;
    else
      players.push_back(n.player);
    Notify([&](RoomServiceListener& l) { l.OnPlayerEnteredRoom(n.player); });
  }
  void Apply(const room_notice::PlayerLeft& n) {
    if (!room) return;
    auto& players = room->players;
    auto it = std::find_if(players.begin(), players.end(), [&](const platform::RoomPlayer& p) {
      return p.actor_number == n.player.actor_number;
    });
    if (it != players.end()) {
      if (n.player.is_inactive)
        *it = n.player;
      else
        players.erase(it);
    }
    Notify([&](RoomServiceListener& l) { l.OnPlayerLeftRoom(n.player); });
  }
  void Apply(const room_notice::MasterSwitched& n) {
    if (!room) return;
    room->master_actor = n.actor_number;
    const platform::RoomPlayer* found = room->FindPlayer(n.actor_number);
    platform::RoomPlayer master;
    master.actor_number = n.actor_number;
    if (found) master = *found;
    Notify([&](RoomServiceListener& l) { l.OnMasterClientSwitched(master); });
  }
  void Apply(const room_notice::PropertiesChanged& n) {
    if (!room) return;
    for (const auto& [key, value] : n.changed) {
      if (value.IsNone())
        room->properties.erase(key);
      else
        room->properties[key] = value;
    }
    Notify([&](RoomServiceListener& l) { l.OnRoomPropertiesChanged(n.changed); });
  }
  void Apply(const room_notice::FlagsChanged& n) {
    if (!room) return;
    room->is_open = n.open;
    room->is_visible = n.visible;
  }
  void Apply(const room_notice::Event& n) {
    Notify([&](RoomServiceListener& l) { l.OnEvent(n.code, n.payload, n.sender_actor); });
  }
  void Apply(const room_notice::Pong& n) {
    round_trip_ms = static_cast<int>(host.DeviceNowMs(device) - n.client_time_ms);
  }

  ServiceHost& host;
  DeviceId device;
  bool detached = false;
  std::vector<RoomServiceListener*> listeners;
  platform::RoomAuthValues auth;
  std::string nickname;
  std::optional<int64_t> keep_alive_ms;
  State state = State::Disconnected;
  ConnectionId connection = 0;
  bool in_lobby = false;
  std::optional<platform::RoomSnapshot> room;
  int local_actor = 0;
  bool joining = false;
  int round_trip_ms = 0;
};

InProcRoomClient::InProcRoomClient(ServiceHost& host, DeviceId device)
    : host_(host), device_(device), core_(std::make_shared<Core>(host, device)) {}

InProcRoomClient::~InProcRoomClient() {
  core_->detached = true;
  if (core_->state != Core::State::Disconnected) Send(room_request::Disconnect{});
}

void InProcRoomClient::AddListener(platform::RoomServiceListener* listener) {
  auto& l = core_->listeners;
  if (listener && std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
}

void InProcRoomClient::RemoveListener(platform::RoomServiceListener* listener) {
  auto& l = core_->listeners;
  l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void InProcRoomClient::SetAuthValues(platform::RoomAuthValues auth) {
  core_->auth = std::move(auth);
}

bool InProcRoomClient::Connect() {
  if (core_->state != Core::State::Disconnected) return false;
  core_->connection = host_.OpenRoomConnection(device_, core_);
  core_->state = Core::State::Connecting;
  Send(room_request::Authenticate{core_->auth.user_id, core_->auth.parameters});
  if (core_->keep_alive_ms) Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
  return true;
}

void InProcRoomClient::Disconnect() {
  if (core_->state == Core::State::Disconnected) return;
  Send(room_request::Disconnect{});
  core_->Reset();
  host_.PostLocal(device_, [weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock())
      core->Notify([](RoomServiceListener& l) {
        l.OnDisconnected(platform::DisconnectCause::ClientRequest);
      });
  });
}

bool InProcRoomClient::IsConnected() const {
  return core_->state != Core::State::Disconnected;
}
bool InProcRoomClient::IsConnectedAndReady() const {
  return Ready();
}
bool InProcRoomClient::InLobby() const {
  return core_->in_lobby;
}
bool InProcRoomClient::InRoom() const {
  return core_->room.has_value();
}
bool InProcRoomClient::Ready() const {
  return core_->state == Core::State::Ready;
}

void InProcRoomClient::SetNickname(std::string nickname) {
  core_->nickname = std::move(nickname);
}
const std::string& InProcRoomClient::Nickname() const {
  return core_->nickname;
}

void InProcRoomClient::SetKeepAliveInBackground(double seconds) {
  core_->keep_alive_ms = static_cast<int64_t>(std::llround(seconds * 1000.0));
  if (core_->state != Core::State::Disconnected)
    Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
}

int InProcRoomClient::RoundTripMs() const {
  return core_->round_trip_ms;
}

bool InProcRoomClient::Send(RoomRequest request) {
  host_.SendRoomRequest(device_, core_->connection, std::move(request));
  return true;
}

bool InProcRoomClient::JoinLobby() {
  return Ready() && !InRoom() && Send(room_request::JoinLobby{});
}

bool InProcRoomClient::LeaveLobby() {
  return Ready() && core_->in_lobby && Send(room_request::LeaveLobby{});
}

bool InProcRoomClient::JoinRandomRoom(const platform::RoomProperties& expected,
                                      int expected_max_players) {
  if (!Ready() || InRoom() || core_->joining) return false;
  core_->joining = true;
  return Send(room_request::JoinRandom{expected, expected_max_players, core_->nickname});
}

bool InProcRoomClient::CreateRoom(const std::string& name, const platform::RoomOptions& options) {
  if (!Ready() || InRoom() || core_->joining) return false;
  core_->joining = true;
  return Send(room_request::Create{name, options, core_->nickname});
}

bool InProcRoomClient::JoinRoom(const std::string& name) {
  if (!Ready() || InRoom() || core_->joining) return false;
  core_->joining = true;
  return Send(room_request::Join{name, core_->nickname});
}

bool InProcRoomClient::LeaveRoom(bool become_inactive) {
  return Ready() && InRoom() && Send(room_request::Leave{become_inactive});
}

const platform::RoomSnapshot* InProcRoomClient::CurrentRoom() const {
  return core_->room ? &*core_->room : nullptr;
}

int InProcRoomClient::LocalActorNumber() const {
  return core_->local_actor;
}

bool InProcRoomClient::IsMasterClient() const {
  return core_->room && core_->room->master_actor == core_->local_actor;
}

bool InProcRoomClient::SetRoomProperties(const platform::RoomProperties& changes) {
  return Ready() && InRoom() && Send(room_request::SetProperties{changes});
}

bool InProcRoomClient::SetRoomOpen(bool open) {
  return Ready() && InRoom() && Send(room_request::SetFlags{open, std::nullopt});
}

bool InProcRoomClient::SetRoomVisible(bool visible) {
  return Ready() && InRoom() && Send(room_request::SetFlags{std::nullopt, visible});
}

bool InProcRoomClient::SetMasterClient(int actor_number) {
  return Ready() && InRoom() && Send(room_request::SetMaster{actor_number});
}

bool InProcRoomClient::RaiseEvent(uint8_t code, const platform::EventPayload& payload,
                                  const platform::RaiseEventOptions& options) {
  return Ready() && InRoom() &&
         Send(room_request::RaiseEvent{code, payload, options.add_to_room_cache});
}

}  // namespace zelmora::services
