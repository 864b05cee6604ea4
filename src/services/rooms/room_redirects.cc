// RoomServiceLogic on a node of a cluster: sending a client to the node
// that holds the room he asked for.

#include <fmt/format.h>

#include "services/rooms/room_service_logic.h"

namespace zelmora::services {

bool RoomServiceLogic::RedirectJoin(Connection& c, const std::string& name, int64_t now) {
  // A client that came with a join token is not sent on again, or two nodes could pass him back
  // and forth. False means nothing was sent and the caller still owes the answer.
  if (!join_tokens_ || c.redirected) return false;
  const std::optional<std::string> address = directory_->AddressHolding(name);
  if (!address) return false;
  Redirect(c, name, *address, now);
  return true;
}

// A second call does nothing, so the directory is told once. Rooms already here are left alone;
// the flag acts through RefuseCreateWhileDraining.
void RoomServiceLogic::Drain() {
  if (draining_) return;
  draining_ = true;
  directory_->NodeDraining();
  Log(log_, LogSeverity::Info,
      fmt::format("room service: draining: no new rooms; {} room(s) play on", directory_->Count()));
}

// True means the create was answered here, by a redirect or a refusal, and the caller must stop.
bool RoomServiceLogic::RefuseCreateWhileDraining(Connection& c, int64_t now) {
  if (!draining_) return false;
  if (join_tokens_ && !c.redirected) {
    if (const std::optional<std::string> address = directory_->AddressOfAnotherNode()) {
      Redirect(c, "(a new one)", *address, now);
      return true;
    }
  }
  Refuse(c, RoomRequestKind::Create, RoomErrorCode::ServiceFull,
         "this server is draining and takes no new rooms");
  return true;
}

bool RoomServiceLogic::SeekRandomElsewhere(Connection& c, const room_request::JoinRandom& r,
                                           int64_t now) {
  if (!join_tokens_ || c.redirected || !directory_->SeesOtherNodes()) return false;
  // The number ties an answer to one attempt: if seek 5 timed out and the connection began seek 6,
  // a late answer to 5 no longer matches and is dropped.
  const uint64_t seek = next_seek_++;
  c.seeking = seek;
  // Recorded before the search begins, so that even an answer given during the call finds its
  // entry.
  seeks_[c.id] = {seek, now};
  directory_->FindRandomElsewhere(
      c.user_id, r.expected, r.expected_max_players,
      [this, id = c.id, seek](const std::optional<RoomDirectory::Elsewhere>& found) {
        FoundElsewhere(id, seek, found);
      });
  return true;
}

void RoomServiceLogic::FoundElsewhere(ConnectionId id, uint64_t seek,
                                      const std::optional<RoomDirectory::Elsewhere>& found) {
  // Given up on (or the connection gone): a seat it reserved runs out by
  // itself.
  auto pending = seeks_.find(id);
  if (pending == seeks_.end() || pending->second.first != seek) return;
  seeks_.erase(pending);
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  c.seeking = 0;
  if (found) {
    Redirect(c, found->room, found->address, last_now_ms_);
  } else {
    Refuse(c, RoomRequestKind::JoinRandom, RoomErrorCode::NoMatchFound, "no open room matches");
  }
  // The answer may arrive outside Handle and Tick, so lobby changes are flushed here.
  FlushLobby(last_now_ms_);
}

void RoomServiceLogic::Redirect(Connection& c, const std::string& room, const std::string& address,
                                int64_t now) {
  Log(log_, LogSeverity::Info,
      fmt::format("room service: \"{}\" (connection {}) sent to the node at {}, which holds room "
                  "\"{}\"",
                  c.user_id, c.id, address, room));
  const std::string token =
      join_tokens_->Issue({"join", c.user_id, config_.app_id, now + kJoinTokenMs});
  // The client hears that he left the lobby before he is told to connect elsewhere, and no list
  // update follows the redirect.
  if (c.in_lobby) {
    LeaveLobbyState(c);
    Send(c.id, room_notice::LeftLobby{});
  }
  Send(c.id, room_notice::Redirected{address, token});
}

void RoomServiceLogic::ExpireSeeks(int64_t now) {
  std::vector<ConnectionId> overdue;
  for (const auto& [id, started] : seeks_)
    if (now > started.second + kSeekTimeoutMs) overdue.push_back(id);
  // FoundElsewhere erases from seeks_, so the overdue ids are gathered first and the map is not
  // changed while it is walked.
  for (ConnectionId id : overdue) {
    Log(log_, LogSeverity::Warning,
        fmt::format("room service: the other nodes did not answer connection {}'s random join "
                    "within {} ms",
                    id, kSeekTimeoutMs));
    FoundElsewhere(id, seeks_.at(id).first, std::nullopt);
  }
}

}  // namespace zelmora::services
