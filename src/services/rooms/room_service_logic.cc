/*
 * Runs the room service for its connections: Open registers one, Handle checks authentication and
 * dispatches a request, Tick does what time makes due, and Close ends one. Answers leave through
 * the sink. Rooms that change are marked by name, and FlushLobby tells the lobby once the request
 * or tick is done, within a budget per connection; members without budget wait in lobby_behind_
 * for CatchUpLobby. Timers are kept as earliest possible moments, from which NextTickDueMs tells
 * when Tick is needed. The state is shared without locks, so the calls belong on one thread.
 */
#include "services/rooms/room_service_logic.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "services/rooms/room_validation.h"
#include "services/text_rules.h"

namespace zelmora::services {
namespace {

using Kind = RoomRequestKind;

// These overloads let the generic visitor in Handle name a request's kind from its type. Ping and
// Disconnect have none: both are allowed before authentication, so the branch that calls KindOf is
// not compiled for them.
constexpr Kind KindOf(const room_request::Authenticate&) {
  return Kind::Authenticate;
}
constexpr Kind KindOf(const room_request::JoinLobby&) {
  return Kind::JoinLobby;
}
constexpr Kind KindOf(const room_request::LeaveLobby&) {
  return Kind::LeaveLobby;
}
constexpr Kind KindOf(const room_request::JoinRandom&) {
  return Kind::JoinRandom;
}
constexpr Kind KindOf(const room_request::Create&) {
  return Kind::Create;
}
constexpr Kind KindOf(const room_request::Join&) {
  return Kind::Join;
}
constexpr Kind KindOf(const room_request::Leave&) {
  return Kind::Leave;
}
constexpr Kind KindOf(const room_request::SetProperties&) {
  return Kind::SetProperties;
}
constexpr Kind KindOf(const room_request::SetFlags&) {
  return Kind::SetFlags;
}
constexpr Kind KindOf(const room_request::SetMaster&) {
  return Kind::SetMaster;
}
constexpr Kind KindOf(const room_request::RaiseEvent&) {
  return Kind::RaiseEvent;
}
constexpr Kind KindOf(const room_request::SetKeepAlive&) {
  return Kind::SetKeepAlive;
}

// Requests a connection may send before it is authenticated.
template <class T>
constexpr bool kAllowedBeforeAuth =
    std::is_same_v<T, room_request::Authenticate> || std::is_same_v<T, room_request::Ping> ||
    std::is_same_v<T, room_request::Disconnect> || std::is_same_v<T, room_request::SetKeepAlive>;

// The names are indexed by the enum's value, so their order must follow RoomRequestKind, and a new
// kind needs its name at the same position.
const char* KindName(Kind kind) {
  static const char* const kNames[] = {"Authenticate", "JoinLobby", "LeaveLobby", "JoinRandom",
                                       "Create",       "Join",      "Leave",      "SetProperties",
                                       "SetFlags",     "SetMaster", "RaiseEvent", "SetKeepAlive"};
  return kNames[static_cast<int>(kind)];
}

}  // namespace

// Without a directory the rooms live in this process's memory. The seed is read from config_
// because the parameter has been moved from, so config_ must be declared before names_.
RoomServiceLogic::RoomServiceLogic(RoomServiceConfig config, const TokenIssuer& tokens,
                                   RoomNoticeSink& sink, LogSink log,
                                   std::unique_ptr<RoomDirectory> directory)
    : config_(std::move(config)),
      tokens_(tokens),
      sink_(sink),
      log_(std::move(log)),
      directory_(directory ? std::move(directory) : std::make_unique<MemoryRoomDirectory>()),
      names_(config_.seed) {
  // Other nodes' rooms in this node's lobby: their changes reach its
  // members like this node's own.
  directory_->WatchElsewhere([this](const std::vector<std::string>& names) {
    // Each was or is listed, so the members may know it: a removal names
    // nothing private.
    for (const std::string& name : names) {
      // Noted as listed even if the room is already gone; otherwise FlushLobby would take it for
      // one the lobby had not seen and leave out its removal.
      listed_.insert(name);
      MarkLobby(name);
    }
    // The watcher brings no time of its own, so the latest one seen is used.
    FlushLobby(last_now_ms_);
  });
}

ConnectionId RoomServiceLogic::Open(int64_t now_ms) {
  Connection c;
  c.id = next_connection_++;
  c.last_heard_ms = now_ms;
  c.keep_alive_ms = config_.default_keep_alive_ms;
  // The budget starts full, so a first lobby join normally gets its list at once.
  c.lobby_tokens = config_.limits.lobby_update_burst;
  c.lobby_tokens_ms = now_ms;
  connections_[c.id] = c;
  // The new connection may fall silent sooner than those already counted, so the shared bound can
  // only move earlier here.
  quiet_due_ms_ = std::min(quiet_due_ms_, QuietDue(c));
  return c.id;
}

void RoomServiceLogic::Handle(ConnectionId connection, const RoomRequest& request, int64_t now_ms) {
  auto it = connections_.find(connection);
  if (it == connections_.end()) {
    Log(log_, LogSeverity::Warning,
        fmt::format("room service: request from unknown connection {} dropped", connection));
    return;
  }
  Connection& c = it->second;
  // A request counts as a sign of life even when it is refused below.
  c.last_heard_ms = now_ms;
  // Kept from going backwards, since callbacks without a clock use it as their time.
  last_now_ms_ = std::max(last_now_ms_, now_ms);
  // Only a clock that went back makes this earlier.
  quiet_due_ms_ = std::min(quiet_due_ms_, QuietDue(c));
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // Must be if constexpr: a plain if would need a KindOf for Ping and Disconnect too.
        if constexpr (!kAllowedBeforeAuth<T>) {
          if (!c.authenticated) {
            Refuse(c, KindOf(r), RoomErrorCode::NotConnected, "not authenticated");
            return;
          }
        }
        // A Disconnect or a failed Authenticate erases the connection, so `c` must not be used
        // after this call.
        On(c, r, now_ms);
      },
      request);
  FlushLobby(now_ms);
}

