/*
 * Keeps this node's rooms in memory, mirrors them to Redis, and caches the other nodes' rooms so
 * that lookups need no network. Calls from the room logic change local_ and queue a change; the
 * writer thread sends the queued changes in batches, renews the heartbeat, sweeps expired nodes
 * and runs queued Redis calls. The listener thread hears the changes channel and rereads the room
 * named there into the cache. mutex_ guards the queue, its counters and the live nodes,
 * cache_mutex_ guards the cache, and no method here takes one while holding the other.
 * written_rooms_, written_places_ and script_sha_ belong to the writer thread.
 */
#include "server/redis_room_directory.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>

namespace zelmora::server {

using services::LogSeverity;
using services::Room;
using services::RoomKind;

namespace {

// A property value as one text that keeps its type, so Lua compares exactly:
// "i:3" is the integer 3, "t:3" the text "3".
std::string EncodeValue(const platform::RoomValue& value) {
  if (value.IsInt()) return "i:" + std::to_string(value.AsInt());
  return "t:" + value.AsText();
}

// The reverse of EncodeValue; nullopt for anything it could not have written. "t:" is the empty
// text, while "i:" with no digits, "i:12x" and a number beyond 32 bits are all refused.
std::optional<platform::RoomValue> DecodeValue(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return std::nullopt;
  const std::string_view body = text.substr(2);
  if (text[0] == 't') return platform::RoomValue(std::string(body));
  if (text[0] != 'i') return std::nullopt;
  int32_t n = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
  // from_chars stops at the first character that is no digit, so the end must be checked too:
  // "12x" parses as 12 without an error.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return platform::RoomValue(n);
}

// Wall time rather than a steady clock, because created_ms goes into the shared record and must
// mean the same after a restart or on another machine.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Lenient, unlike DecodeValue: "12x" gives 12, and text with no leading number or one too large
// for an int leaves the fallback, since from_chars then does not touch n.
int ToInt(std::string_view text, int fallback = 0) {
  int n = fallback;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// Writes one room's record: its hash, seats, the list of all rooms and the
// lobby's (in the cluster's order of first writes), and tells the other nodes. A record of the same
// name owned by another node is left alone (0). Reservations of the users now seated end.
constexpr const char* kPutRoom = R"lua(
local p, node, name = ARGV[1], ARGV[2], ARGV[3]
local room, seats, resv = p..'room:'..name, p..'seats:'..name, p..'resv:'..name
local owner = redis.call('HGET', room, 'node')
if owner and owner ~= node then return 0 end
local order = redis.call('HGET', room, 'order') or redis.call('INCR', p..'order')
redis.call('DEL', room, seats)
redis.call('HSET', room, 'node', node, 'order', order, 'created', ARGV[4], 'open', ARGV[5],
           'visible', ARGV[6], 'kind', ARGV[7], 'max', ARGV[8])
local i = 9
local users = tonumber(ARGV[i])
for u = 1, users do
  local user = ARGV[i + u]
  redis.call('RPUSH', seats, user)
  redis.call('ZREM', resv, user)
end
i = i + users + 1
local props = tonumber(ARGV[i])
for k = 1, props do
  redis.call('HSET', room, 'p:'..ARGV[i + 2 * k - 1], ARGV[i + 2 * k])
end
redis.call('ZADD', p..'rooms', order, name)
if ARGV[9 + users + 2 + 2 * props] == '1' then
  redis.call('ZADD', p..'listed', order, name)
else
  redis.call('ZREM', p..'listed', name)
end
redis.call('SADD', p..'node:'..node..':rooms', name)
redis.call('PUBLISH', p..'changes', 'put\t'..node..'\t'..name)
return 1
)lua";

// Takes one room of this node out of the directory.
constexpr const char* kDeleteRoom = R"lua(
local p, node, name = ARGV[1], ARGV[2], ARGV[3]
local room = p..'room:'..name
if redis.call('HGET', room, 'node') ~= node then return 0 end
redis.call('DEL', room, p..'seats:'..name, p..'resv:'..name)
redis.call('ZREM', p..'rooms', name)
redis.call('ZREM', p..'listed', name)
redis.call('SREM', p..'node:'..node..':rooms', name)
redis.call('PUBLISH', p..'changes', 'del\t'..node..'\t'..name)
return 1
)lua";

// Sweeps a node whose heartbeat key expired: every room it held leaves the
// directory. Atomic, so two nodes sweeping at once remove each room once.
constexpr const char* kSweepNode = R"lua(
local p, node = ARGV[1], ARGV[2]
if redis.call('EXISTS', p..'node:'..node) == 1 then return -1 end
local set = p..'node:'..node..':rooms'
local names = redis.call('SMEMBERS', set)
for _, name in ipairs(names) do
  local room = p..'room:'..name
  if redis.call('HGET', room, 'node') == node then
    redis.call('DEL', room, p..'seats:'..name, p..'resv:'..name)
    redis.call('ZREM', p..'rooms', name)
    redis.call('ZREM', p..'listed', name)
  end
end
redis.call('DEL', set)
redis.call('SREM', p..'nodes', node)
redis.call('SREM', p..'draining', node)
redis.call('PUBLISH', p..'changes', 'gone\t'..node..'\t')
return #names
)lua";

