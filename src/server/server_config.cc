/*
 * Turns what an operator sets into a ServerConfig and finds the key the server signs with.
 * DefaultServerConfig gives the starting values, and ApplyConfigFile changes the ones a JSON file
 * names by looking each key up in a table of setters, which check type and range before storing.
 * CheckStoreSettings and CheckClusterSettings then look at combinations that no single key can
 * judge, so they belong after the last override. LoadSigningKey comes last: it may create a file
 * on disk, and it shares the permission test for secrets with ApplyConfigFile. Failures are
 * reported by throwing, with a message meant for the operator.
 */
#include "server/server_config.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "server/redis_client.h"

namespace zelmora::server {
namespace {

using Json = nlohmann::json;

// The game's own defaults, so an unconfigured game meets an unconfigured server.
constexpr const char* kDefaultTitleId = "A1B2C";
constexpr const char* kDefaultAppId = "12345678-90ab-cdef-1234-567890abcdef";

// Builds the error without throwing it, so callers write "throw Bad(...)" and the compiler sees
// the path end there. With "threads" and a range message the text reads "configuration threads:
// must be 1 to 256".
std::runtime_error Bad(const std::string& where, const std::string& what) {
  return std::runtime_error(fmt::format("configuration {}: {}", where, what));
}

// Both bounds are inclusive, and the setters rely on them when they cast to a narrower type
// afterwards. Some minimums also protect code elsewhere: tick_interval_ms starts at 1 because
// Server::Start divides by it.
int64_t Integer(const Json& v, const std::string& key, int64_t min, int64_t max) {
  // A number written with a fraction, such as 5.0, is a floating-point value to the JSON library
  // and is refused here.
  if (!v.is_number_integer()) throw Bad(key, "must be an integer");
  // The library also counts unsigned values above the int64_t range as integers. The conversion
  // wraps those to negative numbers, which the range check refuses because the callers here pass a
  // minimum of 0 or more.
  const int64_t n = v.get<int64_t>();
  if (n < min || n > max) throw Bad(key, fmt::format("must be {} to {}", min, max));
  return n;
}

std::string Text(const Json& v, const std::string& key) {
  if (!v.is_string()) throw Bad(key, "must be a text");
  return v.get<std::string>();
}

// Reads a token bucket from an object such as {"per_second": 5, "burst": 100}. The result starts
// at zero in both fields, which is how the last check notices a member that was left out.
RateLimit Rate(const Json& v, const std::string& key) {
  if (!v.is_object()) throw Bad(key, "must be an object with \"per_second\" and \"burst\"");
  RateLimit r;
  for (const auto& [name, value] : v.items()) {
    // Runs before the name is looked at, so an unknown member with a bad value is reported as a
    // bad value, not as an unknown key.
    if (!value.is_number() || value.get<double>() <= 0)
      throw Bad(key + "." + name, "must be a positive number");
    if (name == "per_second")
      r.per_second = value.get<double>();
    else if (name == "burst")
      r.burst = value.get<double>();
    else
      throw Bad(key + "." + name, "unknown key");
  }
  // Catches what the loop cannot: a missing member, still 0, and a burst between 0 and 1. A burst
  // of 0.5 is positive and passes the loop, but is refused here.
  if (r.per_second <= 0 || r.burst < 1) throw Bad(key, "needs \"per_second\" and \"burst\" >= 1");
  return r;
}

using Setter = std::function<void(const Json&, const std::string&, ServerConfig&)>;

// Makes a setter for one ServerLimits field, named by a pointer to member; the template covers
// both the size_t and the int64_t fields. The range is 1 to 2^40, so 0 cannot be used to switch a
// limit or timeout off.
template <class T>
Setter Size(T ServerLimits::*field) {
  return [field](const Json& v, const std::string& key, ServerConfig& c) {
    c.limits.*field = static_cast<T>(Integer(v, key, 1, int64_t{1} << 40));
  };
}

// Makes a setter for one side of a budget: the per-account rate when per_account is true, else the
// per-address rate. The other side keeps its value, so two keys can set the halves of one budget
// independently.
Setter Budgeted(BudgetLimit BudgetLimits::*field, bool per_account) {
  return [field, per_account](const Json& v, const std::string& key, ServerConfig& c) {
    BudgetLimit& limit = c.budgets.*field;
    (per_account ? limit.per_account : limit.per_address) = Rate(v, key);
  };
}

// The table of accepted keys: a key without an entry here is refused by ApplyConfigFile, so a new
// setting needs one. It is built once, on the first call, and later calls return the same map.
// Setters receive the key as well as the value so that their errors can name it.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> kSetters = {
      {"listen",
       [](const Json& v, const std::string& k, ServerConfig& c) { ParseListen(Text(v, k), c); }},
      {"db", [](const Json& v, const std::string& k, ServerConfig& c) { c.db_path = Text(v, k); }},
      {"store",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         try {
           c.store = ParseStoreKind(Text(v, k));
         } catch (const std::invalid_argument& e) {
           // ParseStoreKind knows nothing of the key it is reading for, so its error is rethrown
           // with the key's name in front.
           throw Bad(k, e.what());
         }
       }},
      {"pg",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.pg_conninfo = Text(v, k); }},
      {"pg_pool_size",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.pg_pool_size = static_cast<int>(Integer(v, k, 1, 1024));
       }},
      {"signing_key",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.signing_key = Text(v, k); }},
      {"signing_key_file", [](const Json& v, const std::string& k,
                              ServerConfig& c) { c.signing_key_file = Text(v, k); }},
      {"cluster",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         // Only a JSON true or false counts; 1 or "true" is refused.
         if (!v.is_boolean()) throw Bad(k, "must be true or false");
         c.cluster = v.get<bool>();
       }},
      {"redis", [](const Json& v, const std::string& k, ServerConfig& c) { c.redis = Text(v, k); }},
      {"redis_prefix",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.redis_prefix = Text(v, k); }},
      {"node_id",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.node_id = Text(v, k); }},
      {"node_address",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.node_address = Text(v, k); }},
      {"local_social",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         if (!v.is_boolean()) throw Bad(k, "must be true or false");
         c.local_social = v.get<bool>();
       }},
      {"local_rewards",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         if (!v.is_boolean()) throw Bad(k, "must be true or false");
         c.local_rewards = v.get<bool>();
       }},
      {"threads", [](const Json& v, const std::string& k,
                     ServerConfig& c) { c.threads = static_cast<int>(Integer(v, k, 1, 256)); }},
      {"backend_threads",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.backend_threads = static_cast<int>(Integer(v, k, 1, 256));
       }},
      {"picture_threads",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.picture_threads = static_cast<int>(Integer(v, k, 1, 64));
       }},
      {"seed",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         // The range starts at 0 because 0 is a seed like any other: storing it fills the
         // optional, which differs from leaving the key out. The top is the int64_t maximum, since
         // Integer works in that type.
         c.seed = static_cast<uint64_t>(Integer(v, k, 0, std::numeric_limits<int64_t>::max()));
       }},
      {"tick_interval_ms", [](const Json& v, const std::string& k,
                              ServerConfig& c) { c.tick_interval_ms = Integer(v, k, 1, 10000); }},
      {"log_level",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.log_level = Text(v, k);
         // The comparison is exact, so "INFO" or "warn" is refused.
         if (c.log_level != "info" && c.log_level != "warning" && c.log_level != "error")
           throw Bad(k, "must be \"info\", \"warning\" or \"error\"");
       }},
      {"web_root",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.web_root = Text(v, k); }},
      {"match_journal",
       [](const Json& v, const std::string& k, ServerConfig& c) { c.match_journal = Text(v, k); }},
      {"title_id", [](const Json& v, const std::string& k,
                      ServerConfig& c) { c.backend.title_id = Text(v, k); }},
      {"room_service_app_id",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         // One key sets the id on both sides: the room service's own id and the list the backend
         // holds. The list is replaced, not extended, so the default id is no longer in it.
         // DefaultServerConfig keeps the same pairing.
         c.rooms.app_id = Text(v, k);
         c.backend.room_service_app_ids = {c.rooms.app_id};
       }},
      {"session_ttl_ms",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.backend.session_ttl_ms = Integer(v, k, 1, int64_t{1} << 45);
       }},
      {"room_token_ttl_ms",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.backend.room_token_ttl_ms = Integer(v, k, 1, int64_t{1} << 45);
       }},
      {"max_connections", Size(&ServerLimits::max_connections)},
      {"max_connections_per_address", Size(&ServerLimits::max_connections_per_address)},
      {"max_rooms_per_account",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.rooms.limits.max_rooms_per_connection = static_cast<int>(Integer(v, k, 1, 1000));
       }},
      {"max_rooms",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.rooms.limits.max_rooms = static_cast<size_t>(Integer(v, k, 1, int64_t{1} << 30));
       }},
      {"max_player_ttl_ms",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.rooms.limits.max_player_ttl_ms = static_cast<int>(Integer(v, k, 0, int64_t{1} << 30));
       }},
      {"idle_room_ttl_ms",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.rooms.limits.idle_room_ttl_ms = Integer(v, k, 0, int64_t{1} << 40);
       }},
      {"max_cached_event_bytes_per_room",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         // The minimum is 1024 bytes, unlike the limits set through Size, which start at 1.
         c.rooms.limits.max_cached_event_bytes_per_room =
             static_cast<size_t>(Integer(v, k, 1024, int64_t{1} << 30));
       }},
      {"max_message_bytes", Size(&ServerLimits::max_message_bytes)},
      {"max_body_bytes", Size(&ServerLimits::max_body_bytes)},
      {"max_header_bytes", Size(&ServerLimits::max_header_bytes)},
      {"max_queued_bytes", Size(&ServerLimits::max_queued_bytes)},
      {"http_idle_timeout_ms", Size(&ServerLimits::http_idle_timeout_ms)},
      {"handshake_timeout_ms", Size(&ServerLimits::handshake_timeout_ms)},
      {"auth_timeout_ms", Size(&ServerLimits::auth_timeout_ms)},
      {"drain_timeout_ms", Size(&ServerLimits::drain_timeout_ms)},
      {"write_timeout_ms", Size(&ServerLimits::write_timeout_ms)},
      {"backend_queue_degraded", Size(&ServerLimits::backend_queue_degraded)},
      {"account_creation_per_address", Budgeted(&BudgetLimits::accounts_created, false)},
      {"login_per_address", Budgeted(&BudgetLimits::logins, false)},
      {"login_per_account", Budgeted(&BudgetLimits::logins, true)},
      {"room_create_per_address", Budgeted(&BudgetLimits::room_creates, false)},
      {"room_create_per_account", Budgeted(&BudgetLimits::room_creates, true)},
      {"code_guess_per_address", Budgeted(&BudgetLimits::code_guesses, false)},
      {"code_guess_per_account", Budgeted(&BudgetLimits::code_guesses, true)},
      {"bad_frames_per_address", Budgeted(&BudgetLimits::bad_frames, false)},
      {"bad_frames_per_connection",
       [](const Json& v, const std::string& k,
          ServerConfig& c) { c.budgets.bad_frames_per_connection = Rate(v, k); }},
      {"lobby_rate_per_member",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         // The room limits hold the rate and the burst as two separate fields, so the bucket is
         // read as a whole, with Rate's checks, and then taken apart.
         const RateLimit r = Rate(v, k);
         c.rooms.limits.lobby_updates_per_second = r.per_second;
         c.rooms.limits.lobby_update_burst = r.burst;
       }},
      {"max_lobby_pending",
       [](const Json& v, const std::string& k, ServerConfig& c) {
         c.rooms.limits.max_lobby_pending = static_cast<size_t>(Integer(v, k, 1, 1 << 20));
       }},
      {"room_rate_per_connection",
       [](const Json& v, const std::string& k,
          ServerConfig& c) { c.rate_limits.room_per_connection = Rate(v, k); }},
      {"room_rate_per_account",
       [](const Json& v, const std::string& k,
          ServerConfig& c) { c.rate_limits.room_per_account = Rate(v, k); }},
      {"http_rate_per_connection",
       [](const Json& v, const std::string& k,
          ServerConfig& c) { c.rate_limits.http_per_connection = Rate(v, k); }},
      {"http_rate_per_account",
       [](const Json& v, const std::string& k,
          ServerConfig& c) { c.rate_limits.http_per_account = Rate(v, k); }},
  };
  return kSetters;
}

