/*
 * Turns each notice into a change of the public view and then into listener callbacks, in that
 * order, so a listener that reads the view from its callback sees the new state. Notices about
 * players, master, properties and flags are dropped while there is no room. Joined sets how many
 * cached events are due; Event and SkipUnreadable count them down, and OnCacheReplayed is told
 * when the count reaches 0.
 */
#include "services/rooms/room_client_state.h"

#include <fmt/format.h>

#include <algorithm>

namespace zelmora::services {

using platform::RoomOperation;
using platform::RoomServiceListener;

RoomClientState::RoomClientState(LogSink log, std::string name, std::function<int64_t()> now_ms)
    : log_(std::move(log)), name_(std::move(name)), now_ms_(std::move(now_ms)) {}

void RoomClientState::AddListener(RoomServiceListener* listener) {
  // Null and repeated listeners are ignored, so each one is called once per round.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void RoomClientState::RemoveListener(RoomServiceListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void RoomClientState::Apply(const RoomNotice& notice) {
  // The notice's type picks the On overload; a type in the variant that no overload accepts fails
  // to compile.
  std::visit([this](const auto& n) { On(n); }, notice);
}

void RoomClientState::SkipUnreadable() {
  // The first test keeps an unreadable notice outside a replay from taking the count below 0 or
  // announcing a replay that never ran.
  if (cached_events_left > 0 && --cached_events_left == 0)
    Notify([](RoomServiceListener& l) { l.OnCacheReplayed(); });
}

// Tells no listener and leaves round_trip_ms and the listeners as they are; telling them is up to
// the caller, as Disconnected does.
void RoomClientState::Reset() {
  phase = Phase::Disconnected;
  in_lobby = false;
  lobby_rooms.clear();
  room.reset();
  local_actor = 0;
  joining = false;
  cached_events_left = 0;
}

void RoomClientState::On(const room_notice::Connected&) {
  phase = Phase::Ready;
  Notify([](RoomServiceListener& l) { l.OnConnectedToMaster(); });
}

void RoomClientState::On(const room_notice::Disconnected& n) {
  Log(log_, LogSeverity::Warning,
      fmt::format("room client {}: disconnected ({}): {}", name_, ToString(n.cause), n.message));
  // Must come before the callback: a listener may start a new connection from OnDisconnected, and
  // a later Reset would wipe that state.
  Reset();
  Notify([&](RoomServiceListener& l) { l.OnDisconnected(n.cause); });
}

void RoomClientState::On(const room_notice::JoinedLobby&) {
  in_lobby = true;
  Notify([](RoomServiceListener& l) { l.OnJoinedLobby(); });
}

void RoomClientState::On(const room_notice::LeftLobby&) {
  in_lobby = false;
  lobby_rooms.clear();
  Notify([](RoomServiceListener& l) { l.OnLeftLobby(); });
}

void RoomClientState::On(const room_notice::RoomList& n) {
  lobby_rooms = n.rooms;
  Notify([&](RoomServiceListener& l) { l.OnRoomListUpdate(lobby_rooms); });
}

void RoomClientState::On(const room_notice::RoomListChanged& n) {
  // Removals go first, so a room named in both lists ends up listed with its new entry. Updated
  // rooms keep their position and unknown ones go to the end.
  for (const std::string& name : n.removed)
    std::erase_if(lobby_rooms, [&](const platform::RoomInfo& r) { return r.name == name; });
  for (const platform::RoomInfo& room : n.updated) {
    auto it = std::find_if(lobby_rooms.begin(), lobby_rooms.end(),
                           [&](const platform::RoomInfo& r) { return r.name == room.name; });
    if (it != lobby_rooms.end())
      *it = room;
    else
      lobby_rooms.push_back(room);
  }
  Notify([&](RoomServiceListener& l) { l.OnRoomListUpdate(lobby_rooms); });
}

// `joining` stays set here; it is Joined that clears it and fills in the room.
void RoomClientState::On(const room_notice::Created&) {
  Notify([](RoomServiceListener& l) { l.OnCreatedRoom(); });
}

void RoomClientState::On(const room_notice::Joined& n) {
  room = n.room;
  local_actor = n.local_actor;
  joining = false;
  // A negative count is taken as 0. With 3 cached events OnCacheReplayed follows the third Event;
  // with 0 it follows OnJoinedRoom at once.
  cached_events_left = std::max(0, n.cached_events);
  Notify([](RoomServiceListener& l) { l.OnJoinedRoom(); });
  if (cached_events_left == 0) Notify([](RoomServiceListener& l) { l.OnCacheReplayed(); });
}

// Only the three requests that lead into a room clear `joining`. The others leave the view
// untouched, so it still shows what the service last confirmed.
void RoomClientState::On(const room_notice::RequestFailed& n) {
  Log(log_, LogSeverity::Warning,
      fmt::format("room client {}: request refused: {} ({})", name_, n.error.message,
                  ToString(n.error.code)));
  auto failed = [&](RoomOperation operation) {
    Notify([&](RoomServiceListener& l) { l.OnRoomOperationFailed(operation, n.error); });
  };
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
      return failed(RoomOperation::SetProperties);
    case RoomRequestKind::SetFlags:
      return failed(RoomOperation::SetFlags);
    case RoomRequestKind::SetMaster:
      return failed(RoomOperation::SetMasterClient);
    case RoomRequestKind::RaiseEvent:
      return failed(RoomOperation::RaiseEvent);
    case RoomRequestKind::Leave:
      return failed(RoomOperation::LeaveRoom);
    default:
      return;  // logged above; no callback exists for it
  }
}