// Cluster matchmaking: the oldest listed room of another node than the
// asker's with a free seat (seats held
// plus live reservations below its maximum) that matches the expected
// lobby properties and where the user holds no place. The user's earlier
// reservation, if any, is given up. Returns {room, node} or nil.
constexpr const char* kReserveSeat = R"lua(
local p, user, ttl, want_max = ARGV[1], ARGV[2], tonumber(ARGV[3]), tonumber(ARGV[4])
local asker = ARGV[5]
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local mine = p..'reserving:'..user
local earlier = redis.call('GET', mine)
if earlier then redis.call('ZREM', p..'resv:'..earlier, user) end
redis.call('DEL', mine)
for _, name in ipairs(redis.call('ZRANGE', p..'listed', 0, -1)) do
  local room = p..'room:'..name
  local f = redis.call('HMGET', room, 'node', 'open', 'max')
  local max = tonumber(f[3])
  local fits = f[1] and f[1] ~= asker and f[2] == '1' and max and
               (want_max == 0 or want_max == max)
  local i = 6
  while fits and i < #ARGV do
    if redis.call('HGET', room, 'p:'..ARGV[i]) ~= ARGV[i + 1] then fits = false end
    i = i + 2
  end
  if fits then
    local seats, resv = p..'seats:'..name, p..'resv:'..name
    redis.call('ZREMRANGEBYSCORE', resv, '-inf', now)
    local held = redis.call('LRANGE', seats, 0, -1)
    for _, u in ipairs(held) do if u == user then fits = false end end
    if fits and #held + redis.call('ZCARD', resv) < max then
      redis.call('ZADD', resv, now + ttl, user)
      redis.call('PEXPIRE', resv, ttl)
      redis.call('SET', mine, name, 'PX', ttl)
      return {name, f[1]}
    end
  end
end
return false
)lua";

// Presence ends only where this node still holds it.
constexpr const char* kReleasePresence = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

}  // namespace

// The player count is the number of seats in the record, so it is as fresh as the last read of the
// room; seats reserved but not yet taken are not in it.
platform::RoomInfo DirectoryRecord::LobbyEntry() const {
  return platform::RoomInfo{name, static_cast<int>(users.size()), max_players, is_open,
                            lobby_properties};
}

// Neither waits for Redis nor fails without it: each thread makes its own connections and keeps
// retrying. The threads start in the body, after the settings and the log they use are in place.
RedisRoomDirectory::RedisRoomDirectory(RedisDirectorySettings settings, services::LogSink log)
    : settings_(std::move(settings)), log_(std::move(log)) {
  writer_ = std::thread([this] { WriterLoop(); });
  listener_ = std::thread([this] { ListenerLoop(); });
}

// The order matters: the deletions are queued and flushed while the writer still runs, because a
// writer that sees stopping_ returns without sending what is pending.
RedisRoomDirectory::~RedisRoomDirectory() {
  // Leave the directory as a node that stops: its rooms go with it.
  std::vector<std::string> names;
  local_.ForEachByAge([&](Room& room) {
    names.push_back(room.name());
    return true;
  });
  // Capturing names by reference is fine here, as Queue runs the change before it returns.
  Queue([&names](Pending& p) {
    for (const std::string& name : names) p.rooms[name] = std::nullopt;
  });
  // Waits one second at most. If Redis is out of reach, the records stay until this node's
  // heartbeat key expires and another node sweeps them.
  Flush(1000);
  {
    // Set under the mutex so that a loop between testing its condition and going to sleep cannot
    // miss the flag and the notify that follows.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  {
    // The listener may sit in NextPush, which has no time limit; without the interrupt the join
    // below could wait forever.
    std::lock_guard lock(cache_mutex_);
    if (listening_) listening_->Interrupt();
  }
  writer_.join();
  listener_.join();
}

// --- the room logic's side -------------------------------------------------

Room* RedisRoomDirectory::Find(std::string_view name) {
  return local_.Find(name);
}

// The creation time must be stored before RoomChanged, which reads it into the record that fixes
// the room's place among new rooms.
Room& RedisRoomDirectory::Add(const std::string& name, const services::RoomOptions& options) {
  Room& room = local_.Add(name, options);
  created_ms_[name] = WallMs();
  RoomChanged(room);
  return room;
}

void RedisRoomDirectory::Remove(std::string_view name) {
  // Copied first: `name` may be the room's own, gone with it.
  const std::string key(name);
  local_.Remove(key);
  created_ms_.erase(key);
  // An empty optional stands for a deletion. It replaces a record of the same name that is still
  // waiting, so a room made and removed between two batches is sent as a deletion alone.
  Queue([key](Pending& p) { p.rooms[key] = std::nullopt; });
}

void RedisRoomDirectory::ForEachByAge(const std::function<bool(Room&)>& visit) {
  local_.ForEachByAge(visit);
}

// Adds this node's own count to the seats seen in other nodes' records: one place here and two
// elsewhere give 3. local_ is read without a lock, so this belongs on the thread that changes the
// rooms.
int RedisRoomDirectory::PlacesHeld(std::string_view user_id) const {
  int held = local_.PlacesHeld(user_id);
  std::lock_guard lock(cache_mutex_);
  auto it = others_places_.find(user_id);
  return held + (it == others_places_.end() ? 0 : it->second);
}

// Queues the resulting count, not a step of one, so changes can be merged by overwriting: two
// holds before the writer wakes leave 1, then 2, and 2 is what it sees.
void RedisRoomDirectory::HoldPlace(const std::string& user_id) {
  local_.HoldPlace(user_id);
  const int held = local_.PlacesHeld(user_id);
  Queue([user_id, held](Pending& p) { p.places[user_id] = held; });
}

