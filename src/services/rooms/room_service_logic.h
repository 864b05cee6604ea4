#pragma once
// The room service's rules, independent of any transport and of the clock:
// connections with custom authentication, the lobby and its room list,
// matchmaking, rooms, master client, events with their cache, keep-alive and
// the players' time to live.
//
// A transport opens a connection, passes each decoded request to Handle with
// the current time, calls Tick regularly, and forwards every notice the logic
// gives its sink. The logic never blocks, sleeps or reads a clock, so the same
// inputs always give the same notices.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/backend/token_issuer.h"
#include "services/rooms/room.h"
#include "services/rooms/room_directory.h"
#include "services/rooms/room_limits.h"
#include "services/rooms/room_messages.h"
#include "services/rooms/room_referee.h"
#include "services/service_log.h"

namespace zelmora::services {

struct RoomServiceConfig {
  // The application id that room-service tokens must be issued for.
  std::string app_id;
  RoomLimits limits;
  // Added to a connection's keep-alive before silence ends it, to cover
  // latency and the gaps between a client's frames.
  int64_t keep_alive_grace_ms = 2000;
  // Keep-alive of a connection that has not set its own.
  int64_t default_keep_alive_ms = 10000;
  // Seeds the service-chosen room names.
  uint64_t seed = 1;
};

class RoomServiceLogic {
 public:
  // How long a join token from another node stays good, and how long a
  // random join waits for the other nodes' answer.
  static constexpr int64_t kJoinTokenMs = 30'000;
  static constexpr int64_t kSeekTimeoutMs = 3'000;

  // `tokens` checks the "Token" parameter (purpose "room", audience app_id,
  // subject the "username"); it and `sink` must outlive the logic.
  // Rooms are kept in `directory`, or in memory when it is null.
  RoomServiceLogic(RoomServiceConfig config, const TokenIssuer& tokens, RoomNoticeSink& sink,
                   LogSink log = {}, std::unique_ptr<RoomDirectory> directory = nullptr);

  // A new, not yet authenticated connection; silence is counted from `now_ms`.
  ConnectionId Open(int64_t now_ms);
  // Applies one request. Requests of unknown connections are logged and
  // dropped; refused requests answer with RequestFailed and change nothing.
  void Handle(ConnectionId connection, const RoomRequest& request, int64_t now_ms);
  // The transport lost the connection: its player leaves his room as inactive
  // (place kept for the room's time to live). Nothing is sent to it.
  void Close(ConnectionId connection, DisconnectCause cause, int64_t now_ms);
  // Ends silent connections and removes inactive players whose time to live
  // has run out.
  void Tick(int64_t now_ms);
  // The first time at which Tick would do anything (a silence, a kept place
  // running out, a lobby list to send); the largest int64_t when none.
  int64_t NextTickDueMs() const;

  // Lets `referee` (null: none) watch room creations and every custom event
  // from now on; it must outlive the logic or be unset first.
  void SetReferee(RoomReferee* referee) { referee_ = referee; }
  // A node of a cluster: a client asking for a room another node holds (by
  // name, or at random when no room here fits) is sent there with a join
  // token from `join_tokens` (same key as `tokens`), which that node takes in
  // place of a room token; a client that came so is never sent on again.
  // `join_tokens` must outlive the logic.
  void EnableRedirects(TokenIssuer& join_tokens) { join_tokens_ = &join_tokens; }
  // Drain: no new rooms here from now on; a create goes to another node of
  // the cluster, or is refused (ServiceFull) when there is none. Rooms that
  // exist play on; the transport stops once RoomCount() is 0.
  void Drain();
  bool draining() const { return draining_; }
  // Takes the connected player of account `user_id` out of `room` as one who
  // left, telling him `error` (a failed RaiseEvent) before he hears he left:
  // the server refuses him his seat (a stake he cannot pay). Nothing when he
  // is not connected there.
  void TakeOutOfRoom(const std::string& room, const std::string& user_id, const RoomError& error,
                     int64_t now_ms);

