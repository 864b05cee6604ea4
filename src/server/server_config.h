#pragma once
// Everything an operator can set for zelmora-server: address, storage,
// service identities, secrets, limits, rate limits and timeouts. Read from a
// JSON file (--config), then overridden by the command line.
//
// Secrets never live in the source: the token signing key comes from the file
// ("signing_key") or from a key file that the server generates on first start
// with owner-only permissions. Neither is ever written to the log.

#include <cstdint>
#include <optional>
#include <string>

#include "services/backend/backend_logic.h"
#include "services/rooms/room_service_logic.h"

namespace zelmora::server {

// A token bucket: `per_second` on average, bursts up to `burst`.
struct RateLimit {
  double per_second = 0;
  double burst = 0;
};

struct ServerLimits {
  size_t max_connections = 50000;
  // Open connections from one client address: one machine has a few, a
  // network behind one address (NAT) some dozens; an address holding all
  // the server's descriptors is an attack.
  size_t max_connections_per_address = 256;
  // One WebSocket message, one HTTP body, the HTTP header block.
  size_t max_message_bytes = 64 * 1024;
  size_t max_body_bytes = 64 * 1024;
  size_t max_header_bytes = 8 * 1024;
  // Encoded frames waiting for a slow WebSocket reader; beyond it the
  // connection is closed rather than growing the server's memory.
  size_t max_queued_bytes = 4 * 1024 * 1024;
  int64_t http_idle_timeout_ms = 60000;
  int64_t handshake_timeout_ms = 10000;
  // Time a new WebSocket connection has to authenticate.
  int64_t auth_timeout_ms = 10000;
  // How long a stopping server waits for writes under way.
  int64_t drain_timeout_ms = 5000;
  // A write (HTTP answer, WebSocket frame or close) that has not finished
  // in this time closes the connection: a peer that does not read holds
  // neither a descriptor nor its queue for longer.
  int64_t write_timeout_ms = 10000;
  // Backend requests waiting or running beyond which /healthz answers
  // "degraded" and /readyz refuses.
  size_t backend_queue_degraded = 64;
};

struct RateLimits {
  RateLimit room_per_connection{50, 100};
  RateLimit room_per_account{100, 200};
  RateLimit http_per_connection{20, 40};
  RateLimit http_per_account{20, 40};
};

// What a stranger can make the server do cheaply, each with a budget per
// client address and per account (see budgets.h).
enum class Budget { AccountCreation, Login, RoomCreate, CodeGuess, BadFrame };
inline constexpr size_t kBudgets = 5;

struct BudgetLimit {
  RateLimit per_address;
  // Unused (zero) where the budget has no account: accounts created.
  RateLimit per_account;
};

struct BudgetLimits {
  // Indexed by Budget.
  BudgetLimit accounts_created{{0.1, 20}, {}};
  BudgetLimit logins{{5, 100}, {1, 20}};
  BudgetLimit room_creates{{5, 100}, {0.5, 20}};
  // Joins by name that found no room: guesses at a private room's name or code.
  BudgetLimit code_guesses{{1, 30}, {0.5, 10}};
  // Undecodable WebSocket frames; a connection past its own budget or its
  // address's is closed.
  BudgetLimit bad_frames{{5, 50}, {}};
  RateLimit bad_frames_per_connection{1, 20};

  const BudgetLimit& Of(Budget budget) const;
};

// Where accounts and player data live: a SQLite file of this node (in
// memory without one), or a PostgreSQL database several nodes share.
enum class StoreKind { Sqlite, Postgres };

struct ServerConfig {
  std::string listen_host = "127.0.0.1";
  uint16_t listen_port = 7350;
  StoreKind store = StoreKind::Sqlite;
  // SQLite database; empty keeps everything in memory (tests).
  std::string db_path;
  // PostgreSQL: the libpq connection string, and the connections held open.
  std::string pg_conninfo;
  int pg_pool_size = 4;
  // The signing key itself (configuration), or the file holding it. When
  // both are empty the key file sits beside the database; without a
  // database a random key lives only as long as the process.
  std::string signing_key;
  std::string signing_key_file;
  // The local social network logs anyone in under any account name: fine
  // for one player's machine (the game's embedded server), an impersonation
  // hole anywhere else. Off unless configured.
  bool local_social = false;
  // The local ad network and test store: they hand any player a signed
  // proof of a watched video or a bought coin pack, so only a server for one
  // player's machine (the embedded one) or a test plays them. Off unless
  // configured; the proofs are checked either way.
  bool local_rewards = false;
  // A node of a cluster: its rooms' records, presence and heartbeat in
  // Redis (`redis`, host:port), accounts and player data in PostgreSQL.
  bool cluster = false;
  std::string redis;
  // Every key and channel of the cluster starts with it, so clusters can
  // share one Redis.
  std::string redis_prefix = "zelmora:";
  // Unique in the cluster; empty: the listen address.
  std::string node_id;
  // Where clients reach this node; empty: the listen address.
  std::string node_address;
  int threads = 2;
  // Threads running the backend logic and its storage: a slow call (a long
  // read, a commit waiting for the disk) holds one of them, not the others.
  int backend_threads = 32;
  // Threads rendering the local social network's pictures.
  int picture_threads = 2;
  int64_t tick_interval_ms = 100;
  // "info", "warning" or "error".
  std::string log_level = "info";
  // The web client's folder (build/web/site), served beside the API; empty:
  // none.
  std::string web_root;
  // Where the referee writes each match it referees (JSON Lines, one file a
  // day); empty: nowhere.
  std::string match_journal;

  // Seeds the room names and the referee's dice; without it every start
  // draws its own. The same seed and the same requests give the same matches.
  std::optional<uint64_t> seed;
  services::BackendConfig backend;
  services::RoomServiceConfig rooms;
  ServerLimits limits;
  RateLimits rate_limits;
  BudgetLimits budgets;
};

// The defaults: the game's default title id and application id.
ServerConfig DefaultServerConfig();

// Applies the JSON file at `path` to `config`. Throws std::runtime_error
// naming the file and the bad key when the file is unreadable, not a JSON
// object, or holds a value of the wrong type; unknown keys are refused too,
// so a typo never silently keeps a default.
void ApplyConfigFile(const std::string& path, ServerConfig& config);

// Reads "sqlite" or "postgres". Throws std::invalid_argument otherwise.
StoreKind ParseStoreKind(const std::string& text);

// Throws std::runtime_error when the storage settings cannot work together:
// PostgreSQL without a connection string, or without a named signing key
// (nodes sharing one database must share the key, and a random one would
// not outlive the process).
void CheckStoreSettings(const ServerConfig& config);
// Throws when cluster mode lacks what it needs: PostgreSQL and a Redis address.
void CheckClusterSettings(const ServerConfig& config);

// Whether the local social network's endpoints answer.
bool LocalSocialEnabled(const ServerConfig& config);

// Splits "HOST:PORT". Throws std::invalid_argument when malformed.
void ParseListen(const std::string& text, ServerConfig& config);

// The signing key the configuration names: the configured key, else the key
// file's content, creating the file with a new random key (mode 0600) when
// missing. Throws std::runtime_error when the file is readable by others,
// unreadable or too short. `source` tells where the key came from, for the
// log (never the key itself).
std::string LoadSigningKey(const ServerConfig& config, std::string* source);

// A second key derived from `key` for `purpose` (HMAC-SHA256), so one secret
// can sign several kinds of token without one kind verifying as another.
std::string DeriveKey(const std::string& key, const std::string& purpose);

}  // namespace zelmora::server