// When the count reaches 0 the writer turns it into a release of the user's presence key; a count
// above 0 renews the key instead.
void RedisRoomDirectory::ReleasePlace(std::string_view user_id) {
  local_.ReleasePlace(user_id);
  const int held = local_.PlacesHeld(user_id);
  const std::string key(user_id);
  Queue([key, held](Pending& p) { p.places[key] = held; });
}

// Takes a full copy of the room on the calling thread, so the writer never touches a live Room. A
// later copy overwrites one not yet sent, and a burst of changes costs one write.
void RedisRoomDirectory::RoomChanged(const Room& room) {
  DirectoryRecord record = RecordOf(room);
  Queue([record = std::move(record)](Pending& p) mutable {
    const std::string name = record.name;
    p.rooms[name] = std::move(record);
  });
}

// Leaves the cluster order unset, since the put script hands that out in Redis. A room without a
// stored creation time gets 0 and so sorts ahead of dated ones.
DirectoryRecord RedisRoomDirectory::RecordOf(const Room& room) const {
  DirectoryRecord record;
  record.name = room.name();
  record.node = settings_.node_id;
  auto it = created_ms_.find(room.name());
  record.created_ms = it == created_ms_.end() ? 0 : it->second;
  record.serial = room.serial();
  record.kind = room.kind();
  record.is_open = room.is_open();
  record.is_visible = room.is_visible();
  record.max_players = room.max_players();
  for (const services::RoomMember& m : room.members()) record.users.push_back(m.player.user_id);
  record.lobby_properties = room.LobbyEntry().properties;
  return record;
}

// Runs the change at once, on the caller's thread and under mutex_, so it must be short and must
// not call a method that takes mutex_. The raised count is what Flush waits for and what wakes the
// writer even when the change leaves pending_ empty.
void RedisRoomDirectory::Queue(std::function<void(Pending&)> change) {
  {
    std::lock_guard lock(mutex_);
    change(pending_);
    ++queued_;
  }
  wake_.notify_one();
}

// --- what other nodes see -----------------------------------------------

std::vector<DirectoryRecord> RedisRoomDirectory::ListedElsewhere() const {
  std::vector<DirectoryRecord> listed;
  {
    std::lock_guard lock(cache_mutex_);
    for (const auto& [name, record] : others_)
      if (record.IsListed()) listed.push_back(record);
  }
  // Sorted after the lock is released, on copies: the cache is kept by name, while callers want
  // the cluster's order.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return a.order < b.order; });
  return listed;
}

// Returns a copy, because the listener may replace or erase the cached record as soon as the lock
// is released. Rooms that are not listed are found as well.
std::optional<DirectoryRecord> RedisRoomDirectory::FindElsewhere(std::string_view name) const {
  std::lock_guard lock(cache_mutex_);
  auto it = others_.find(name);
  if (it == others_.end()) return std::nullopt;
  return it->second;
}

std::vector<services::RoomDirectory::ListedRoom> RedisRoomDirectory::AllListedElsewhere() const {
  std::vector<ListedRoom> listed;
  for (const DirectoryRecord& record : ListedElsewhere())
    listed.push_back({record.LobbyEntry(), record.order});
  return listed;
}

// Unlike FindElsewhere, a room that exists but is not listed counts as absent.
std::optional<services::RoomDirectory::ListedRoom> RedisRoomDirectory::FindListedElsewhere(
    std::string_view name) const {
  std::lock_guard lock(cache_mutex_);
  auto it = others_.find(name);
  if (it == others_.end() || !it->second.IsListed()) return std::nullopt;
  return ListedRoom{it->second.LobbyEntry(), it->second.order};
}

// Replaces an earlier watcher. Names already gathered are not sent from here; they go out with the
// listener's next call to TellElsewhereChanged.
void RedisRoomDirectory::WatchElsewhere(
    std::function<void(const std::vector<std::string>&)> changed) {
  std::lock_guard lock(cache_mutex_);
  watcher_ = std::move(changed);
}

// Hands the gathered names to the watcher by way of delivery_. A name may stand for a room that
// was added, changed or dropped, so the watcher has to look it up again to learn which.
void RedisRoomDirectory::TellElsewhereChanged() {
  std::function<void(std::function<void()>)> run;
  {
    std::lock_guard lock(mutex_);
    run = delivery_;
  }
  std::vector<std::string> names;
  std::function<void(const std::vector<std::string>&)> watcher;
  {
    // Kept until there is a way to the logic: loaded before it, too.
    std::lock_guard lock(cache_mutex_);
    if (elsewhere_changed_.empty() || !run || !watcher_) return;
    names.assign(elsewhere_changed_.begin(), elsewhere_changed_.end());
    elsewhere_changed_.clear();
    watcher = watcher_;
  }
  // Called with no lock held, so the watcher can use the directory's own lookups even if the
  // delivery runs it right here.
  run([watcher, names = std::move(names)] { watcher(names); });
}

std::map<std::string, std::string> RedisRoomDirectory::LiveNodes() const {
  std::lock_guard lock(mutex_);
  return live_nodes_;
}