  // Read-only views, for tools and tests.
  const Room* FindRoom(std::string_view name) const;
  std::vector<RoomInfo> LobbyList() const;
  size_t RoomCount() const { return directory_->Count(); }
  // Rooms removed because none of their players was connected.
  uint64_t IdleRoomsReclaimed() const { return idle_rooms_reclaimed_; }
  bool IsOpen(ConnectionId connection) const { return connections_.count(connection) > 0; }
  const RoomServiceConfig& config() const { return config_; }

 private:
  struct Connection {
    ConnectionId id = 0;
    bool authenticated = false;
    std::string user_id;
    bool in_lobby = false;
    std::string room;  // empty outside a room
    int64_t last_heard_ms = 0;
    int64_t keep_alive_ms = 0;
    // Events the referee refused in the current room, and the reasons
    // already logged for this connection: a referee's reason, or a refused
    // request's kind and error code. Logging is not the connection's state,
    // so a refusal may note it on a const connection.
    int refused_events = 0;
    mutable std::set<std::string> refusals_logged;
    // The lobby: whether it takes changes, its budget of updates, and
    // what it missed while past that budget.
    bool lobby_changes = false;
    double lobby_tokens = 0;
    int64_t lobby_tokens_ms = 0;
    std::set<std::string> lobby_missed;
    bool lobby_missed_all = false;
    // Came with a join token from another node of the cluster.
    bool redirected = false;
    // A random join waiting for the other nodes' answer (its number), 0 when none.
    uint64_t seeking = 0;
  };

  void On(Connection& c, const room_request::Authenticate& r, int64_t now);
  void On(Connection& c, const room_request::JoinLobby& r, int64_t now);
  void On(Connection& c, const room_request::LeaveLobby& r, int64_t now);
  void On(Connection& c, const room_request::JoinRandom& r, int64_t now);
  void On(Connection& c, const room_request::Create& r, int64_t now);
  void On(Connection& c, const room_request::Join& r, int64_t now);
  void On(Connection& c, const room_request::Leave& r, int64_t now);
  void On(Connection& c, const room_request::SetProperties& r, int64_t now);
  void On(Connection& c, const room_request::SetFlags& r, int64_t now);
  void On(Connection& c, const room_request::SetMaster& r, int64_t now);
  void On(Connection& c, const room_request::RaiseEvent& r, int64_t now);
  void On(Connection& c, const room_request::SetKeepAlive& r, int64_t now);
  void On(Connection& c, const room_request::Ping& r, int64_t now);
  void On(Connection& c, const room_request::Disconnect& r, int64_t now);

  // Cluster redirects (room_redirects.cc). True when the request went to
  // another node: the client is told where, with a join token.
  bool RedirectJoin(Connection& c, const std::string& name, int64_t now);
  // While draining: false when the create may go on here.
  bool RefuseCreateWhileDraining(Connection& c, int64_t now);
  bool SeekRandomElsewhere(Connection& c, const room_request::JoinRandom& r, int64_t now);
  void FoundElsewhere(ConnectionId id, uint64_t seek,
                      const std::optional<RoomDirectory::Elsewhere>& found);
  void Redirect(Connection& c, const std::string& room, const std::string& address, int64_t now);
  // Random joins whose answer is overdue end as finding nothing.
  void ExpireSeeks(int64_t now);