// Writes two lowercase digits for each byte, keeping leading zeros: the bytes 0a ff become "0aff".
// The length is therefore always twice n, and 32 random bytes give a 64-character key.
std::string Hex(const unsigned char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += fmt::format("{:02x}", bytes[i]);
  return out;
}

// The one rule for files holding a secret: neither readable nor writable
// by others (the owner's group may read, e.g. a service group).
bool ReadableByOthers(const struct stat& info) {
  // The mask covers the last octal digit of the mode, the execute bit included. Mode 0640 gives 0
  // and passes; mode 0644 gives 4 and is refused.
  return (info.st_mode & 007) != 0;
}

// Checks the permissions before opening the file, so a key that others can read is refused, not
// used.
std::string ReadKeyFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw std::runtime_error(fmt::format("cannot read the key file \"{}\"", path));
  if (ReadableByOthers(info))
    throw std::runtime_error(
        fmt::format("the key file \"{}\" is readable by others (mode {:o}); run chmod 600 on it",
                    path, info.st_mode & 0777));
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof())
    throw std::runtime_error(fmt::format("cannot read the key file \"{}\"", path));
  // Line ends and spaces at the end are dropped, so a key typed in an editor and the newline
  // CreateKeyFile adds do not become part of the key. Spaces at the start or in the middle stay.
  std::string key = text.str();
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
    key.pop_back();
  return key;
}