// The done callback runs on the writer thread, after the batch's own records have been written.
// FindRandomElsewhere wraps this to bring the answer back through delivery_.
void RedisRoomDirectory::ReserveRandomSeat(const std::string& user_id,
                                           const services::RoomProperties& expected,
                                           int expected_max, ReserveDone done) {
  std::vector<std::string> argv = {"EVALSHA",
                                   "",
                                   "0",
                                   settings_.key_prefix,
                                   user_id,
                                   std::to_string(settings_.reservation_ttl_ms),
                                   std::to_string(expected_max),
                                   settings_.node_id};
  // These pairs start at ARGV[6] in the script, after the five fixed arguments. Values are encoded
  // as in the room record, so an expected integer 3 does not match a text "3".
  for (const auto& [key, value] : expected) {
    argv.push_back(key);
    argv.push_back(EncodeValue(value));
  }
  Queue([this, argv = std::move(argv), done = std::move(done)](Pending& p) mutable {
    p.calls.push_back(
        [this, argv = std::move(argv), done = std::move(done)](RedisClient& c) mutable {
          // Filled in only now, because script_sha_ belongs to the writer thread and is loaded
          // anew with each connection.
          argv[1] = script_sha_.at("reserve");
          std::optional<RedisReply> reply = c.Command(argv);
          // The script's false arrives as a nil reply, so "no room fits" ends here along with an
          // error reply and a failed connection; the caller cannot tell them apart.
          if (!reply || reply->type != RedisReply::Type::Array || reply->elements.size() != 2)
            return done(std::nullopt);
          done(SeatReservation{reply->elements[0].text, reply->elements[1].text});
        });
  });
}

// Needs both the cached record and a live address for its node. The two come from different
// threads, so a room can be known while its node is not yet, or no longer, live; that gives
// nullopt.
std::optional<std::string> RedisRoomDirectory::AddressHolding(std::string_view name) const {
  const std::optional<DirectoryRecord> record = FindElsewhere(name);
  if (!record) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = live_nodes_.find(record->node);
  if (it == live_nodes_.end()) return std::nullopt;
  return it->second;
}

// Takes the other nodes in turn, leaving out those that are draining. With three candidates and
// next_node_ at 4, the pick is index 4 % 3 = 1, and the next call gets index 2.
std::optional<std::string> RedisRoomDirectory::AddressOfAnotherNode() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> open;
  for (const auto& [id, address] : live_nodes_)
    if (id != settings_.node_id && !draining_nodes_.count(id)) open.push_back(address);
  if (open.empty()) return std::nullopt;
  return open[next_node_++ % open.size()];
}

// Uses Queue for its lock and wake-up alone. Other nodes learn of the draining with this node's
// next heartbeat, which still comes at its usual time.
void RedisRoomDirectory::NodeDraining() {
  Queue([this](Pending&) { draining_ = true; });
}

// Tells whether a delivery has been set, not whether another node is live at the moment.
bool RedisRoomDirectory::SeesOtherNodes() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(delivery_);
}

void RedisRoomDirectory::SetDelivery(std::function<void(std::function<void()>)> run) {
  std::lock_guard lock(mutex_);
  delivery_ = std::move(run);
}

// The callback runs on the writer thread during a heartbeat, with no lock held; a slow one delays
// every queued write.
void RedisRoomDirectory::SetNodeSwept(std::function<void(const std::string& node)> swept) {
  std::lock_guard lock(mutex_);
  node_swept_ = std::move(swept);
}

// Turns the reserved room's node into an address and passes the answer through delivery_, which
// must be set beforehand. If the node is not among the live ones the answer is nullopt, and the
// seat stays reserved until it expires or the user reserves again.
void RedisRoomDirectory::FindRandomElsewhere(const std::string& user_id,
                                             const services::RoomProperties& expected,
                                             int expected_max,
                                             std::function<void(std::optional<Elsewhere>)> done) {
  ReserveRandomSeat(user_id, expected, expected_max,
                    [this, done = std::move(done)](std::optional<SeatReservation> seat) {
                      std::optional<Elsewhere> found;
                      std::function<void(std::function<void()>)> run;
                      {
                        std::lock_guard lock(mutex_);
                        run = delivery_;
                        if (seat) {
                          auto it = live_nodes_.find(seat->node);
                          if (it != live_nodes_.end()) found = Elsewhere{seat->room, it->second};
                        }
                      }
                      if (run) run([done, found] { done(found); });
                    });
}

// The done callback runs directly on the writer thread, not through delivery_. It gets the id of
// the node holding the user, or nullopt both when there is no such key and when the read failed.
void RedisRoomDirectory::FindPresence(const std::string& user_id,
                                      std::function<void(std::optional<std::string>)> done) {
  const std::string key = K("presence:" + user_id);
  Queue([key, done = std::move(done)](Pending& p) mutable {
    p.calls.push_back([key, done = std::move(done)](RedisClient& c) {
      std::optional<RedisReply> reply = c.Command({"GET", key});
      if (!reply || reply->type != RedisReply::Type::Text) return done(std::nullopt);
      done(reply->text);
    });
  });
}

// Waits for the changes queued before the call; later ones do not prolong it. Calling it from a
// callback on the writer thread would use up the whole timeout, since written_ moves on only after
// the callbacks have run.
bool RedisRoomDirectory::Flush(int timeout_ms) {
  std::unique_lock lock(mutex_);
  const uint64_t target = queued_;
  return flushed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return written_ >= target || stopping_;
  }) && written_ >= target;
}

// True from the moment the scripts are loaded until a batch or heartbeat fails. A connection that
// drops while idle is noticed at its next use.
bool RedisRoomDirectory::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

// --- the writer ------------------------------------------------------------