  void Send(ConnectionId connection, RoomNotice notice) {
    sink_.Deliver(connection, std::move(notice));
  }
  void SendAll(const std::vector<ConnectionId>& connections, RoomNotice notice);
  // Logs the refusal and answers it.
  void Refuse(const Connection& c, RoomRequestKind kind, RoomErrorCode code, std::string message);
  // True the first time `c` is refused for `reason` (up to a few reasons
  // per connection): whether to log the refusal.
  static bool NoteRefusal(const Connection& c, std::string reason);
  // Answers an event the referee refused, logging each reason once per
  // connection; a connection that keeps sending them leaves the room.
  void RefuseMatchEvent(Connection& c, const RoomError& error, int64_t now);
  // The common checks before a join or creation; false when refused.
  bool MayEnterRoom(const Connection& c, RoomRequestKind kind, std::string_view nickname,
                    bool new_place);
  // Puts the connection into `room`, reactivating `kept` when it is the user's
  // inactive place, and tells everyone.
  void EnterRoom(Connection& c, Room& room, std::string nickname, RoomMember* kept, bool created);
  // Takes the connection out of its room and tells the others;
  // `connection_lost` when the connection ended rather than asked to leave.
  void ExitRoom(Connection& c, bool keep_place, int64_t now, bool connection_lost = false);
  void RemoveRoomIfEmpty(const std::string& name);
  // Removes every player of a room none of whose players is connected once
  // the last has been gone idle_room_ttl_ms; else notes when that is due.
  void ReclaimIfIdle(Room& room, int64_t now_ms);
  // Sends the referee's own events to their rooms, as the server's.
  void Announce(const std::vector<RefereeAnnouncement>& announcements);
  // Refuses the cached event that would overflow the room's cache and ends
  // the match: the room is closed and hidden.
  void EndMatchOnFullCache(const Connection& c, Room& room);
  // `lost`: the connection ended without the client asking (his place is
  // marked as one he may come back to).
  void DropConnection(ConnectionId connection, int64_t now, bool lost = true);
  std::string ChooseRoomName();
  // The room's players, flags or lobby-visible properties changed: its
  // lobby entry and its directory record may have.
  void MarkLobby(const std::string& room) {
    lobby_changed_.insert(room);
    if (const Room* changed = std::as_const(*directory_).Find(room))
      directory_->RoomChanged(*changed);
  }
  // Tells the lobby's members what changed since the last flush, each
  // within its budget of updates; members past it fall behind.
  void FlushLobby(int64_t now);
  // Members behind get what they missed once their budget allows.
  void CatchUpLobby(int64_t now);
  // The change for `names` as the lobby shows them now.
  room_notice::RoomListChanged LobbyChange(const std::set<std::string>& names) const;
  bool TakeLobbyUpdate(Connection& c, int64_t now);
  void FallBehind(Connection& c, const room_notice::RoomListChanged& missed);
  void LeaveLobbyState(Connection& c);
  // When silence has lasted too long: after this time.
  int64_t QuietDue(const Connection& c) const {
    return c.last_heard_ms + c.keep_alive_ms + config_.keep_alive_grace_ms;
  }
  Room* CurrentRoom(const Connection& c);

  RoomServiceConfig config_;
  const TokenIssuer& tokens_;
  RoomNoticeSink& sink_;
  LogSink log_;
  std::map<ConnectionId, Connection> connections_;
  std::unique_ptr<RoomDirectory> directory_;
  // Connections in the lobby, in id order: a room change tells only them,
  // without walking every connection.
  std::set<ConnectionId> lobby_;
  // Tick walks every connection or room only when something can be due:
  // silence can end a connection only after quiet_due_ms_, and a kept place
  // can run out only from expiry_due_ms_ on. The first tick walks both (a
  // directory may start with kept places).
  int64_t quiet_due_ms_ = std::numeric_limits<int64_t>::min();
  int64_t expiry_due_ms_ = std::numeric_limits<int64_t>::min();
  ConnectionId next_connection_ = 1;
  RoomReferee* referee_ = nullptr;
  // Rooms whose lobby entry may have changed since the last flush.
  std::set<std::string> lobby_changed_;
  // Rooms the lobby lists, as its members were last told.
  std::set<std::string> listed_;
  // Lobby members that missed updates.
  std::set<ConnectionId> lobby_behind_;
  uint64_t idle_rooms_reclaimed_ = 0;
  std::mt19937_64 names_;
  TokenIssuer* join_tokens_ = nullptr;
  bool draining_ = false;
  // Random joins asking the other nodes: connection → (number, since when).
  std::map<ConnectionId, std::pair<uint64_t, int64_t>> seeks_;
  uint64_t next_seek_ = 1;
  // The latest time the transport gave: answers from other nodes carry none.
  int64_t last_now_ms_ = 0;
};

}  // namespace zelmora::services
