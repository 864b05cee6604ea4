#pragma once
// The room directory of a node in a cluster. Its rooms stay in memory on this
// node, where their matches run; Redis holds the directory records every node
// shares: each room's node, flags, seats and lobby-visible properties, the
// lobby's list, the places each user holds, which node holds which player
// (presence, with a time to live) and which nodes are alive (a heartbeat).
// Other nodes' records reach this one over pub/sub and are kept in a cache.
//
// The room logic's thread never waits for Redis: a change is copied into a
// pending record and written by a writer thread, the latest one per room or
// user, so a slow or stalled Redis delays the records, never a match, and
// the pending set stays within the node's own rooms and users. A node whose
// heartbeat stops is swept by the others: its rooms leave the directory.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/redis_client.h"
#include "services/rooms/room_directory.h"
#include "services/service_log.h"

namespace zelmora::server {

struct RedisDirectorySettings {
  RedisAddress redis;
  // Unique in the cluster; names this node's records.
  std::string node_id;
  // Where clients reach this node (host:port), for the others to send them.
  std::string node_address;
  // Every key and channel starts with it, so clusters can share a server.
  std::string key_prefix = "zelmora:";
  int command_timeout_ms = 2000;
  int heartbeat_ms = 1000;
  // A node silent this long is dead and swept.
  int node_ttl_ms = 3000;
  int presence_ttl_ms = 15000;
  // How long a seat reserved by matchmaking waits for its player.
  int reservation_ttl_ms = 10000;
};

// A room as its directory record says: on another node, or this one.
struct DirectoryRecord {
  std::string name;
  std::string node;
  // The cluster's list order: rooms first written earlier come first.
  int64_t order = 0;
  // When and in which order the node made it.
  int64_t created_ms = 0;
  uint64_t serial = 0;
  services::RoomKind kind = services::RoomKind::Plain;
  bool is_open = true;
  bool is_visible = true;
  int max_players = 0;
  // Everyone holding a place, active or kept, in join order.
  std::vector<std::string> users;
  // Only the lobby-visible ones.
  services::RoomProperties lobby_properties;

  bool IsListed() const { return is_open && is_visible && kind != services::RoomKind::Private; }
  platform::RoomInfo LobbyEntry() const;
  bool operator==(const DirectoryRecord&) const = default;
};

// A seat that cluster matchmaking set aside for one user.
struct SeatReservation {
  std::string room;
  std::string node;
};

class RedisRoomDirectory final : public services::RoomDirectory {
 public:
  // Starts the writer and the listener; Redis may be down at first: both
  // keep trying and write everything once it answers.
  explicit RedisRoomDirectory(RedisDirectorySettings settings, services::LogSink log = {});
  // Takes this node's records out of the directory (within a second) and
  // stops the threads.
  ~RedisRoomDirectory() override;

  services::Room* Find(std::string_view name) override;
  services::Room& Add(const std::string& name, const services::RoomOptions& options) override;
  void Remove(std::string_view name) override;
  size_t Count() const override { return local_.Count(); }
  void ForEachByAge(const std::function<bool(services::Room&)>& visit) override;
  // This node's places and those other nodes' records show.
  int PlacesHeld(std::string_view user_id) const override;
  void HoldPlace(const std::string& user_id) override;
  void ReleasePlace(std::string_view user_id) override;
  void RoomChanged(const services::Room& room) override;
  std::optional<std::string> AddressHolding(std::string_view name) const override;
  // A live node other than this one that is not draining, in turn.
  std::optional<std::string> AddressOfAnotherNode() const override;
  void NodeDraining() override;
  // Once SetDelivery gave a way back onto the room logic's thread.
  bool SeesOtherNodes() const override;
  void FindRandomElsewhere(const std::string& user_id, const services::RoomProperties& expected,
                           int expected_max,
                           std::function<void(std::optional<Elsewhere>)> done) override;
  std::vector<ListedRoom> AllListedElsewhere() const override;
  std::optional<ListedRoom> FindListedElsewhere(std::string_view name) const override;
  void WatchElsewhere(std::function<void(const std::vector<std::string>&)> changed) override;
  // How FindRandomElsewhere's answers and the other nodes' lobby changes
  // reach the room logic: `run` runs a task on its thread (under its lock).
  void SetDelivery(std::function<void(std::function<void()>)> run);
  // Who hears that this node swept a dead node (its id), on the heartbeat's
  // thread: its matches are lost. Only the node whose sweep removed it hears.
  void SetNodeSwept(std::function<void(const std::string& node)> swept);