bool RedisRoomDirectory::Connect(std::unique_ptr<RedisClient>& client, const char* role) {
  std::string error;
  client = RedisClient::Connect(settings_.redis, settings_.command_timeout_ms, &error);
  if (client) return true;
  services::Log(log_, LogSeverity::Warning,
                fmt::format("cluster: the {} cannot reach Redis at {}: {}", role,
                            settings_.redis.ToString(), error));
  return false;
}

// EVALSHA works only for scripts Redis has in its cache, and a restarted server has lost them, so
// this runs for every new writer connection before any command uses script_sha_.
bool RedisRoomDirectory::LoadScripts(RedisClient& client) {
  const std::pair<const char*, const char*> scripts[] = {{"put", kPutRoom},
                                                         {"delete", kDeleteRoom},
                                                         {"sweep", kSweepNode},
                                                         {"reserve", kReserveSeat},
                                                         {"release", kReleasePresence}};
  for (const auto& [id, text] : scripts) {
    std::optional<RedisReply> reply = client.Command({"SCRIPT", "LOAD", text});
    if (!reply || reply->type != RedisReply::Type::Text) {
      services::Log(log_, LogSeverity::Error,
                    fmt::format("cluster: Redis refused the {} script: {}", id,
                                reply ? reply->text : client.error()));
      return false;
    }
    script_sha_[id] = reply->text;
  }
  return true;
}

// Each round makes sure there is a connection, waits for work or the next heartbeat, takes the
// whole queue, and sends it without holding the lock. A failure puts the batch back and starts
// over with a new connection.
void RedisRoomDirectory::WriterLoop() {
  std::unique_ptr<RedisClient> client;
  int64_t next_heartbeat = 0;
  int backoff_ms = 100;
  for (;;) {
    if (!client) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      if (!Connect(client, "writer") || !LoadScripts(*client)) {
        client.reset();
        std::unique_lock lock(mutex_);
        // Sleeps on wake_ so that the destructor can cut the pause short. Newly queued changes do
        // not: the condition looks at stopping_ alone.
        wake_.wait_for(lock, std::chrono::milliseconds(backoff_ms), [&] { return stopping_; });
        // Pauses grow as 100, 200, 400, 800, 1600 and then stay at 2000 ms, until a connection
        // succeeds.
        backoff_ms = std::min(backoff_ms * 2, 2000);
        continue;
      }
      backoff_ms = 100;
      // Zero makes the heartbeat due in the first round, so the node is announced right after its
      // records are written.
      next_heartbeat = 0;
      // Redis may have lost or swept what it was told: say it all again.
      std::lock_guard lock(mutex_);
      // Whatever is already pending is newer and wins, deletions included; otherwise a room
      // removed during the outage would come back.
      for (auto& [name, record] : written_rooms_)
        if (!pending_.rooms.count(name)) pending_.rooms[name] = record;
      for (auto& [user, held] : written_places_)
        if (!pending_.places.count(user)) pending_.places[user] = held;
      connected_ = true;
    }

    Pending batch;
    uint64_t taken = 0;
    {
      std::unique_lock lock(mutex_);
      // The due time is kept in wall time but waited for on the steady clock: a heartbeat 300 ms
      // ahead waits 300 ms, and one that is overdue does not wait.
      const auto due = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::max<int64_t>(0, next_heartbeat - WallMs()));
      wake_.wait_until(lock, due, [&] {
        return stopping_ || !pending_.rooms.empty() || !pending_.places.empty() ||
               !pending_.calls.empty() || written_ < queued_;
      });
      if (stopping_) return;
      // Leaves an empty queue behind, so the room logic can go on queueing while this batch is on
      // the network.
      std::swap(batch, pending_);
      // Read under the same lock as the swap, so the count covers exactly the changes in this
      // batch and Flush cannot return too early.
      taken = queued_;
    }

    bool ok = WritePending(*client, batch);
    if (ok && WallMs() >= next_heartbeat) {
      ok = Heartbeat(*client);
      // Counted from the end of this beat, so a late one is followed by a full interval and not by
      // a burst to catch up.
      next_heartbeat = WallMs() + settings_.heartbeat_ms;
    }
    if (ok) {
      // Run last, so that a reservation or lookup sees the rooms and places queued before it, and
      // without the lock, so that a callback may queue more work.
      for (auto& call : batch.calls) call(*client);
      batch.calls.clear();
    }
    std::lock_guard lock(mutex_);
    if (ok) {
      written_ = std::max(written_, taken);
      flushed_.notify_all();
      continue;
    }
    // Not written: keep it for the next connection, unless newer came.
    services::Log(log_, LogSeverity::Warning,
                  fmt::format("cluster: Redis at {} failed ({}); reconnecting",
                              settings_.redis.ToString(), client->error()));
    // try_emplace leaves an entry that arrived meanwhile untouched. Sending a record a second time
    // does no harm: the put script keeps the order the room already has, and a repeated deletion
    // finds nothing.
    for (auto& [name, record] : batch.rooms) pending_.rooms.try_emplace(name, std::move(record));
    for (auto& [user, held] : batch.places) pending_.places.try_emplace(user, held);
    // A failed batch has not run any of its calls, so none of them runs twice.
    for (auto& call : batch.calls) pending_.calls.push_back(std::move(call));
    connected_ = false;
    client.reset();
  }
}

