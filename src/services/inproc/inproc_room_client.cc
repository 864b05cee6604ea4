/*
 * Turns one device's room calls into requests to the ServiceHost and answers its queries from a
 * locally kept RoomClientState. The lobby and room calls check that state first and return false
 * without sending when it does not allow them. Notices come back through Core::Receive, which
 * applies the ones it accepts to the same state. Connect has to come first, because it obtains the
 * connection id that later requests carry.
 */
#include "services/inproc/inproc_room_client.h"

#include <cmath>
#include <variant>

#include "services/rooms/room_client_state.h"

namespace zelmora::services {

using platform::RoomServiceListener;

// The client's view of its connection and its listeners, plus what a new
// connection needs. Shared with the tasks the host posts, so a task that
// arrives after the client was destroyed finds it detached.
class InProcRoomClient::Core : public RoomNoticeReceiver {
 public:
  using Phase = RoomClientState::Phase;

  Core(ServiceHost& host, DeviceId device)
      : state(host.log(), host.DeviceName(device),
              [&host, device] { return host.DeviceNowMs(device); }) {}

  // Notices of an older connection can still arrive after a reconnect, so the id is compared: with
  // connection 4 open, a late notice for 3 is dropped.
  void Receive(ConnectionId from, const RoomNotice& notice) override {
    if (state.detached || from != connection) return;
    // Cleared before Apply, so a connection opened while the notice is being applied would not
    // have its new id overwritten with 0.
    if (std::holds_alternative<room_notice::Disconnected>(notice)) connection = 0;
    state.Apply(notice);
  }

  void Reset() {
    connection = 0;
    state.Reset();
  }

  RoomClientState state;
  platform::RoomAuthValues auth;
  std::string nickname;
  std::optional<int64_t> keep_alive_ms;
  ConnectionId connection = 0;
};

InProcRoomClient::InProcRoomClient(ServiceHost& host, DeviceId device)
    : host_(host), device_(device), core_(std::make_shared<Core>(host, device)) {}

InProcRoomClient::~InProcRoomClient() {
  // Detached before the request goes out: a task that still holds the Core must not reach
  // listeners once the client is going away.
  core_->state.detached = true;
  if (core_->state.phase != Core::Phase::Disconnected) Send(room_request::Disconnect{});
}

void InProcRoomClient::AddListener(platform::RoomServiceListener* listener) {
  core_->state.AddListener(listener);
}

void InProcRoomClient::RemoveListener(platform::RoomServiceListener* listener) {
  core_->state.RemoveListener(listener);
}

// Read only when Connect builds its Authenticate request, so a change made while connected counts
// from the next Connect.
void InProcRoomClient::SetAuthValues(platform::RoomAuthValues auth) {
  core_->auth = std::move(auth);
}

bool InProcRoomClient::Connect() {
  if (core_->state.phase != Core::Phase::Disconnected) return false;
  // The id must be stored before the first Send, which reads it from the Core. Both requests below
  // use the same first in, first out uplink, so Authenticate arrives ahead of SetKeepAlive.
  core_->connection = host_.OpenRoomConnection(device_, core_);
  core_->state.phase = Core::Phase::Connecting;
  Send(room_request::Authenticate{core_->auth.user_id, core_->auth.parameters});
  if (core_->keep_alive_ms) Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
  return true;
}

void InProcRoomClient::Disconnect() {
  if (core_->state.phase == Core::Phase::Disconnected) return;
  // Sent before Reset, which zeroes the connection id that Send needs. After Reset, notices still
  // under way for the old connection no longer match and are ignored.
  Send(room_request::Disconnect{});
  core_->Reset();
  // Listeners are told through a posted task instead of from inside this call. The weak pointer
  // keeps the task from prolonging the Core's life.
  host_.PostLocal(device_, [weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock(); core && !core->state.detached)
      core->state.Notify([](RoomServiceListener& l) {
        l.OnDisconnected(platform::DisconnectCause::ClientRequest);
      });
  });
}

// True from Connecting onwards, whereas IsConnectedAndReady waits for the Ready phase that the
// lobby and room calls require.
bool InProcRoomClient::IsConnected() const {
  return core_->state.phase != Core::Phase::Disconnected;
}
bool InProcRoomClient::IsConnectedAndReady() const {
  return Ready();
}
bool InProcRoomClient::InLobby() const {
  return core_->state.in_lobby;
}
bool InProcRoomClient::InRoom() const {
  return core_->state.room.has_value();
}
bool InProcRoomClient::Ready() const {
  return core_->state.phase == Core::Phase::Ready;
}

// Copied into each join or create request as it is built, so a later change does not alter a
// request already sent.
void InProcRoomClient::SetNickname(std::string nickname) {
  core_->nickname = std::move(nickname);
}
const std::string& InProcRoomClient::Nickname() const {
  return core_->nickname;
}

// Rounds to whole milliseconds, so 2.5 seconds becomes 2500. The value is kept even while
// disconnected, and Connect sends it.
void InProcRoomClient::SetKeepAliveInBackground(double seconds) {
  core_->keep_alive_ms = static_cast<int64_t>(std::llround(seconds * 1000.0));
  if (core_->state.phase != Core::Phase::Disconnected)
    Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
}

int InProcRoomClient::RoundTripMs() const {
  return core_->state.round_trip_ms;
}

// Returns true so that callers can end a chain of && checks with it. It means the request was
// handed to the host, not that it arrived: the host drops requests of an offline device.
bool InProcRoomClient::Send(RoomRequest request) {
  host_.SendRoomRequest(device_, core_->connection, std::move(request));
  return true;
}

bool InProcRoomClient::JoinLobby() {
  return Ready() && !InRoom() && Send(room_request::JoinLobby{true});
}

bool InProcRoomClient::LeaveLobby() {
  return Ready() && core_->state.in_lobby && Send(room_request::LeaveLobby{});
}

bool InProcRoomClient::JoinRandomRoom(const platform::RoomProperties& expected,
                                      int expected_max_players) {
  // The joining flag covers the time before the room exists locally. It is shared with CreateRoom
  // and JoinRoom, so while one attempt is pending the other two are refused as well.
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::JoinRandom{expected, expected_max_players, core_->nickname});
}

bool InProcRoomClient::CreateRoom(const std::string& name, const platform::RoomOptions& options) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::Create{name, options, core_->nickname});
}

bool InProcRoomClient::JoinRoom(const std::string& name) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::Join{name, core_->nickname});
}

// The local snapshot is not touched here, so InRoom and CurrentRoom still report the room right
// after the call.
bool InProcRoomClient::LeaveRoom(bool become_inactive) {
  return Ready() && InRoom() && Send(room_request::Leave{become_inactive});
}

// Points into the Core's own optional, so the pointer must not be kept beyond a change that
// empties it, such as a disconnect.
const platform::RoomSnapshot* InProcRoomClient::CurrentRoom() const {
  return core_->state.room ? &*core_->state.room : nullptr;
}

int InProcRoomClient::LocalActorNumber() const {
  return core_->state.local_actor;
}

// The room is checked first, so without one the answer is false whatever the local actor number
// holds.
bool InProcRoomClient::IsMasterClient() const {
  return core_->state.room && core_->state.room->master_actor == core_->state.local_actor;
}

bool InProcRoomClient::SetRoomProperties(const platform::RoomProperties& changes) {
  return Ready() && InRoom() && Send(room_request::SetProperties{changes});
}

// SetFlags carries open first and visible second; the empty optional marks the flag this call does
// not set. SetRoomOpen(false) sends {false, nullopt}.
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
