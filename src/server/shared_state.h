#pragma once
// What every connection of one server shares: the configuration, the token
// issuer, the storage, the backend and room-service logic, the metrics and
// the registry of open sessions (so a stopping server can close them all).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "referee/dice_stats.h"
#include "referee/match_referee.h"
#include "referee/match_settlement.h"
#include "server/backend_api.h"
#include "server/budgets.h"
#include "server/metrics.h"
#include "server/picture_cache.h"
#include "server/redis_room_directory.h"
#include "server/room_hub.h"
#include "server/serial_worker.h"
#include "server/server_config.h"
#include "server/static_site.h"
#include "services/backend/backend_logic.h"
#include "services/backend/backend_store.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/backend/token_issuer.h"

namespace zelmora::server {

// A session the server can ask to finish: it completes what it is writing,
// then closes. Called from any thread.
class Stoppable {
 public:
  virtual ~Stoppable() = default;
  virtual void Stop() = 0;
};

class SharedState {
 public:
  // Opens the storage named by the configuration. Throws std::runtime_error
  // when it cannot (the message says why); `signing_key` is the loaded key.
  SharedState(ServerConfig config, const std::string& signing_key, services::LogSink log,
              Clock clock = WallClockMs);
  ~SharedState();

  const ServerConfig& config() const { return config_; }
  const services::LogSink& log() const { return log_; }
  Metrics& metrics() { return metrics_; }
  BudgetBook& budgets() { return budgets_; }
  PictureCache& pictures() { return pictures_; }
  // The /metrics page: the counters and the budgets' refusals.
  std::string RenderMetrics() const;
  RoomHub& rooms() { return rooms_; }
  const referee::DiceStats& dice_stats() const { return dice_stats_; }
  // Waits until every match moment reported so far is settled in the store.
  void FlushSettlements();
  // From any thread (the server calls it on its backend threads).
  BackendApi& api() { return api_; }
  // The web client's files, or null when none are served.
  const StaticSite* site() const { return site_.get(); }
  int64_t NowMs() const { return clock_(); }
  // True while the backend has more requests waiting or running than
  // backend_queue_degraded.
  bool Degraded() const {
    return metrics_.backend_queue.load() >
           static_cast<int64_t>(config_.limits.backend_queue_degraded);
  }

  // What refused a connection slot.
  enum class SlotRefusal { None, ServerFull, AddressFull };
  // Takes a connection slot for a client at `address`: refused when the
  // server holds max_connections or the address max_connections_per_address.
  SlotRefusal TryAcquireConnection(const std::string& address);
  void ReleaseConnection(const std::string& address);

  uint64_t Register(std::weak_ptr<Stoppable> session);
  void Unregister(uint64_t id);
  // Asks every registered session to finish; later sessions are refused.
  void StopAll();
  bool stopping() const { return stopping_.load(); }

 private:
  ServerConfig config_;
  services::LogSink log_;
  Clock clock_;
  Metrics metrics_;
  BudgetBook budgets_;
  PictureCache pictures_;
  services::TokenIssuer tokens_;
  std::unique_ptr<services::BackendStore> store_;
  services::LocalSocialIdentityProvider social_;
  services::BackendLogic backend_;
  BackendApi api_;
  // Matches are settled off the room logic's thread, in order, on the
  // worker; the worker goes first, finishing its jobs while the settlement
  // and the store are still there.
  std::unique_ptr<referee::MatchSettlement> settlement_;
  std::unique_ptr<SerialWorker> settlement_worker_;
  // Before the hub: its logic calls the referee until it is gone.
  referee::DiceStats dice_stats_;
  std::unique_ptr<referee::MatchJournal> journal_;
  referee::MatchReferee referee_;
  // A cluster node's: join tokens for the clients it sends to other nodes,
  // and its directory (owned by the hub's logic).
  services::TokenIssuer join_tokens_;
  RedisRoomDirectory* cluster_directory_ = nullptr;
  RoomHub rooms_;
  std::unique_ptr<const StaticSite> site_;

  std::atomic<size_t> connections_{0};
  std::mutex addresses_mutex_;
  // Open connections per client address (only addresses holding one).
  std::unordered_map<std::string, size_t> connections_by_address_;
  std::atomic<bool> stopping_{false};
  std::mutex sessions_mutex_;
  std::unordered_map<uint64_t, std::weak_ptr<Stoppable>> sessions_;
  uint64_t next_session_ = 1;
};

}  // namespace zelmora::server