// Sends the batch as one pipeline and then notes in written_rooms_ and written_places_ what Redis
// was told. False means the connection failed, and the notes are left as they were; a refused
// record is logged and still counts as written.
bool RedisRoomDirectory::WritePending(RedisClient& client, Pending& batch) {
  std::vector<std::vector<std::string>> commands;
  const std::string& p = settings_.key_prefix;
  const std::string& node = settings_.node_id;
  // New rooms take the cluster's order as they are written: oldest first.
  std::vector<std::pair<const std::string*, const std::optional<DirectoryRecord>*>> rooms;
  for (const auto& [name, record] : batch.rooms) rooms.emplace_back(&name, &record);
  // Sorts by creation time, then serial: rooms made at 500 with serials 7 and 8 go in that order,
  // and both after a room made at 400. Deletions carry (0, 0) and so go first.
  std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) {
    const int64_t ta = *a.second ? (*a.second)->created_ms : 0;
    const int64_t tb = *b.second ? (*b.second)->created_ms : 0;
    const uint64_t sa = *a.second ? (*a.second)->serial : 0;
    const uint64_t sb = *b.second ? (*b.second)->serial : 0;
    return std::tie(ta, sa) < std::tie(tb, sb);
  });
  for (const auto& [name_ptr, record_ptr] : rooms) {
    const std::string& name = *name_ptr;
    const std::optional<DirectoryRecord>& record = *record_ptr;
    if (!record) {
      commands.push_back({"EVALSHA", script_sha_.at("delete"), "0", p, node, name});
      continue;
    }
    // The script's ARGV[1] is the prefix, after three leading words. With two users and one
    // property, ARGV[9] is the user count, 10 and 11 the users, 12 the property count, 13 and 14
    // the pair, and 15 the listed flag. The script finds the last by 9 + 2 + 2 + 2 * 1, so any new
    // field must be added on both sides.
    std::vector<std::string> argv = {"EVALSHA",
                                     script_sha_.at("put"),
                                     "0",
                                     p,
                                     node,
                                     name,
                                     std::to_string(record->created_ms),
                                     record->is_open ? "1" : "0",
                                     record->is_visible ? "1" : "0",
                                     std::to_string(static_cast<int>(record->kind)),
                                     std::to_string(record->max_players),
                                     std::to_string(record->users.size())};
    argv.insert(argv.end(), record->users.begin(), record->users.end());
    argv.push_back(std::to_string(record->lobby_properties.size()));
    for (const auto& [key, value] : record->lobby_properties) {
      argv.push_back(key);
      argv.push_back(EncodeValue(value));
    }
    argv.push_back(record->IsListed() ? "1" : "0");
    commands.push_back(std::move(argv));
  }
  // A held place sets the key without a condition, so the node that wrote last has the user. The
  // release script deletes the key only while it still names this node, so a user who moved on
  // keeps the new presence.
  for (const auto& [user, held] : batch.places) {
    const std::string key = K("presence:" + user);
    if (held > 0)
      commands.push_back({"SET", key, node, "PX", std::to_string(settings_.presence_ttl_ms)});
    else
      commands.push_back({"EVALSHA", script_sha_.at("release"), "1", key, node});
  }
  if (commands.empty()) return true;
  std::optional<std::vector<RedisReply>> replies = client.Pipeline(commands);
  if (!replies) return false;
  // Replies come in the order of the commands, rooms first, so this loop must go through the same
  // sorted list as the one that built them.
  size_t i = 0;
  for (const auto& [name_ptr, record_ptr] : rooms) {
    const std::string& name = *name_ptr;
    const std::optional<DirectoryRecord>& record = *record_ptr;
    const RedisReply& reply = (*replies)[i++];
    if (reply.IsError())
      services::Log(
          log_, LogSeverity::Error,
          fmt::format("cluster: Redis refused the record of room \"{}\": {}", name, reply.text));
    else if (record && reply.integer == 0)
      services::Log(log_, LogSeverity::Warning,
                    fmt::format("cluster: room \"{}\" is held by another node; this node's "
                                "room of that name stays out of the directory",
                                name));
    // Noted even if Redis refused the record or another node holds the name, so that the next
    // reconnection tries it again.
    if (record)
      written_rooms_[name] = *record;
    else
      written_rooms_.erase(name);
  }
  for (const auto& [user, held] : batch.places) {
    if (held > 0)
      written_places_[user] = held;
    else
      written_places_.erase(user);
  }
  return true;
}