void RoomServiceLogic::Close(ConnectionId connection, DisconnectCause cause, int64_t now_ms) {
  if (!connections_.count(connection)) return;
  Log(log_, LogSeverity::Info,
      fmt::format("room service: connection {} closed ({})", connection, ToString(cause)));
  // With a cause other than the client's own request, the players who stay are told that the
  // connection was lost.
  DropConnection(connection, now_ms, cause != DisconnectCause::ClientRequest);
  FlushLobby(now_ms);
}

// Order matters: overdue searches, the referee's events and silent connections come first, then
// lobby members who are behind, then expired places. Each step that has nothing due costs little,
// and both ways out end in FlushLobby.
void RoomServiceLogic::Tick(int64_t now_ms) {
  last_now_ms_ = std::max(last_now_ms_, now_ms);
  if (!seeks_.empty()) ExpireSeeks(now_ms);
  if (referee_ && now_ms >= referee_->NextDueMs()) Announce(referee_->OnTick(now_ms));
  std::vector<ConnectionId> silent;
  // quiet_due_ms_ is a lower bound. Hearing from a client moves his own deadline but not the
  // bound, so a walk may find nobody silent and just set the bound anew from those who remain.
  if (now_ms > quiet_due_ms_) {
    quiet_due_ms_ = std::numeric_limits<int64_t>::max();
    for (const auto& [id, c] : connections_) {
      if (now_ms > QuietDue(c))
        silent.push_back(id);
      else
        quiet_due_ms_ = std::min(quiet_due_ms_, QuietDue(c));
    }
  }
  // Dropping erases from connections_, so it waits until the walk over that map is done.
  for (ConnectionId id : silent) {
    const int64_t quiet = now_ms - connections_[id].last_heard_ms;
    Log(log_, LogSeverity::Info,
        fmt::format("room service: connection {} silent for {} ms, dropped", id, quiet));
    Send(id, room_notice::Disconnected{DisconnectCause::KeepAliveTimeout,
                                       fmt::format("no keep-alive for {} ms", quiet)});
    DropConnection(id, now_ms);
  }

  // Runs before the flush, so a member whose budget has recovered leaves lobby_behind_ first
  // instead of gathering still more missed names.
  CatchUpLobby(now_ms);
  if (now_ms < expiry_due_ms_) return FlushLobby(now_ms);
  // Reset and then lowered again by the places and idle rooms that remain; if none do, the rooms
  // are not walked again until someone leaves with a kept place.
  expiry_due_ms_ = std::numeric_limits<int64_t>::max();
  std::vector<std::string> emptied;
  directory_->ForEachByAge([&](Room& room) {
    for (const RoomPlayer& gone : room.ExpireInactive(now_ms)) {
      directory_->ReleasePlace(gone.user_id);
      SendAll(room.ActiveConnections(), room_notice::PlayerLeft{gone});
      if (referee_) referee_->OnPresence(room, gone, PresenceChange::Gone, now_ms);
      MarkLobby(room.name());
    }
    // A place inactive since 5000 with a player time of 30000 asks for a walk at 35000.
    for (const RoomMember& m : room.members())
      if (m.player.is_inactive)
        expiry_due_ms_ = std::min(expiry_due_ms_, m.inactive_since_ms + room.player_ttl_ms());
    ReclaimIfIdle(room, now_ms);
    // Empty rooms are removed after the walk, as removing one here would change the directory
    // under it.
    if (room.IsEmpty()) emptied.push_back(room.name());
    return true;
  });
  for (const std::string& name : emptied) RemoveRoomIfEmpty(name);
  FlushLobby(now_ms);
}