// Writes a new random key as 64 hex characters and a newline. The caller gets no key back and
// reads the file afterwards, whichever process created it.
void CreateKeyFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is not reported on its own; if the folder is still missing, the open below fails
  // and gives the message.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw std::runtime_error("the system could not supply random bytes for a key");
  // O_EXCL: never overwrite a key another process has just written.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    // Another process created the file after the caller looked for it. That is no failure: its key
    // stays, and the caller goes on to read it.
    if (errno == EEXIST) return;
    throw std::runtime_error(fmt::format("cannot create the key file \"{}\"", path));
  }
  const std::string text = Hex(bytes, sizeof bytes) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Asks for the key to reach the disk before it is used, as tokens signed with a key lost in a
  // crash could not be verified after a restart.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced)
    throw std::runtime_error(fmt::format("cannot write the key file \"{}\"", path));
}

}  // namespace

ServerConfig DefaultServerConfig() {
  ServerConfig c;
  c.backend.title_id = kDefaultTitleId;
  c.backend.room_service_app_ids = {kDefaultAppId};
  c.rooms.app_id = kDefaultAppId;
  return c;
}

// Keys missing from the file keep the value config already has. Settings are applied one by one,
// so after a throw from a setter config may hold part of the file and should be dropped.
void ApplyConfigFile(const std::string& path, ServerConfig& config) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read the configuration file \"{}\"", path));
  std::ostringstream text;
  text << in.rdbuf();
  // The last argument turns parse exceptions off; malformed text comes back as a discarded value,
  // handled with the wrong-type case below.
  const Json json = Json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object())
    throw std::runtime_error(
        fmt::format("the configuration file \"{}\" is not a JSON object", path));
  struct stat info {};
  // A PostgreSQL connection string may carry the database password.
  const char* secret = json.contains("signing_key") ? "signing_key"
                       : json.contains("pg") && json["pg"].is_string() &&
                               json["pg"].get<std::string>().find("password") != std::string::npos
                           ? "pg"
                           : nullptr;
  // Stands before the loop, so a file refused here has changed nothing in config. The permissions
  // matter only when one of the two secrets was found; other files may be readable by anyone.
  if (secret && ::stat(path.c_str(), &info) == 0 && ReadableByOthers(info))
    throw std::runtime_error(
        fmt::format("the configuration file \"{}\" holds \"{}\" and is readable by others (mode "
                    "{:o}); run chmod 600 on it, or keep the secret in a file of its own "
                    "(\"signing_key_file\", a PostgreSQL password file)",
                    path, secret, info.st_mode & 0777));
  for (const auto& [key, value] : json.items()) {
    auto setter = Setters().find(key);
    if (setter == Setters().end()) throw Bad(key, fmt::format("unknown key in \"{}\"", path));
    setter->second(value, key, config);
  }
}