// Renews this node's key and a share of the presence keys, then learns which nodes are live and
// sweeps those whose key has expired. False means the connection failed; the previous view of the
// nodes is then kept.
bool RedisRoomDirectory::Heartbeat(RedisClient& client) {
  const std::string& p = settings_.key_prefix;
  bool draining;
  {
    std::lock_guard lock(mutex_);
    draining = draining_;
  }
  // The replies are read by position below: 1 is whether this node was new to the set, 2 the
  // nodes, 4 the draining ones. Further commands must therefore go after these five.
  std::vector<std::vector<std::string>> commands = {
      {"SET", K("node:" + settings_.node_id), settings_.node_address, "PX",
       std::to_string(settings_.node_ttl_ms)},
      {"SADD", K("nodes"), settings_.node_id},
      {"SMEMBERS", K("nodes")},
      {draining ? "SADD" : "SREM", K("draining"), settings_.node_id},
      {"SMEMBERS", K("draining")}};
  // Presence lasts while this node holds the player (after the replies
  // read below). Each beat refreshes the next slice of the players, so
  // that each is refreshed about three times a time to live: a node of
  // 20,000 players sends a few thousand commands a beat, not all of them.
  const size_t beats_per_round = static_cast<size_t>(
      std::max(1, settings_.presence_ttl_ms / std::max(1, 3 * settings_.heartbeat_ms)));
  // Rounded up so that a full round reaches everybody: 25 players over 10 beats give (25 + 9) / 10
  // = 3 a beat. With no players it is 0, and the loop never touches the empty map.
  const size_t slice = (written_places_.size() + beats_per_round - 1) / beats_per_round;
  // Continues behind the last user refreshed, by key and not by iterator, so it works even if that
  // user has left since.
  auto next = written_places_.upper_bound(presence_cursor_);
  for (size_t n = 0; n < slice; ++n) {
    if (next == written_places_.end()) next = written_places_.begin();
    commands.push_back(
        {"PEXPIRE", K("presence:" + next->first), std::to_string(settings_.presence_ttl_ms)});
    presence_cursor_ = next->first;
    ++next;
  }
  std::optional<std::vector<RedisReply>> replies = client.Pipeline(commands);
  if (!replies) return false;
  // SADD answers 1 when the id was not in the set yet.
  if ((*replies)[1].integer == 1) {
    // New to the node set: first beat, or swept while stalled. Either way
    // the records may be missing; write them again.
    std::lock_guard lock(mutex_);
    for (const auto& [name, record] : written_rooms_) pending_.rooms.try_emplace(name, record);
  }
  std::vector<std::string> nodes;
  for (const RedisReply& r : (*replies)[2].elements) nodes.push_back(r.text);
  std::vector<std::vector<std::string>> lookups;
  for (const std::string& n : nodes) lookups.push_back({"GET", K("node:" + n)});
  std::optional<std::vector<RedisReply>> addresses = client.Pipeline(lookups);
  if (!addresses) return false;
  std::map<std::string, std::string> live;
  // A node in the set without an address has let its key expire. The sweep script checks the key
  // again and answers -1 if the node came back in between; it then leaves the rooms alone, and the
  // next beat lists the node as live.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if ((*addresses)[i].type == RedisReply::Type::Text) {
      live[nodes[i]] = (*addresses)[i].text;
      continue;
    }
    std::optional<RedisReply> swept =
        client.Command({"EVALSHA", script_sha_.at("sweep"), "0", p, nodes[i]});
    if (!swept) return false;
    if (swept->integer > 0)
      services::Log(log_, LogSeverity::Warning,
                    fmt::format("cluster: node \"{}\" stopped its heartbeat; its {} room(s) "
                                "left the directory",
                                nodes[i], swept->integer));
    // Zero counts as swept too: the node held no rooms but is gone all the same.
    if (swept->integer >= 0) {
      std::function<void(const std::string&)> heard;
      {
        std::lock_guard lock(mutex_);
        // Copied so that the callback runs without the lock and may ask this directory about
        // nodes.
        heard = node_swept_;
      }
      if (heard) heard(nodes[i]);
    }
  }
  std::set<std::string> draining_nodes;
  for (const RedisReply& r : (*replies)[4].elements) draining_nodes.insert(r.text);
  // Both are replaced under one lock, so AddressOfAnotherNode never pairs the live nodes of one
  // beat with the draining nodes of another.
  std::lock_guard lock(mutex_);
  live_nodes_ = std::move(live);
  draining_nodes_ = std::move(draining_nodes);
  return true;
}

// --- the listener ----------------------------------------------------------

void RedisRoomDirectory::ListenerLoop() {
  // Each round subscribes, loads all rooms and then follows the changes until the connection ends.
  // Messages are not kept for a listener that is away, so every reconnection needs the full load
  // again.
  int backoff_ms = 100;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // Two connections, because a subscribed one cannot be used for ordinary reads.
    std::unique_ptr<RedisClient> subscriber;
    std::unique_ptr<RedisClient> reader;
    bool ok = Connect(subscriber, "listener") && Connect(reader, "listener");
    if (ok) {
      // Subscribed first, then loaded: a change made meanwhile is heard.
      std::optional<RedisReply> reply = subscriber->Command({"SUBSCRIBE", K("changes")});
      ok = reply && !reply->IsError() && LoadOthers(*reader);
      TellElsewhereChanged();
    }
    if (ok) {
      backoff_ms = 100;
      std::shared_ptr<RedisClient> shared(std::move(subscriber));
      shared->WaitWithoutTimeout();
      {
        // Must come before the check of stopping_ below. The destructor sets stopping_ first and
        // looks at listening_ second, so at least one side sees the other and the wait is sure to
        // end.
        std::lock_guard lock(cache_mutex_);
        listening_ = shared;
      }
      {
        // Stopped while connecting: the interrupt may have missed us.
        std::lock_guard lock(mutex_);
        if (stopping_) ok = false;
      }
      while (ok) {
        std::optional<RedisReply> push = shared->NextPush();
        if (!push) break;
        // A published message arrives as three elements: the kind, the channel and the payload.
        if (push->type != RedisReply::Type::Array || push->elements.size() != 3) continue;
        const std::string& message = push->elements[2].text;
        const size_t a = message.find('\t');
        // Without a first tab, b is npos as well and the message is skipped. In "put\tn1\tarena",
        // a is 3 and b is 6, giving "put", "n1" and "arena". The name is all that follows the
        // second tab, so it may contain tabs itself.
        const size_t b = a == std::string::npos ? a : message.find('\t', a + 1);
        if (b == std::string::npos) continue;
        const std::string verb = message.substr(0, a);
        const std::string node = message.substr(a + 1, b - a - 1);
        const std::string name = message.substr(b + 1);
        // This node's own rooms live in local_; caching them too would count their users' places
        // twice.
        if (node == settings_.node_id) continue;
        if (verb == "put")
          ReadRecord(*reader, name);
        else if (verb == "del")
          Forget(name);
        else if (verb == "gone")
          ForgetNode(node);
        TellElsewhereChanged();
      }
      std::lock_guard lock(cache_mutex_);
      listening_.reset();
    }
    // Also reached after a session that worked, which then pauses 100 ms before connecting again,
    // as its success reset the backoff.
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    wake_.wait_for(lock, std::chrono::milliseconds(backoff_ms), [&] { return stopping_; });
    backoff_ms = std::min(backoff_ms * 2, 2000);
  }
}