// Gives up a room in which nobody is connected, even if its kept places would last longer. The
// time counts from the last player to leave: with departures at 1000 and 4000 and an idle time of
// 10000, it is due at 14000.
void RoomServiceLogic::ReclaimIfIdle(Room& room, int64_t now_ms) {
  if (room.IsEmpty()) return;
  int64_t last_left = std::numeric_limits<int64_t>::min();
  for (const RoomMember& m : room.members()) {
    if (!m.player.is_inactive) return;  // someone is connected
    last_left = std::max(last_left, m.inactive_since_ms);
  }
  const int64_t due = last_left + config_.limits.idle_room_ttl_ms;
  // Not yet due, so the walk is scheduled for that moment; a player who returns before then simply
  // makes the next check stop early.
  if (now_ms < due) {
    expiry_due_ms_ = std::min(expiry_due_ms_, due);
    return;
  }
  Log(log_, LogSeverity::Info,
      fmt::format("room service: room \"{}\" had no connected player for {} ms; reclaimed",
                  room.name(), now_ms - last_left));
  // The room is lost with everyone in it: no player leaves before another
  // (the referee hears of the room's end instead).
  for (const RoomPlayer& gone : room.ExpireInactive(std::numeric_limits<int64_t>::max()))
    directory_->ReleasePlace(gone.user_id);
  // The room has no members left by now; Tick sees that right after this call and removes it,
  // which is when the referee hears OnRemoved.
  ++idle_rooms_reclaimed_;
  MarkLobby(room.name());
}

// Tells the caller when Tick next has work. The smallest int64_t means at once, the largest that
// nothing is waiting. The answer may be too early, as the bounds are, which costs an idle tick.
int64_t RoomServiceLogic::NextTickDueMs() const {
  if (!lobby_changed_.empty()) return std::numeric_limits<int64_t>::min();
  // A member behind catches up once its budget has an update again.
  int64_t lobby = std::numeric_limits<int64_t>::max();
  for (ConnectionId id : lobby_behind_) {
    const Connection& c = connections_.at(id);
    // With 0.25 of an update left and 2 per second, 0.75 is missing, which takes 375 ms. Rounding
    // up avoids waking just before the budget is full enough.
    const double missing = std::max(0.0, 1.0 - c.lobby_tokens);
    lobby = std::min(lobby, c.lobby_tokens_ms +
                                static_cast<int64_t>(std::ceil(
                                    missing * 1000.0 / config_.limits.lobby_updates_per_second)));
  }
  // Tick walks the connections once past quiet_due_ms_, the rooms from
  // expiry_due_ms_ on.
  const int64_t quiet =
      quiet_due_ms_ == std::numeric_limits<int64_t>::max() ? quiet_due_ms_ : quiet_due_ms_ + 1;
  // One past the timeout, because ExpireSeeks compares with ">". The quiet bound gets the same
  // step, except at the largest int64_t, where adding would overflow.
  int64_t seek = std::numeric_limits<int64_t>::max();
  for (const auto& [id, started] : seeks_)
    seek = std::min(seek, started.second + kSeekTimeoutMs + 1);
  const int64_t referee = referee_ ? referee_->NextDueMs() : std::numeric_limits<int64_t>::max();
  return std::min({quiet, expiry_due_ms_, lobby, seek, referee});
}