StoreKind ParseStoreKind(const std::string& text) {
  if (text == "sqlite") return StoreKind::Sqlite;
  if (text == "postgres") return StoreKind::Postgres;
  throw std::invalid_argument(fmt::format("\"{}\" is not \"sqlite\" or \"postgres\"", text));
}

// SQLite needs nothing further. For PostgreSQL the key must be named, because LoadSigningKey would
// otherwise fall back to a key file beside db_path or to a random key, and each node would sign
// with its own.
void CheckStoreSettings(const ServerConfig& config) {
  if (config.store != StoreKind::Postgres) return;
  if (config.pg_conninfo.empty())
    throw std::runtime_error("the PostgreSQL store needs a connection string (--pg or \"pg\")");
  if (config.signing_key.empty() && config.signing_key_file.empty())
    throw std::runtime_error(
        "the PostgreSQL store needs a named signing key (\"signing_key_file\" or "
        "\"signing_key\"), the same on every node");
}

// Does not repeat the tests for the connection string and the signing key; the Server constructor
// runs CheckStoreSettings first, which covers them.
void CheckClusterSettings(const ServerConfig& config) {
  if (!config.cluster) return;
  if (config.store != StoreKind::Postgres)
    throw std::runtime_error(
        "a cluster node keeps its accounts in PostgreSQL, which every node shares "
        "(--store postgres)");
  if (!RedisAddress::Parse(config.redis))
    throw std::runtime_error(fmt::format(
        "a cluster node needs its Redis as host:port (--redis or \"redis\"), not \"{}\"",
        config.redis));
}