  // Other nodes' rooms that the lobby lists, oldest first.
  std::vector<DirectoryRecord> ListedElsewhere() const;
  // The record of a room held by another node.
  std::optional<DirectoryRecord> FindElsewhere(std::string_view name) const;
  // The nodes alive at the last heartbeat (this one included): id → address.
  std::map<std::string, std::string> LiveNodes() const;

  // Reserves, in one atomic step in Redis, a seat in the oldest listed room
  // of any other node that is open, has a seat nobody holds or reserved, matches
  // `expected` on its lobby-visible properties (and `expected_max` unless 0)
  // and where `user_id` holds no place. A user holds one reservation at a
  // time. `done` runs on the writer thread, with nullopt when no room fits
  // or Redis did not answer.
  using ReserveDone = std::function<void(std::optional<SeatReservation>)>;
  void ReserveRandomSeat(const std::string& user_id, const services::RoomProperties& expected,
                         int expected_max, ReserveDone done);
  // The node holding `user_id` (presence), on the writer thread; nullopt
  // when none does or Redis did not answer.
  void FindPresence(const std::string& user_id,
                    std::function<void(std::optional<std::string>)> done);

  // Waits until every change made so far is written; false after `timeout_ms`.
  bool Flush(int timeout_ms);
  // True while the writer's connection to Redis works.
  bool connected() const;
  const RedisDirectorySettings& settings() const { return settings_; }

 private:
  // What the writer owes Redis: the latest state per room and per user.
  struct Pending {
    std::map<std::string, std::optional<DirectoryRecord>, std::less<>> rooms;
    std::map<std::string, int, std::less<>> places;
    std::vector<std::function<void(RedisClient&)>> calls;
  };

  DirectoryRecord RecordOf(const services::Room& room) const;
  void Queue(std::function<void(Pending&)> change);
  void WriterLoop();
  void ListenerLoop();
  bool Connect(std::unique_ptr<RedisClient>& client, const char* role);
  bool LoadScripts(RedisClient& client);
  bool WritePending(RedisClient& client, Pending& batch);
  bool Heartbeat(RedisClient& client);
  bool LoadOthers(RedisClient& reader);
  void ReadRecord(RedisClient& reader, const std::string& name);
  void Forget(const std::string& name);
  void ForgetNode(const std::string& node);
  // Tells the watcher which listed rooms of other nodes changed since the
  // last call (the listener's thread).
  void TellElsewhereChanged();
  std::string K(const std::string& suffix) const { return settings_.key_prefix + suffix; }

  const RedisDirectorySettings settings_;
  services::LogSink log_;
  services::MemoryRoomDirectory local_;
  // Creation times of this node's rooms (the cluster's list order).
  std::map<std::string, int64_t, std::less<>> created_ms_;

  // Shared with the writer.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable flushed_;
  Pending pending_;
  uint64_t queued_ = 0;
  uint64_t written_ = 0;
  bool stopping_ = false;
  bool connected_ = false;
  std::map<std::string, std::string> live_nodes_;
  // Live nodes that drain (this one included once it does).
  std::set<std::string> draining_nodes_;
  bool draining_ = false;
  mutable size_t next_node_ = 0;
  std::function<void(std::function<void()>)> delivery_;
  std::function<void(const std::string&)> node_swept_;

  // Writer-owned: what Redis was last told, rewritten after a reconnect.
  std::map<std::string, DirectoryRecord, std::less<>> written_rooms_;
  std::map<std::string, int, std::less<>> written_places_;
  // The last player whose presence a heartbeat refreshed.
  std::string presence_cursor_;
  std::map<std::string, std::string> script_sha_;

  // Other nodes' records, filled by the listener.
  mutable std::mutex cache_mutex_;
  std::map<std::string, DirectoryRecord, std::less<>> others_;
  std::map<std::string, int, std::less<>> others_places_;
  std::shared_ptr<RedisClient> listening_;
  // Names of other nodes' rooms that were or are listed, changed since the
  // watcher was last told; and the watcher.
  std::set<std::string> elsewhere_changed_;
  std::function<void(const std::vector<std::string>&)> watcher_;

  std::thread writer_;
  std::thread listener_;
};

}  // namespace zelmora::server