void RoomServiceLogic::Announce(const std::vector<RefereeAnnouncement>& announcements) {
  for (const RefereeAnnouncement& a : announcements) {
    Room* room = directory_->Find(a.room);
    // The room may have gone since the referee took it up; its announcement is then skipped.
    if (!room) continue;
    // The event is sent from a copy that is moved into the cache afterwards. Sending does not
    // depend on room in the cache: players present hear it even when it cannot be kept.
    CachedEvent event{a.code, a.payload, kServerActor};
    SendAll(room->ActiveConnections(), room_notice::Event{event.code, event.payload, kServerActor});
    // A full cache keeps what it has; the match ends by the cache's own rule.
    if (a.cache && room->cache().size() < config_.limits.max_cached_events_per_room &&
        room->cache_bytes() + Room::CachedBytes(event) <=
            config_.limits.max_cached_event_bytes_per_room)
      room->AddToCache(std::move(event));
  }
}

const Room* RoomServiceLogic::FindRoom(std::string_view name) const {
  // Constness does not pass through the pointer by itself; as_const picks the lookup that returns
  // a const room.
  return std::as_const(*directory_).Find(name);
}

std::vector<RoomInfo> RoomServiceLogic::LobbyList() const {
  std::vector<RoomInfo> list;
  directory_->ForEachByAge([&](const Room& room) {
    if (room.IsListed()) list.push_back(room.LobbyEntry());
    return true;
  });
  // This node's rooms first, then the other nodes' in the cluster's order.
  for (RoomDirectory::ListedRoom& other : directory_->AllListedElsewhere())
    list.push_back(std::move(other.entry));
  return list;
}

// --- connection and lobby -------------------------------------------------

void RoomServiceLogic::On(Connection& c, const room_request::Authenticate& r, int64_t now) {
  // A second login is refused because the user id is what held places and room members are looked
  // up by.
  if (c.authenticated) {
    Refuse(c, Kind::Authenticate, RoomErrorCode::InvalidRequest, "already authenticated");
    return;
  }
  // A missing parameter reads as empty, so both cases end in the same refusal.
  auto param = [&](const char* key) {
    auto it = r.parameters.find(key);
    return it == r.parameters.end() ? std::string() : it->second;
  };
  const std::string username = param("username");
  const std::string token = param("Token");
  std::string reason;
  // The tests run from cheap to costly and the first failure sets the reason; an empty reason
  // afterwards means success.
  if (username.empty() || token.empty()) {
    reason = "custom authentication needs \"username\" and \"Token\"";
  } else if (!IsIdentifier(username, config_.limits.max_name_length)) {
    reason = "username is not a valid user id";
  } else if (!r.user_id.empty() && r.user_id != username) {
    reason = "user id does not match username";
  } else {
    TokenCheck check = tokens_.Verify(token, "room", username, config_.app_id, now);
    // A client another node of the cluster sent here shows a join token.
    if (check == TokenCheck::WrongPurpose && join_tokens_ &&
        tokens_.Verify(token, "join", username, config_.app_id, now) == TokenCheck::Valid) {
      check = TokenCheck::Valid;
      // Remembered so that RedirectJoin, the random search and a draining create do not send this
      // client on again.
      c.redirected = true;
    }
    if (check != TokenCheck::Valid) reason = Describe(check);
  }
  if (!reason.empty()) {
    Log(log_, LogSeverity::Warning,
        fmt::format("room service: authentication refused for \"{}\": {}", username, reason));
    // The id is copied because erasing destroys `c`, and the return keeps the code below from
    // touching it.
    const ConnectionId id = c.id;
    Send(id, room_notice::Disconnected{DisconnectCause::AuthenticationFailed, reason});
    connections_.erase(id);
    return;
  }
  c.authenticated = true;
  c.user_id = username;
  Send(c.id, room_notice::Connected{});
}