// Rebuilds the cache from nothing, so rooms that vanished while nobody listened go as well. The
// names are fetched before anything is cleared: if that fails, the old cache stays.
bool RedisRoomDirectory::LoadOthers(RedisClient& reader) {
  std::optional<RedisReply> names = reader.Command({"ZRANGE", K("rooms"), "0", "-1"});
  if (!names || names->type != RedisReply::Type::Array) return false;
  {
    std::lock_guard lock(cache_mutex_);
    // Rooms listed until now are marked as changed before the clearing, or the watcher would never
    // hear of those that do not come back.
    for (const auto& [name, record] : others_)
      if (record.IsListed()) elsewhere_changed_.insert(name);
    others_.clear();
    others_places_.clear();
  }
  // Read one at a time without the lock, so lookups go on meanwhile and may see a cache that is
  // only partly filled.
  for (const RedisReply& name : names->elements) ReadRecord(reader, name.text);
  return true;
}

// Reads the room as it is now and does not rely on what the message said, so late or repeated
// messages end in the same state.
void RedisRoomDirectory::ReadRecord(RedisClient& reader, const std::string& name) {
  std::optional<std::vector<RedisReply>> replies =
      reader.Pipeline({{"HGETALL", K("room:" + name)}, {"LRANGE", K("seats:" + name), "0", "-1"}});
  if (!replies) return;
  const RedisReply& fields = (*replies)[0];
  // Redis answers with no fields for a key that does not exist: the room was removed after its
  // name was heard.
  if (fields.elements.empty()) return Forget(name);
  DirectoryRecord record;
  record.name = name;
  // HGETALL gives names and values in turn, hence the steps of two.
  for (size_t i = 0; i + 1 < fields.elements.size(); i += 2) {
    const std::string& key = fields.elements[i].text;
    const std::string& value = fields.elements[i + 1].text;
    if (key == "node")
      record.node = value;
    else if (key == "order")
      std::from_chars(value.data(), value.data() + value.size(), record.order);
    else if (key == "created")
      std::from_chars(value.data(), value.data() + value.size(), record.created_ms);
    else if (key == "open")
      record.is_open = value == "1";
    else if (key == "visible")
      record.is_visible = value == "1";
    else if (key == "kind")
      record.kind = static_cast<RoomKind>(std::clamp(ToInt(value), 0, 3));
    else if (key == "max")
      record.max_players = ToInt(value);
    else if (key.rfind("p:", 0) == 0)
      if (auto decoded = DecodeValue(value)) record.lobby_properties[key.substr(2)] = *decoded;
  }
  for (const RedisReply& user : (*replies)[1].elements) record.users.push_back(user.text);
  // LoadOthers passes every room's name, this node's included, and those must stay out of the
  // cache.
  if (record.node == settings_.node_id) return;
  // Takes the old copy's users off the counts before the new ones are added. It also marks a room
  // that was listed, so one that has just become unlisted is still reported. Forget takes
  // cache_mutex_ itself, so the lock comes after it.
  Forget(name);
  std::lock_guard lock(cache_mutex_);
  // Counted before the record is moved into the cache, which empties it.
  for (const std::string& user : record.users) ++others_places_[user];
  if (record.IsListed()) elsewhere_changed_.insert(name);
  others_[name] = std::move(record);
}

// Drops a cached room together with the places its users held there; an unknown name changes
// nothing, so it can be called for any room.
void RedisRoomDirectory::Forget(const std::string& name) {
  std::lock_guard lock(cache_mutex_);
  auto it = others_.find(name);
  if (it == others_.end()) return;
  if (it->second.IsListed()) elsewhere_changed_.insert(name);
  for (const std::string& user : it->second.users) {
    auto held = others_places_.find(user);
    // A user in two rooms goes from 2 to 1 and stays; at 0 the entry is removed, so the map does
    // not grow with users long gone.
    if (held != others_places_.end() && --held->second <= 0) others_places_.erase(held);
  }
  others_.erase(it);
}

void RedisRoomDirectory::ForgetNode(const std::string& node) {
  {
    // Gone before this node's next heartbeat would have noticed.
    std::lock_guard lock(mutex_);
    live_nodes_.erase(node);
    draining_nodes_.erase(node);
  }
  // Collected first and dropped afterwards: Forget takes cache_mutex_ itself and erases from the
  // map being walked. The names are copies, because Forget's argument must outlive the entry it
  // erases.
  std::vector<std::string> names;
  {
    std::lock_guard lock(cache_mutex_);
    for (const auto& [name, record] : others_)
      if (record.node == node) names.push_back(name);
  }
  for (const std::string& name : names) Forget(name);
}

}  // namespace zelmora::server