void RoomClientState::On(const room_notice::LeftRoom&) {
  room.reset();
  local_actor = 0;
  // Ends a replay cut short by leaving, so later events are not counted towards it.
  cached_events_left = 0;
  Notify([](RoomServiceListener& l) { l.OnLeftRoom(); });
}

void RoomClientState::On(const room_notice::PlayerEntered& n) {
  if (!room) return;
  auto& players = room->players;
  auto it = std::find_if(players.begin(), players.end(), [&](const platform::RoomPlayer& p) {
    return p.actor_number == n.player.actor_number;
  });
  // A player who returns to a kept place has the same actor number, so his entry is replaced;
  // appending would list him twice.
  if (it != players.end())
    *it = n.player;
  else
    players.push_back(n.player);
  Notify([&](RoomServiceListener& l) { l.OnPlayerEnteredRoom(n.player); });
}

void RoomClientState::On(const room_notice::PlayerLeft& n) {
  if (!room) return;
  auto& players = room->players;
  auto it = std::find_if(players.begin(), players.end(), [&](const platform::RoomPlayer& p) {
    return p.actor_number == n.player.actor_number;
  });
  if (it != players.end()) {
    // An inactive player still holds his place, so his entry stays with the new flags; otherwise
    // it is erased. Listeners get OnPlayerLeftRoom either way and can tell the cases apart by
    // is_inactive.
    if (n.player.is_inactive)
      *it = n.player;
    else
      players.erase(it);
  }
  Notify([&](RoomServiceListener& l) { l.OnPlayerLeftRoom(n.player); });
}

void RoomClientState::On(const room_notice::MasterSwitched& n) {
  if (!room) return;
  room->master_actor = n.actor_number;
  // If the number is not among the known players, listeners still get a player with just that
  // number set.
  platform::RoomPlayer master;
  master.actor_number = n.actor_number;
  if (const platform::RoomPlayer* found = room->FindPlayer(n.actor_number)) master = *found;
  Notify([&](RoomServiceListener& l) { l.OnMasterClientSwitched(master); });
}

void RoomClientState::On(const room_notice::PropertiesChanged& n) {
  if (!room) return;
  for (const auto& [key, value] : n.changed) {
    if (value.IsNone())
      room->properties.erase(key);
    else
      room->properties[key] = value;
  }
  Notify([&](RoomServiceListener& l) { l.OnRoomPropertiesChanged(n.changed); });
}

void RoomClientState::On(const room_notice::FlagsChanged& n) {
  // Changes the view only; no listener is called, so a change of flags is seen by reading `room`.
  if (!room) return;
  room->is_open = n.open;
  room->is_visible = n.visible;
}

void RoomClientState::On(const room_notice::Event& n) {
  // The event is delivered before it is counted, so OnCacheReplayed comes after the last cached
  // event and not before it.
  Notify([&](RoomServiceListener& l) { l.OnEvent(n.code, n.payload, n.sender_actor); });
  if (cached_events_left > 0 && --cached_events_left == 0)
    Notify([](RoomServiceListener& l) { l.OnCacheReplayed(); });
}

void RoomClientState::On(const room_notice::Pong& n) {
  // Both times must come from the same clock: a ping stamped 1000 and answered at 1045 gives 45.
  round_trip_ms = static_cast<int>(now_ms_() - n.client_time_ms);
}

}  // namespace zelmora::services