void RoomServiceLogic::On(Connection& c, const room_request::JoinLobby& r, int64_t now) {
  if (!c.room.empty()) {
    Refuse(c, Kind::JoinLobby, RoomErrorCode::AlreadyInRoom, "cannot join the lobby from a room");
    return;
  }
  c.in_lobby = true;
  c.lobby_changes = r.changes;
  // Joining again while already in the lobby is allowed: it may switch between changes and whole
  // lists, and it starts the missed state afresh.
  lobby_.insert(c.id);
  Send(c.id, room_notice::JoinedLobby{});
  // A client joining and leaving the lobby in a loop gets the list at the
  // lobby's rate too.
  lobby_behind_.erase(c.id);
  c.lobby_missed.clear();
  c.lobby_missed_all = false;
  if (TakeLobbyUpdate(c, now))
    Send(c.id, room_notice::RoomList{LobbyList()});
  else {
    // Without budget the member is queued and owed the whole list, as there is nothing yet that a
    // change could be applied to.
    FallBehind(c, {});
    c.lobby_missed_all = true;
  }
}

void RoomServiceLogic::On(Connection& c, const room_request::LeaveLobby&, int64_t) {
  if (!c.in_lobby) {
    Refuse(c, Kind::LeaveLobby, RoomErrorCode::InvalidRequest, "not in the lobby");
    return;
  }
  LeaveLobbyState(c);
  Send(c.id, room_notice::LeftLobby{});
}

void RoomServiceLogic::On(Connection& c, const room_request::SetKeepAlive& r, int64_t) {
  if (r.keep_alive_ms < 0 || r.keep_alive_ms > config_.limits.max_keep_alive_ms) {
    Refuse(c, Kind::SetKeepAlive, RoomErrorCode::InvalidRequest,
           fmt::format("keep-alive must be 0 to {} ms", config_.limits.max_keep_alive_ms));
    return;
  }
  c.keep_alive_ms = r.keep_alive_ms;
  // A shorter keep-alive may run out before the current bound. A longer one leaves the bound
  // early, and the next walk in Tick corrects it.
  quiet_due_ms_ = std::min(quiet_due_ms_, QuietDue(c));
}

void RoomServiceLogic::On(Connection& c, const room_request::Ping& r, int64_t) {
  Send(c.id, room_notice::Pong{r.client_time_ms});
}

void RoomServiceLogic::On(Connection& c, const room_request::Disconnect&, int64_t now) {
  // Asked for: the player is gone, not away.
  DropConnection(c.id, now, false);
}

// Safe to call for an id that is already gone. A pending random join stays in seeks_ and is
// cleared when its answer or its timeout finds no connection.
void RoomServiceLogic::DropConnection(ConnectionId connection, int64_t now, bool lost) {
  auto it = connections_.find(connection);
  if (it == connections_.end()) return;
  // Whatever ends a connection keeps the player's place, as an inactive leave.
  if (!it->second.room.empty()) ExitRoom(it->second, true, now, lost);
  // Must precede the erase: the lobby sets hold ids that are looked up with at(), which throws for
  // a missing one.
  LeaveLobbyState(it->second);
  connections_.erase(it);
}

// --- helpers ----------------------------------------------------------------

void RoomServiceLogic::SendAll(const std::vector<ConnectionId>& connections, RoomNotice notice) {
  sink_.DeliverAll(connections, std::move(notice));
}