bool LocalSocialEnabled(const ServerConfig& config) {
  // Never guessed from the address: behind a reverse proxy every client
  // comes from loopback.
  return config.local_social;
}

// Stores host and port only after every test has passed, so malformed text leaves config as it
// was. Port 0 is accepted and lets the system choose one, which Server::port() then reports.
void ParseListen(const std::string& text, ServerConfig& config) {
  // Splitting at the last colon lets an IPv6 host keep its own: "::1:7350" gives host "::1" and
  // port 7350. Brackets, if written, stay in the host.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw std::invalid_argument(fmt::format("\"{}\" is not HOST:PORT", text));
  unsigned port = 0;
  const char* begin = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(begin, end, port);
  // Requiring the parse to stop at the end refuses "80x", which would otherwise count as 80. A
  // sign or a space in front fails as well, and 70000 parses but is above 65535.
  if (parsed.ec != std::errc() || parsed.ptr != end || port > 65535)
    throw std::invalid_argument(fmt::format("\"{}\" has no valid port", text));
  config.listen_host = text.substr(0, colon);
  config.listen_port = static_cast<uint16_t>(port);
}

// Takes the first that applies: the configured key, the named key file, the file beside the
// database ("game.db" gives "game.db.key"), or a random key kept in memory only. `source` may be
// null.
std::string LoadSigningKey(const ServerConfig& config, std::string* source) {
  std::string key;
  if (!config.signing_key.empty()) {
    key = config.signing_key;
    if (source) *source = "configuration";
  } else {
    std::string path = config.signing_key_file;
    if (path.empty() && !config.db_path.empty()) path = config.db_path + ".key";
    if (path.empty()) {
      unsigned char bytes[32];
      if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("the system could not supply random bytes for a key");
      if (source) *source = "a random key for this run only";
      // Returns past the length check below, which this key would meet anyway with its 64
      // characters.
      return Hex(bytes, sizeof bytes);
    }
    std::error_code ec;
    // If the lookup itself fails, the file counts as missing; CreateKeyFile then either finds that
    // it exists or throws.
    if (!std::filesystem::exists(path, ec)) CreateKeyFile(path);
    key = ReadKeyFile(path);
    if (source) *source = fmt::format("key file \"{}\"", path);
  }
  // Applies to a configured key and a key file alike, and counts characters after trimming. Hex
  // carries 4 bits a character, so 32 hex characters hold 128 bits.
  if (key.size() < 32) throw std::runtime_error("the signing key must have at least 32 characters");
  return key;
}

// The same key and purpose always give the same result, so nodes sharing the signing key derive
// equal keys without exchanging them. Changing a purpose text changes its key, and what was signed
// with the old one no longer verifies.
std::string DeriveKey(const std::string& key, const std::string& purpose) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size(), digest, &length);
  // The buffer has room for the largest digest OpenSSL offers; only the length HMAC reports is
  // used, 32 bytes for SHA-256, which makes 64 characters.
  return Hex(digest, length);
}

}  // namespace zelmora::server
