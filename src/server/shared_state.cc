/*
 * Builds the objects that a server's connections share, wires them together and counts what is
 * open. Construction runs from the configuration through storage and backend logic to the rooms;
 * the constructor body then links settlement, referee and hub through pointers and callbacks.
 * Connection slots are one atomic total plus a count per address under a mutex, and open sessions
 * sit in a registry that StopAll walks.
 */
#include "server/shared_state.h"

#include <fmt/format.h>

#include <random>
#include <vector>

#include "core/config/reward_table.h"
#include "server/postgres_backend_store.h"
#include "server/sqlite_backend_store.h"
#include "services/backend/memory_backend_store.h"

namespace zelmora::server {
namespace {

std::unique_ptr<services::BackendStore> OpenStore(const ServerConfig& config,
                                                  const services::LogSink& log) {
  if (config.store == StoreKind::Postgres)
    return std::make_unique<PostgresBackendStore>(
        PostgresStoreOptions{config.pg_conninfo, config.pg_pool_size}, log);
  // db_path matters only when the store is not Postgres: empty keeps the data in memory, anything
  // else is the SQLite file's path.
  if (config.db_path.empty()) return std::make_unique<services::MemoryBackendStore>();
  return std::make_unique<SqliteBackendStore>(config.db_path, log);
}

// Seeds for player ids and room names: unpredictable, and different at every
// start so a restarted server does not walk the same sequence again.
ServerConfig Seeded(ServerConfig config) {
  std::random_device random;
  // random_device gives 32 bits a call, so two are joined into a 64-bit seed. A configured seed
  // fixes the rooms' sequence but not the backend's.
  config.backend.seed = (uint64_t{random()} << 32) | random();
  config.rooms.seed = config.seed ? *config.seed : (uint64_t{random()} << 32) | random();
  return config;
}

// The name of this node in the cluster's records: its configured id, else
// where it listens.
std::string NodeIdOf(const ServerConfig& config) {
  return config.node_id.empty() ? fmt::format("{}:{}", config.listen_host, config.listen_port)
                                : config.node_id;
}

// A cluster node's rooms are listed in Redis; a single server's stay in
// the room logic's memory directory (nullptr).
std::unique_ptr<services::RoomDirectory> OpenDirectory(const ServerConfig& config,
                                                       const services::LogSink& log,
                                                       RedisRoomDirectory** opened) {
  if (!config.cluster) return nullptr;
  RedisDirectorySettings settings;
  settings.redis = *RedisAddress::Parse(config.redis);
  settings.key_prefix = config.redis_prefix;
  const std::string listen = fmt::format("{}:{}", config.listen_host, config.listen_port);
  settings.node_id = NodeIdOf(config);
  settings.node_address = config.node_address.empty() ? listen : config.node_address;
  services::Log(log, services::LogSeverity::Info,
                fmt::format("cluster: node \"{}\" (clients reach it at {}), Redis at {}",
                            settings.node_id, settings.node_address, config.redis));
  // The caller gets the directory as its base type, so the typed pointer goes out through
  // `opened`; it does not own. cluster_directory_ is declared before rooms_, so its nullptr
  // initialiser has already run when this writes to it.
  auto directory = std::make_unique<RedisRoomDirectory>(std::move(settings), log);
  *opened = directory.get();
  return directory;
}

// The game's reward table, and the key of the proofs the local ad network
// and test store sign (derived from the signing key like the social one's).
ServerConfig WithRewards(ServerConfig config, const std::string& signing_key) {
  config.backend.rewards = GameRewardRules();
  config.backend.reward_proof_key = DeriveKey(signing_key, "local-rewards");
  config.backend.issue_reward_proofs = config.local_rewards;
  return config;
}

}  // namespace

// Members are built in the order the header declares them, whatever the order of this list, and
// several keep references to earlier ones: config_ comes first, and store_ before social_ and
// backend_. Moving a declaration can hand out something not yet built.
SharedState::SharedState(ServerConfig config, const std::string& signing_key, services::LogSink log,
                         Clock clock)
    : config_(WithRewards(Seeded(std::move(config)), signing_key)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      budgets_(config_.budgets),
      tokens_(signing_key),
      store_(OpenStore(config_, log_)),
      social_(DeriveKey(signing_key, "local-social"), *store_),
      backend_(config_.backend, *store_, tokens_, social_, log_),
      api_(backend_, social_, tokens_, config_.rate_limits.http_per_account, metrics_, budgets_,
           log_, clock_),
      referee_(config_.rooms.seed ^ 0xd1ce, dice_stats_),
      join_tokens_(signing_key),
      rooms_(config_.rooms, tokens_, config_.rate_limits.room_per_account, metrics_, budgets_, log_,
             clock_, OpenDirectory(config_, log_, &cluster_directory_)),
      site_(config_.web_root.empty() ? nullptr : std::make_unique<StaticSite>(config_.web_root)) {
  // Stakes still open from a run of this server (or node) that ended
  // without settling them: its matches are gone, so they are refunded.
  settlement_worker_ = std::make_unique<SerialWorker>();
  // Settlement jobs are posted to the worker instead of running where they are reported.
  // RefundNode below gets the same node name, so both must be derived alike.
  settlement_ = std::make_unique<referee::MatchSettlement>(
      *store_, log_, clock_, [this](std::function<void()> job) { settlement_worker_->Post(job); },
      config_.cluster ? NodeIdOf(config_) : std::string());
  settlement_->SetUnpaidSeat(
      [this](const std::string& room, const std::string& account, const std::string& why) {
        rooms_.TakeOutOfRoom(room, account, {services::RoomErrorCode::StakeNotPaid, why});
      });
  settlement_->RefundNode(config_.cluster ? NodeIdOf(config_) : std::string());
  referee_.SetOutcomes(settlement_.get());
  if (!config_.match_journal.empty()) {
    journal_ = std::make_unique<referee::MatchJournal>(config_.match_journal, log_);
    referee_.SetJournal(journal_.get());
  }
  rooms_.SetReferee(&referee_);
  if (cluster_directory_) {
    cluster_directory_->SetDelivery([this](std::function<void()> task) { rooms_.RunPosted(task); });
    cluster_directory_->SetNodeSwept(
        [this](const std::string& node) { settlement_->RefundNode(node); });
    rooms_.EnableRedirects(join_tokens_);
  }
}

std::string SharedState::RenderMetrics() const {
  std::string out = metrics_.Render();
  budgets_.Render(out);
  out += fmt::format(
      "# HELP zelmora_picture_cache_bytes Pictures kept encoded for the next request.\n"
      "# TYPE zelmora_picture_cache_bytes gauge\nzelmora_picture_cache_bytes {}\n",
      pictures_.bytes());
  const services::BackendStore::Commits commits = store_->CommitCounts();
  out += fmt::format(
      "# HELP zelmora_store_commits_total Storage commits (each syncs once).\n"
      "# TYPE zelmora_store_commits_total counter\nzelmora_store_commits_total {}\n"
      "# HELP zelmora_store_committed_writes_total Writes those commits held.\n"
      "# TYPE zelmora_store_committed_writes_total counter\n"
      "zelmora_store_committed_writes_total {}\n",
      commits.commits, commits.writes);
  return out;
}

SharedState::~SharedState() {
  // No seat is taken out of a room once the rooms are going.
  settlement_worker_->Flush();
  // Members are destroyed in reverse order of declaration, so rooms_ goes before the worker and
  // the settlement; a callback left in place could still reach it.
  settlement_->SetUnpaidSeat({});
  referee_.SetOutcomes(nullptr);
}

void SharedState::FlushSettlements() {
  settlement_worker_->Flush();
}

// Counts the slot in both places or in neither: the address first, then the total, and a full
// server takes the address count back. With 2 allowed per address, the first two calls raise its
// count to 1 and 2 and the third is refused.
SharedState::SlotRefusal SharedState::TryAcquireConnection(const std::string& address) {
  {
    std::lock_guard lock(addresses_mutex_);
    size_t& held = connections_by_address_[address];
    if (held >= config_.limits.max_connections_per_address) {
      // With a limit of 0 the entry was only just added by []; erasing it keeps the map to
      // addresses holding a connection.
      if (held == 0) connections_by_address_.erase(address);
      return SlotRefusal::AddressFull;
    }
    ++held;
  }
  size_t current = connections_.load();
  // A failed exchange loads the newest total into `current`, so the limit is tested again before
  // each try and two callers cannot both take the last slot.
  do {
    if (current >= config_.limits.max_connections) {
      std::lock_guard lock(addresses_mutex_);
      if (--connections_by_address_[address] == 0) connections_by_address_.erase(address);
      return SlotRefusal::ServerFull;
    }
  } while (!connections_.compare_exchange_weak(current, current + 1));
  return SlotRefusal::None;
}

// Call it once for each acquire that returned None: the total is unsigned and is lowered without a
// check.
void SharedState::ReleaseConnection(const std::string& address) {
  connections_.fetch_sub(1);
  std::lock_guard lock(addresses_mutex_);
  auto it = connections_by_address_.find(address);
  if (it != connections_by_address_.end() && --it->second == 0) connections_by_address_.erase(it);
}

uint64_t SharedState::Register(std::weak_ptr<Stoppable> session) {
  std::lock_guard lock(sessions_mutex_);
  const uint64_t id = next_session_++;
  sessions_[id] = std::move(session);
  return id;
}

void SharedState::Unregister(uint64_t id) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.erase(id);
}

void SharedState::StopAll() {
  // Set before the registry is read, so a session that registers too late for the list below can
  // already see stopping() as true.
  stopping_.store(true);
  std::vector<std::shared_ptr<Stoppable>> live;
  {
    std::lock_guard lock(sessions_mutex_);
    for (auto& [id, weak] : sessions_)
      if (auto session = weak.lock()) live.push_back(std::move(session));
  }
  // Stop runs without the mutex: a session that unregisters itself in it would otherwise wait for
  // a lock this thread holds.
  for (auto& session : live) session->Stop();
}

}  // namespace zelmora::server
