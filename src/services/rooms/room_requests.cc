// RoomServiceLogic: the requests about rooms (matchmaking, joining, leaving,
// properties, master client and events).

#include <fmt/format.h>

#include <algorithm>

#include "services/rooms/room_permissions.h"
#include "services/rooms/room_service_logic.h"
#include "services/rooms/room_validation.h"

namespace zelmora::services {

using Kind = RoomRequestKind;

// The gate shared by Create, Join and JoinRandom. It sends the refusal itself, so on false the
// caller just returns. new_place is false for a player taking back his kept place, which is
// already in his count.
bool RoomServiceLogic::MayEnterRoom(const Connection& c, RoomRequestKind kind,
                                    std::string_view nickname, bool new_place) {
  if (!c.room.empty()) {
    Refuse(c, kind, RoomErrorCode::AlreadyInRoom, "leave the current room first");
    return false;
  }
  if (auto error = CheckNickname(nickname, config_.limits)) {
    Refuse(c, kind, error->code, error->message);
    return false;
  }
  // The pending search may end in a redirect, which must not reach a client that has entered a
  // room here in the meantime.
  if (c.seeking) {
    Refuse(c, kind, RoomErrorCode::InvalidRequest, "a random join is under way");
    return false;
  }
  // Places are counted by user, not by connection, and kept ones count too. With a limit of 3 and
  // 3 held, a new room is refused but a return to one of the three passes.
  const int held = directory_->PlacesHeld(c.user_id);
  if (new_place && held >= config_.limits.max_rooms_per_connection) {
    Refuse(c, kind, RoomErrorCode::TooManyRooms,
           fmt::format("already holding a place in {} rooms", held));
    return false;
  }
  return true;
}

// The checks come before the room is stored, so a refused create leaves nothing in the directory.
void RoomServiceLogic::On(Connection& c, const room_request::Create& r, int64_t now) {
  if (!MayEnterRoom(c, Kind::Create, r.nickname, true)) return;
  if (RefuseCreateWhileDraining(c, now)) return;
  if (auto error = CheckRoomOptions(r.options, config_.limits)) {
    Refuse(c, Kind::Create, error->code, error->message);
    return;
  }
  // Client-supplied referee keys are refused before OnCreate runs, so the ones a new room starts
  // with come from the server.
  for (const auto& entry : r.options.custom_properties) {
    if (IsRefereeKey(entry.first))
      return Refuse(c, Kind::Create, RoomErrorCode::NotPermitted,
                    fmt::format("property \"{}\" is kept by the server's referee", entry.first));
  }
  if (!r.name.empty()) {
    if (auto error = CheckRoomName(r.name, config_.limits)) {
      Refuse(c, Kind::Create, error->code, error->message);
      return;
    }
    if (directory_->Find(r.name)) {
      Refuse(c, Kind::Create, RoomErrorCode::NameTaken,
             fmt::format("a room named \"{}\" already exists", r.name));
      return;
    }
  }
  if (directory_->Count() >= config_.limits.max_rooms) {
    Refuse(c, Kind::Create, RoomErrorCode::ServiceFull, "the service holds its maximum of rooms");
    return;
  }
  const std::string name = r.name.empty() ? ChooseRoomName() : r.name;
  RoomOptions options = r.options;
  // A longer time is shortened without an error: 90000 asked under a limit of 60000 becomes 60000.
  options.player_ttl_ms = std::min(options.player_ttl_ms, config_.limits.max_player_ttl_ms);
  // The referee runs before Add, so the room is built with the properties he settled on and the
  // creator's snapshot already shows them.
  if (referee_)
    referee_->OnCreate(name, ClassifyRoom(options.custom_properties), options.custom_properties);
  Room& room = directory_->Add(name, options);
  EnterRoom(c, room, r.nickname, nullptr, true);
}

void RoomServiceLogic::On(Connection& c, const room_request::Join& r, int64_t now) {
  if (auto error = CheckRoomName(r.name, config_.limits)) {
    Refuse(c, Kind::Join, error->code, error->message);
    return;
  }
  // The lookup comes before MayEnterRoom because the room's members tell whether this is a rejoin,
  // and that decides whether the place limit applies.
  Room* found = directory_->Find(r.name);
  RoomMember* kept = found ? found->FindByUser(c.user_id) : nullptr;
  // A member found by user may still be active; the place is free to take back when it is
  // inactive.
  const bool rejoin = kept && kept->player.is_inactive;
  if (!MayEnterRoom(c, Kind::Join, r.nickname, !rejoin)) return;
  if (!found) {
    // A name unknown here may belong to a room on another node, so a redirect is tried before the
    // refusal.
    if (RedirectJoin(c, r.name, now)) return;
    Refuse(c, Kind::Join, RoomErrorCode::RoomNotFound, fmt::format("no room named \"{}\"", r.name));
    return;
  }
  Room& room = *found;
  if (kept && !rejoin) {
    Refuse(c, Kind::Join, RoomErrorCode::AlreadyInRoom,
           "this user already plays in that room from another connection");
    return;
  }
  // A kept place is open to its owner even when the room is closed or full.
  if (!rejoin && !room.is_open()) {
    Refuse(c, Kind::Join, RoomErrorCode::RoomClosed, fmt::format("room \"{}\" is closed", r.name));
    return;
  }
  if (!rejoin && room.IsFull()) {
    Refuse(c, Kind::Join, RoomErrorCode::RoomFull, fmt::format("room \"{}\" is full", r.name));
    return;
  }
  EnterRoom(c, room, r.nickname, rejoin ? kept : nullptr, false);
  // Called after EnterRoom has reactivated the member, so the referee sees the player as present.
  if (rejoin && referee_) referee_->OnPresence(room, kept->player, PresenceChange::Back, now);
}

// Tries this node's rooms first, then the other nodes, and refuses when neither way is open.
void RoomServiceLogic::On(Connection& c, const room_request::JoinRandom& r, int64_t now) {
  if (!MayEnterRoom(c, Kind::JoinRandom, r.nickname, true)) return;
  if (auto error = CheckProperties(r.expected, false, config_.limits)) {
    Refuse(c, Kind::JoinRandom, error->code, error->message);
    return;
  }
  if (r.expected_max_players < 0 || r.expected_max_players > config_.limits.max_players_per_room) {
    Refuse(c, Kind::JoinRandom, RoomErrorCode::InvalidRequest,
           fmt::format("expected maximum must be 0 to {}", config_.limits.max_players_per_room));
    return;
  }
  Room* chosen = nullptr;
  // The visitor returns true to go on, so the walk stops at the first match and earlier rooms fill
  // before later ones. A room where the user already has a place, active or kept, is passed over,
  // since this path would add him a second time.
  directory_->ForEachByAge([&](Room& room) {
    if (room.IsListed() && !room.IsFull() && room.Matches(r.expected, r.expected_max_players) &&
        !room.FindByUser(c.user_id))
      chosen = &room;
    return chosen == nullptr;
  });
  if (chosen) return EnterRoom(c, *chosen, r.nickname, nullptr, false);
  // True means the search is running; the client gets his answer later, from FoundElsewhere.
  if (SeekRandomElsewhere(c, r, now)) return;
  Refuse(c, Kind::JoinRandom, RoomErrorCode::NoMatchFound, "no open room matches");
}

// Puts the connection into the room as a new player, or into `kept` when that is given. The
// notices have a fixed order: LeftLobby, Created, Joined, the cached events, and then
// PlayerEntered for the others. The callers have done the checks; nothing is refused here.
void RoomServiceLogic::EnterRoom(Connection& c, Room& room, std::string nickname, RoomMember* kept,
                                 bool created) {
  if (c.in_lobby) {
    LeaveLobbyState(c);
    Send(c.id, room_notice::LeftLobby{});
  }
  if (created) Send(c.id, room_notice::Created{});
  int actor = 0;
  if (kept) {
    // ExitRoom did not release a kept place, so it is reactivated without HoldPlace; holding it
    // again would count the user twice.
    room.Reactivate(*kept, c.id, std::move(nickname));
    actor = kept->player.actor_number;
  } else {
    actor = room.AddPlayer(c.id, std::move(nickname), c.user_id).actor_number;
    directory_->HoldPlace(c.user_id);
  }
  c.room = room.name();
  // Refused events are counted per stay, so the count starts again with each room entered.
  c.refused_events = 0;
  // The snapshot is taken after the player was added, so it includes him. With 3 events in the
  // cache, cached_events is 3 and the next three Event notices are the replay, not live play.
  Send(c.id, room_notice::Joined{room.Snapshot(), actor, static_cast<int>(room.cache().size())});
  for (const CachedEvent& e : room.cache())
    Send(c.id, room_notice::Event{e.code, e.payload, e.sender_actor});
  // The newcomer's own connection is left out, as Joined has told him already.
  SendAll(room.ActiveConnections(c.id),
          room_notice::PlayerEntered{room.FindByActor(actor)->player});
  MarkLobby(room.name());
}

void RoomServiceLogic::On(Connection& c, const room_request::Leave& r, int64_t now) {
  if (c.room.empty()) {
    Refuse(c, Kind::Leave, RoomErrorCode::NotInRoom, "not in a room");
    return;
  }
  // The exit comes first, so the connection holds no room by the time Connected invites the client
  // to ask for another.
  ExitRoom(c, r.become_inactive, now);
  Send(c.id, room_notice::LeftRoom{});
  // Back at the master: the client may join the lobby or another room.
  Send(c.id, room_notice::Connected{});
}

// The one way out of a room, used for a leave, a lost connection and a removal. The connection
// must be in a room of the directory and be one of its members, because neither lookup is checked.
// The caller sends the leaver his own notices.
void RoomServiceLogic::ExitRoom(Connection& c, bool keep_place, int64_t now, bool connection_lost) {
  // The name is kept in a local because the room is still needed below. A moved-from string has an
  // unspecified value, so c.room is cleared explicitly; empty is what marks a connection as
  // outside a room.
  const std::string name = std::move(c.room);
  c.room.clear();
  Room* room = directory_->Find(name);
  const RoomPlayer gone = room->Depart(room->FindByConnection(c.id)->player.actor_number,
                                       keep_place, now, connection_lost);
  // An inactive place still counts for its user, and Tick must come back for it. At now = 1000,
  // with a player time of 30000 and an idle time of 10000, the walk is due at 11000 or earlier.
  if (gone.is_inactive)
    expiry_due_ms_ =
        std::min(expiry_due_ms_,
                 now + std::min<int64_t>(room->player_ttl_ms(), config_.limits.idle_room_ttl_ms));
  else
    directory_->ReleasePlace(c.user_id);
  SendAll(room->ActiveConnections(), room_notice::PlayerLeft{gone});
  if (referee_)
    referee_->OnPresence(*room, gone,
                         gone.is_inactive ? PresenceChange::Away : PresenceChange::Gone, now);
  // A master of 0 means the room has no active player to take the role, so there is nothing to
  // announce.
  if (room->ElectMaster() && room->master_actor() != 0)
    SendAll(room->ActiveConnections(), room_notice::MasterSwitched{room->master_actor()});
  MarkLobby(name);
  // This must stay last: it may remove the room, after which `room` no longer points to anything.
  RemoveRoomIfEmpty(name);
}

void RoomServiceLogic::On(Connection& c, const room_request::SetProperties& r, int64_t) {
  Room* room = CurrentRoom(c);
  if (!room) return Refuse(c, Kind::SetProperties, RoomErrorCode::NotInRoom, "not in a room");
  if (auto error = CheckProperties(r.changes, true, config_.limits))
    return Refuse(c, Kind::SetProperties, error->code, error->message);
  const int actor = room->FindByConnection(c.id)->player.actor_number;
  // Permission is judged for the whole set before ApplyProperties runs, so a refused request
  // changes nothing.
  if (auto error = CheckPropertyWrite(*room, actor, r.changes))
    return Refuse(c, Kind::SetProperties, error->code, error->message);
  // The limit applies to the count the room would have afterwards, not to the size of the request,
  // so overwriting existing keys still works in a room at its maximum.
  if (room->PropertyCountAfter(r.changes) > config_.limits.max_properties_per_room)
    return Refuse(
        c, Kind::SetProperties, RoomErrorCode::InvalidProperty,
        fmt::format("at most {} properties per room", config_.limits.max_properties_per_room));
  // What is sent on is the result of applying the request, not the request itself; when nothing
  // changed, nobody is told.
  const RoomProperties changed = room->ApplyProperties(r.changes);
  if (changed.empty()) return;
  SendAll(room->ActiveConnections(), room_notice::PropertiesChanged{changed});
  // A change to keys the lobby does not show would cost its members an update for nothing.
  if (room->TouchesLobbyKeys(changed)) MarkLobby(room->name());
}

void RoomServiceLogic::On(Connection& c, const room_request::SetFlags& r, int64_t) {
  Room* room = CurrentRoom(c);
  if (!room) return Refuse(c, Kind::SetFlags, RoomErrorCode::NotInRoom, "not in a room");
  if (auto error = CheckFlagsWrite(*room, room->FindByConnection(c.id)->player.actor_number))
    return Refuse(c, Kind::SetFlags, error->code, error->message);
  // A flag left unset keeps its value, while the notice carries both as they now stand: closing a
  // visible room sends open false and visible true.
  if (r.open) room->SetOpen(*r.open);
  if (r.visible) room->SetVisible(*r.visible);
  SendAll(room->ActiveConnections(),
          room_notice::FlagsChanged{room->is_open(), room->is_visible()});
  MarkLobby(room->name());
}

void RoomServiceLogic::On(Connection& c, const room_request::SetMaster& r, int64_t) {
  Room* room = CurrentRoom(c);
  if (!room) return Refuse(c, Kind::SetMaster, RoomErrorCode::NotInRoom, "not in a room");
  if (room->FindByConnection(c.id)->player.actor_number != room->master_actor())
    return Refuse(c, Kind::SetMaster, RoomErrorCode::NotMasterClient,
                  "only the master client hands over the role");
  // Handing the role to oneself is accepted silently, with no notice and no refusal.
  if (r.actor_number == room->master_actor()) return;
  if (!room->HandOverMaster(r.actor_number))
    return Refuse(c, Kind::SetMaster, RoomErrorCode::InvalidTarget,
                  fmt::format("actor {} is not an active player of the room", r.actor_number));
  SendAll(room->ActiveConnections(), room_notice::MasterSwitched{r.actor_number});
}

// An event passes the payload check, the cache count and then the referee, whose verdict decides
// what is relayed. Refuse and Drop end here; Relay and Replace go on to the byte limit, the
// sending and the cache.
void RoomServiceLogic::On(Connection& c, const room_request::RaiseEvent& r, int64_t now) {
  Room* room = CurrentRoom(c);
  if (!room) return Refuse(c, Kind::RaiseEvent, RoomErrorCode::NotInRoom, "not in a room");
  if (auto error = CheckPayload(r.payload, config_.limits))
    return Refuse(c, Kind::RaiseEvent, error->code, error->message);
  // Checked before the referee is asked, so he does not act on an event that would be turned away
  // for lack of a cache slot.
  if (r.add_to_cache && room->cache().size() >= config_.limits.max_cached_events_per_room)
    return Refuse(c, Kind::RaiseEvent, RoomErrorCode::EventCacheFull,
                  fmt::format("the room's event cache holds its maximum of {} events",
                              config_.limits.max_cached_events_per_room));
  const int sender = room->FindByConnection(c.id)->player.actor_number;
  // Without a referee the default verdict is Relay, so the event goes on as the client sent it.
  const RefereeVerdict verdict =
      referee_ ? referee_->OnEvent(*room, sender, r.code, r.payload, now) : RefereeVerdict{};
  if (verdict.action == RefereeVerdict::Action::Refuse)
    return RefuseMatchEvent(c, verdict.error, now);
  if (verdict.action == RefereeVerdict::Action::Drop) return;
  // What the room hears: the event as it came, or the referee's in its place
  // (to the sender too).
  const bool replaced = verdict.action == RefereeVerdict::Action::Replace;
  const bool cache = replaced ? verdict.cache : r.add_to_cache;
  // A replacement keeps the sender's actor number, so the room still sees who caused it.
  CachedEvent cached = replaced ? CachedEvent{verdict.code, verdict.payload, sender}
                                : CachedEvent{r.code, r.payload, sender};
  // The first count check looked at the client's add_to_cache, but a replacement brings its own
  // cache flag and may want a slot the client did not ask for.
  if (cache && replaced && room->cache().size() >= config_.limits.max_cached_events_per_room)
    return Refuse(c, Kind::RaiseEvent, RoomErrorCode::EventCacheFull,
                  fmt::format("the room's event cache holds its maximum of {} events",
                              config_.limits.max_cached_events_per_room));
  // The event is measured with what is already stored: with 950 bytes used of 1000, one of 50
  // still fits and one of 51 ends the match.
  if (cache && room->cache_bytes() + Room::CachedBytes(cached) >
                   config_.limits.max_cached_event_bytes_per_room)
    return EndMatchOnFullCache(c, *room);
  // A relayed event skips its sender, who has it already; a replacement goes to him too, hence the
  // 0.
  SendAll(room->ActiveConnections(replaced ? 0 : c.id),
          room_notice::Event{cached.code, cached.payload, sender});
  // Stored after the sending because the move empties `cached`.
  if (cache) room->AddToCache(std::move(cached));
}

void RoomServiceLogic::EndMatchOnFullCache(const Connection& c, Room& room) {
  // A cache that kept growing would no longer fit a joiner's queue, and a
  // rejoin into the match would fail; so the match ends here instead: the
  // room closes and hides, and what is cached stays replayable.
  Log(log_, LogSeverity::Warning,
      fmt::format("room service: room \"{}\" reached its event cache of {} bytes; the match ends "
                  "and the room is closed",
                  room.name(), config_.limits.max_cached_event_bytes_per_room));
  // The event that did not fit is neither relayed nor cached; its sender gets this refusal.
  Refuse(c, Kind::RaiseEvent, RoomErrorCode::EventCacheFull,
         fmt::format("the room's event cache holds its maximum of {} bytes; the match is over",
                     config_.limits.max_cached_event_bytes_per_room));
  // While the room stays closed and hidden, further events that do not fit are refused without
  // another flags notice or another OnMatchLost.
  if (!room.is_open() && !room.is_visible()) return;
  room.SetOpen(false);
  room.SetVisible(false);
  SendAll(room.ActiveConnections(), room_notice::FlagsChanged{false, false});
  MarkLobby(room.name());
  // Its stakes go back: nobody can finish it any more.
  if (referee_) referee_->OnMatchLost(room.name());
}

// Removes a player by room and user name rather than on his own request. It does nothing when the
// room is gone, the user is not in it or his place is inactive, so a call that comes too late is
// harmless. The lobby change it marks waits for the next flush.
void RoomServiceLogic::TakeOutOfRoom(const std::string& room_name, const std::string& user_id,
                                     const RoomError& error, int64_t now_ms) {
  Room* room = directory_->Find(room_name);
  RoomMember* member = room ? room->FindByUser(user_id) : nullptr;
  if (!member || member->connection == 0) return;
  auto it = connections_.find(member->connection);
  // The member's connection must exist and still name this room, since ExitRoom relies on both.
  if (it == connections_.end() || it->second.room != room_name) return;
  Connection& c = it->second;
  Log(log_, LogSeverity::Warning,
      fmt::format("room service: \"{}\" (connection {}) taken out of room \"{}\": {}", user_id,
                  c.id, room_name, error.message));
  // The reason goes out first, so the client knows why LeftRoom follows without his asking.
  Send(c.id, room_notice::RequestFailed{Kind::RaiseEvent, error});
  ExitRoom(c, false, now_ms);
  Send(c.id, room_notice::LeftRoom{});
  Send(c.id, room_notice::Connected{});
}

void RoomServiceLogic::RefuseMatchEvent(Connection& c, const RoomError& error, int64_t now) {
  // Each reason once.
  if (NoteRefusal(c, error.message))
    Log(log_, LogSeverity::Warning,
        fmt::format("room service: referee refused an event from \"{}\" (connection {}) in "
                    "room \"{}\": {}",
                    c.user_id, c.id, c.room, error.message));
  Send(c.id, room_notice::RequestFailed{Kind::RaiseEvent, error});
  // With a limit of 5, the first four refusals return here and the fifth takes the player out.
  if (++c.refused_events < config_.limits.max_refused_events) return;
  // Logged before ExitRoom, which clears the room name the message needs.
  Log(log_, LogSeverity::Warning,
      fmt::format("room service: \"{}\" (connection {}) sent {} refused events; taken out of "
                  "room \"{}\" as one that left",
                  c.user_id, c.id, c.refused_events, c.room));
  // The place is not kept, so the player cannot come back to it as a rejoin.
  ExitRoom(c, false, now);
  Send(c.id, room_notice::LeftRoom{});
  Send(c.id, room_notice::Connected{});
}

}  // namespace zelmora::services