// The log is thinned out but the answer is not: the client gets a RequestFailed for each refusal.
void RoomServiceLogic::Refuse(const Connection& c, RoomRequestKind kind, RoomErrorCode code,
                              std::string message) {
  // Once per connection, request kind and error: a client retrying a join
  // until its room exists says the same thing every time.
  if (NoteRefusal(c, fmt::format("{} {}", KindName(kind), ToString(code))))
    Log(log_, LogSeverity::Warning,
        fmt::format("room service: refused {} from \"{}\" (connection {}): {} ({}); logged once "
                    "per connection",
                    KindName(kind), c.user_id, c.id, message, ToString(code)));
  Send(c.id, room_notice::RequestFailed{kind, RoomError{code, std::move(message)}});
}

bool RoomServiceLogic::NoteRefusal(const Connection& c, std::string reason) {
  // A stranger's stream of new reasons stops being logged.
  constexpr size_t kMostReasonsLogged = 32;
  // True the first time a reason is seen. The size is tested before the insert, so after 32
  // reasons the set stops growing too. The connection is const here, which works because the set
  // is bookkeeping that may change regardless.
  return c.refusals_logged.size() < kMostReasonsLogged &&
         c.refusals_logged.insert(std::move(reason)).second;
}

Room* RoomServiceLogic::CurrentRoom(const Connection& c) {
  return c.room.empty() ? nullptr : directory_->Find(c.room);
}

void RoomServiceLogic::RemoveRoomIfEmpty(const std::string& name) {
  Room* room = directory_->Find(name);
  if (!room || !room->IsEmpty()) return;
  directory_->Remove(name);
  if (referee_) referee_->OnRemoved(name);
  // Marked after the removal, so FlushLobby finds the room gone and reports it as removed if the
  // lobby had it.
  MarkLobby(name);
}

std::string RoomServiceLogic::ChooseRoomName() {
  for (;;) {
    // Sixteen upper-case hex digits, padded with zeros: 255 would give 00000000000000FF. A name in
    // use in this directory is drawn again.
    std::string name = fmt::format("{:016X}", names_());
    if (!directory_->Find(name)) return name;
  }
}

// A budget that refills with time up to the burst and pays 1 per update. At 2 per second, 0.5 left
// and 400 ms later make 0.5 + 0.8 = 1.3; one update is taken and 0.3 stays.
bool RoomServiceLogic::TakeLobbyUpdate(Connection& c, int64_t now) {
  const RoomLimits& limits = config_.limits;
  if (now > c.lobby_tokens_ms)
    c.lobby_tokens = std::min(limits.lobby_update_burst,
                              c.lobby_tokens + static_cast<double>(now - c.lobby_tokens_ms) *
                                                   limits.lobby_updates_per_second / 1000.0);
  // Time that runs backwards earns nothing, and keeping the later moment stops the same span from
  // being credited twice.
  c.lobby_tokens_ms = std::max(c.lobby_tokens_ms, now);
  if (c.lobby_tokens < 1.0) return false;
  c.lobby_tokens -= 1.0;
  return true;
}

// Describes the named rooms as they are now, not as they were when marked, so several changes to
// one room become one entry.
room_notice::RoomListChanged RoomServiceLogic::LobbyChange(
    const std::set<std::string>& names) const {
  room_notice::RoomListChanged change;
  // New rooms keep the list's order: this node's oldest first, then the
  // other nodes' in the cluster's order.
  std::vector<std::pair<uint64_t, RoomInfo>> local;
  std::vector<RoomDirectory::ListedRoom> elsewhere;
  for (const std::string& name : names) {
    const Room* room = std::as_const(*directory_).Find(name);
    if (room && room->IsListed()) {
      local.emplace_back(room->serial(), room->LobbyEntry());
    } else if (room) {
      // A room held here but not listed counts as removed, without asking the other nodes about
      // the name.
      change.removed.push_back(name);
    } else if (std::optional<RoomDirectory::ListedRoom> other =
                   directory_->FindListedElsewhere(name)) {
      elsewhere.push_back(std::move(*other));
    } else {
      change.removed.push_back(name);
    }
  }
  // The names come out of the set alphabetically, so the list's order has to be restored by
  // serial.
  std::sort(local.begin(), local.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(elsewhere.begin(), elsewhere.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  for (auto& [serial, entry] : local) change.updated.push_back(std::move(entry));
  for (auto& other : elsewhere) change.updated.push_back(std::move(other.entry));
  return change;
}

void RoomServiceLogic::FallBehind(Connection& c, const room_notice::RoomListChanged& missed) {
  lobby_behind_.insert(c.id);
  // A client that takes whole lists needs no names, and one already owed the whole list gains
  // nothing from more of them.
  if (!c.lobby_changes || c.lobby_missed_all) {
    c.lobby_missed_all = true;
    return;
  }
  // Names are enough, since the entries are read afresh at catch-up; a room that changed five
  // times is held once.
  for (const RoomInfo& room : missed.updated) c.lobby_missed.insert(room.name);
  for (const std::string& name : missed.removed) c.lobby_missed.insert(name);
  // Bounds what a slow member can pile up: with a limit of 100, the 101st name drops them all in
  // favour of the whole list.
  if (c.lobby_missed.size() > config_.limits.max_lobby_pending) {
    c.lobby_missed.clear();
    c.lobby_missed_all = true;
  }
}

void RoomServiceLogic::LeaveLobbyState(Connection& c) {
  c.in_lobby = false;
  lobby_.erase(c.id);
  lobby_behind_.erase(c.id);
  c.lobby_missed.clear();
  c.lobby_missed_all = false;
}

// Turns the marked names into notices. Handle, Close and Tick call it at their end, so several
// changes in one request share one update.
void RoomServiceLogic::FlushLobby(int64_t now) {
  if (lobby_changed_.empty()) return;
  // Only what the lobby showed or shows now: a room never listed (a
  // private one) is never named.
  std::set<std::string> names;
  for (const std::string& name : lobby_changed_) {
    const Room* room = std::as_const(*directory_).Find(name);
    const bool listed = room ? room->IsListed() : directory_->FindListedElsewhere(name).has_value();
    if (listed) {
      listed_.insert(name);
      names.insert(name);
    } else if (listed_.erase(name) > 0) {
      // The erase succeeds when the lobby had been shown the room, so its removal is told once and
      // a room it was not shown stays unnamed.
      names.insert(name);
    }
  }
  // Cleared even when the lobby is empty: whoever joins later is given the whole list.
  lobby_changed_.clear();
  if (names.empty() || lobby_.empty()) return;
  room_notice::RoomListChanged change = LobbyChange(names);
  std::vector<ConnectionId> told;
  std::optional<std::vector<RoomInfo>> whole;
  for (ConnectionId id : lobby_) {
    Connection& c = connections_.at(id);
    // A member with missed changes gets nothing directly, even if his budget has recovered; the
    // older changes must not arrive after the newer one.
    const bool behind = lobby_behind_.count(id) > 0;
    if (behind || !TakeLobbyUpdate(c, now)) {
      FallBehind(c, change);
    } else if (c.lobby_changes) {
      told.push_back(id);
    } else {
      // Built when the first member needs it and reused for the others in this flush.
      if (!whole) whole = LobbyList();
      Send(id, room_notice::RoomList{*whole});
    }
  }
  // Members who take changes share one notice, which lets a sink encode it a single time.
  if (!told.empty()) SendAll(told, std::move(change));
}

void RoomServiceLogic::CatchUpLobby(int64_t now) {
  std::optional<std::vector<RoomInfo>> whole;
  for (auto it = lobby_behind_.begin(); it != lobby_behind_.end();) {
    Connection& c = connections_.at(*it);
    if (!TakeLobbyUpdate(c, now)) {
      ++it;
      continue;
    }
    // Either way the content is built now, so the member jumps straight to the present state
    // without the steps between.
    if (c.lobby_missed_all) {
      if (!whole) whole = LobbyList();
      Send(c.id, room_notice::RoomList{*whole});
    } else {
      Send(c.id, LobbyChange(c.lobby_missed));
    }
    c.lobby_missed.clear();
    c.lobby_missed_all = false;
    // erase returns the next element, so the walk goes on without touching the removed one.
    it = lobby_behind_.erase(it);
  }
}

}  // namespace zelmora::services
