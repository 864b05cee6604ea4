// A hostile client against a real zelmora-server process on loopback: each
// test runs one attack, bounded in count and time, from another loopback
// address (127.0.0.2 and up) while a healthy client on 127.0.0.1 pings the
// room service, and checks that the attack's budget answered, that the
// healthy client's p99 stayed under 50 ms, and that the server's memory
// (VmRSS) came back within 10% of where it started.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/raw_client.h"
#include "server/server_process.h"

namespace zelmora::abuse {
namespace {

using net_testing::HttpCall;
using net_testing::HttpLogin;
using net_testing::HttpReply;
using net_testing::Json;
using net_testing::RawWebSocket;
using server_testing::ServerProcess;
using server_testing::ServerProcessOptions;
using server_testing::TempDir;
namespace http = boost::beast::http;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "A1B2C";
constexpr const char* kApp = "12345678-90ab-cdef-1234-567890abcdef";
constexpr const char* kAttacker = "127.0.0.2";
#ifdef ZELMORA_ABUSE_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// For attacks on what lies behind the room requests' rate: it out of the way.
const Json kUnlimitedRooms = {
    {"room_rate_per_connection", {{"per_second", 100000}, {"burst", 100000}}},
    {"room_rate_per_account", {{"per_second", 100000}, {"burst", 100000}}}};

// Kilobytes of the process's resident memory.
long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

// A room-service token for a new or existing custom-id account.
std::string RoomToken(uint16_t port, const std::string& custom_id, std::string* player,
                      const std::string& source = "") {
  auto [ticket, id] = HttpLogin(port, custom_id, kTitle, source);
  if (player) *player = id;
  if (ticket.empty()) return {};
  const HttpReply r = HttpCall(port, http::verb::post, "/v1/backend/room-token",
                               Json{{"app_id", kApp}}.dump(), ticket, source);
  return r.json()["result"]["value"];
}

// A request to create a room open to four, named `name` (empty: the
// server names it), keeping places for `ttl_ms`.
std::string CreateRequest(const std::string& name, int ttl_ms) {
  return Json{{"op", "create"},
              {"name", name},
              {"nickname", "m"},
              {"options",
               {{"max_players", 4},
                {"is_visible", true},
                {"is_open", true},
                {"player_ttl_ms", ttl_ms},
                {"custom_properties", Json::object()},
                {"lobby_property_keys", Json::array()}}}}
      .dump();
}

// A WebSocket client authenticated as `custom_id`; null when that failed.
std::unique_ptr<RawWebSocket> Player(uint16_t port, const std::string& custom_id,
                                     const std::string& source = "") {
  std::string id;
  const std::string token = RoomToken(port, custom_id, &id, source);
  if (token.empty()) return nullptr;
  auto ws = std::make_unique<RawWebSocket>(port, source);
  if (!ws->Authenticate(id, token)) return nullptr;
  return ws;
}

// The value of the first /metrics line that starts with `series`.
double Metric(uint16_t port, const std::string& series) {
  const HttpReply r = HttpCall(port, http::verb::get, "/metrics");
  std::istringstream lines(r.body);
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
  return -1;
}

double Refused(uint16_t port, const std::string& budget, const std::string& scope) {
  return Metric(port,
                "zelmora_budget_refused_total{budget=\"" + budget + "\",scope=\"" + scope + "\"}");
}

// The healthy client: pings the room service every 10 ms from 127.0.0.1 and
// keeps every round trip.
class HealthyClient {
 public:
  explicit HealthyClient(uint16_t port) : ws_(Player(port, "healthy-client")) {}
  bool ok() const { return ws_ != nullptr; }

  void Start() {
    running_ = true;
    thread_ = std::thread([this] {
      int64_t t = 0;
      while (running_) {
        const auto sent = Clock::now();
        ws_->Text(Json{{"op", "ping"}, {"t", ++t}}.dump());
        std::optional<Json> pong = ws_->NextOf("pong");
        if (!pong) {
          lost_ = true;
          return;
        }
        samples_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  double P99() {
    if (samples_.empty()) return 1e9;
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  }
  size_t count() const { return samples_.size(); }
  bool lost() const { return lost_; }

 private:
  std::unique_ptr<RawWebSocket> ws_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};
  std::vector<double> samples_;
};

// One server per test, with the default configuration plus `extra`.
class Abuse : public ::testing::Test {
 protected:
  void Start(Json extra = Json::object(), ServerProcessOptions options = {}) {
    // The log stays at warnings (an attack must not fill the disk), so the
    // port is chosen here rather than read from the "listening" line.
    port_ = FreePort();
    Json config = {{"listen", fmt::format("127.0.0.1:{}", port_)}, {"log_level", "warning"}};
    config.update(extra);
    const std::string path = dir_.File("server.json");
    std::ofstream(path) << config.dump();
    options.log_file = dir_.File("server.log");
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--config", path, "--db", dir_.File("server.db")}, options);
    ASSERT_TRUE(WaitForHealth()) << server_->Log();
    healthy_ = std::make_unique<HealthyClient>(port_);
    ASSERT_TRUE(healthy_->ok());
  }

  // Runs the attack while the healthy client pings; then lets the server
  // settle and checks its latency and memory.
  void Attack(const std::string& name, const std::function<void()>& attack) {
    // A first ping round brings the server's buffers to their working size.
    healthy_->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = RssKb(server_->pid());
    const auto started = Clock::now();
    attack();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // What the attack left (closing connections, rooms to reclaim) goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms_));
    healthy_->Stop();
    const long peak = RssKb(server_->pid());
    // The server hands freed memory back every second or so.
    long after = peak;
    for (int i = 0; i < 30 && after > before + before / 10 + kept_kb(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      after = RssKb(server_->pid());
    }
    std::printf(
        "abuse %s: %.1f s, healthy p99 %.2f ms over %zu pings, rss %ld -> %ld kB (%ld after the "
        "settle; %ld kB of it cached pictures)\n",
        name.c_str(), seconds, healthy_->P99(), healthy_->count(), before, after, peak, kept_kb());
    EXPECT_FALSE(healthy_->lost()) << name;
    if (kSanitized) return;
    EXPECT_LT(healthy_->P99(), 50.0) << name;
    // What the server keeps on purpose (pictures it will serve again) is
    // not what an attack left behind.
    const long kept = kept_kb();
    EXPECT_LE(after - kept, before + before / 10) << name << ": memory did not come back";
  }

  long kept_kb() { return static_cast<long>(Metric(port_, "zelmora_picture_cache_bytes") / 1024); }

  static uint16_t FreePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
  }
  bool WaitForHealth() {
    for (int i = 0; i < 500; ++i) {
      try {
        if (HttpCall(port_, http::verb::get, "/healthz").body == "ok\n") return true;
      } catch (const std::exception&) {
      }
      if (server_->Wait(std::chrono::milliseconds(10))) return false;
    }
    return false;
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  uint16_t port_ = 0;
  std::unique_ptr<HealthyClient> healthy_;
  int settle_ms_ = 500;
};

TEST_F(Abuse, AccountCreationIsBudgetedPerAddress) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::atomic<int> created{0};
  Attack("account creation", [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 250; ++i) {
          const HttpReply r = HttpCall(port_, http::verb::post, "/v1/backend/login/custom-id",
                                       Json{{"title_id", kTitle},
                                            {"custom_id", fmt::format("throwaway-{}-{}", t, i)},
                                            {"create_account", true},
                                            {"secret", "throwaway-guest-secret"}}
                                           .dump(),
                                       "", kAttacker);
          if (r.status == 200) ++created;
        }
      });
    for (auto& thread : threads) thread.join();
  });
  // The burst (20) and what trickled back meanwhile, of 1,000 tries.
  EXPECT_LE(created.load(), 25);
  // The budget of new accounts refused the first hundred's excess, the
  // address's login budget most of the rest.
  EXPECT_GT(Refused(port_, "account_creation", "address"), 0);
  EXPECT_GE(Refused(port_, "account_creation", "address") + Refused(port_, "login", "address"),
            900);
  // Another address still creates its account.
  EXPECT_FALSE(HttpLogin(port_, "newcomer", kTitle, "127.0.0.3").first.empty());
}

// Throw-away accounts on the local social network: its users are stored, so
// the logins the budget lets through leave nothing in the server's memory.
TEST_F(Abuse, SocialLoginsAreBudgetedAndKeepNoUsersInMemory) {
  ASSERT_NO_FATAL_FAILURE(Start({{"local_social", true}}));
  std::atomic<int> logged_in{0};
  Attack("social logins", [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 250; ++i) {
          const HttpReply r = HttpCall(port_, http::verb::post, "/v1/social/login",
                                       Json{{"account", fmt::format("throwaway-{}-{}", t, i)},
                                            {"display_name", std::string(100, 'x')},
                                            {"permissions", Json::array({"public_profile"})}}
                                           .dump(),
                                       "", kAttacker);
          if (r.status == 200) ++logged_in;
        }
      });
    for (auto& thread : threads) thread.join();
  });
  // The address's burst (100) and what trickled back, of 1,000 tries.
  EXPECT_LE(logged_in.load(), 110);
  EXPECT_GE(Refused(port_, "login", "address"), 890);
  // Another address still logs in.
  EXPECT_EQ(HttpCall(port_, http::verb::post, "/v1/social/login", Json{{"account", "ann"}}.dump(),
                     "", "127.0.0.3")
                .status,
            200);
}

// Behind a reverse proxy every client comes from 127.0.0.1: with the default
// configuration nobody logs in to the local social network under someone
// else's account, and the database files are the owner's only.
TEST_F(Abuse, BehindAProxyNoOneLogsInAsAnySocialAccount) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::atomic<int> answered{0};
  Attack("social logins through a proxy", [&] {
    for (int i = 0; i < 200; ++i)
      if (HttpCall(port_, http::verb::post, "/v1/social/login",
                   Json{{"account", fmt::format("victim-{}", i)}}.dump())
              .status != 404)
        ++answered;
  });
  EXPECT_EQ(answered.load(), 0);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    const std::string file = dir_.File("server.db") + suffix;
    if (stat(file.c_str(), &info) != 0) continue;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
}

TEST_F(Abuse, LoginsAreBudgetedPerAccountAndPerAddress) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_FALSE(HttpLogin(port_, "victim", kTitle).first.empty());
  std::atomic<int> accepted{0};
  Attack("logins", [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 150; ++i)
          if (!HttpLogin(port_, "victim", kTitle, kAttacker).first.empty()) ++accepted;
      });
    for (auto& thread : threads) thread.join();
  });
  // Of 600, the burst of 20 and what trickled back: the account's login
  // budget (and its request rate) refused the rest.
  EXPECT_LE(accepted.load(), 25);
  EXPECT_GT(Refused(port_, "login", "account"), 0);
  // Another account logs in meanwhile.
  EXPECT_FALSE(HttpLogin(port_, "bystander", kTitle).first.empty());
}

TEST_F(Abuse, RoomCreatesAreBudgetedAndAbandonedRoomsReclaimed) {
  ASSERT_NO_FATAL_FAILURE(Start({{"idle_room_ttl_ms", 300}}));
  settle_ms_ = 1200;
  int created = 0, refused = 0;
  double rooms_during = 0;
  Attack("room creates", [&] {
    std::unique_ptr<RawWebSocket> ws = Player(port_, "room-maker", kAttacker);
    ASSERT_TRUE(ws);
    for (int i = 0; i < 300; ++i) {
      // A place kept for an hour, asked for; the server cuts it.
      ws->Text(CreateRequest("", 3600000));
      for (;;) {
        std::optional<Json> frame = ws->Next();
        ASSERT_TRUE(frame);
        if ((*frame)["ev"] == "joined") {
          ++created;
          EXPECT_LE((*frame)["room"]["player_ttl_ms"].get<int>(), 300000);
          ws->Text(R"({"op":"leave","become_inactive":true})");
          ws->NextOf("connected");
          break;
        }
        if ((*frame)["ev"] == "request_failed") {
          EXPECT_TRUE((*frame)["code"] == "ServiceFull" || (*frame)["code"] == "TooManyRooms")
              << frame->dump();
          ++refused;
          break;
        }
      }
    }
    rooms_during = Metric(port_, "zelmora_rooms");
  });
  // Four places at once per account (given back as abandoned rooms are
  // reclaimed), and creates beyond the burst refused.
  EXPECT_LE(created, 24);
  EXPECT_GE(refused, 290);
  EXPECT_GE(Refused(port_, "room_create", "account"), 250);
  EXPECT_LE(rooms_during, 4);
  // None of those rooms has a connected player: they are gone.
  EXPECT_EQ(Metric(port_, "zelmora_rooms"), 0);
}

TEST_F(Abuse, CodeGuessesAreBudgetedPerAccountAndPerAddress) {
  ASSERT_NO_FATAL_FAILURE(Start());
  int missed = 0, refused = 0;
  Attack("code guesses", [&] {
    for (int account = 0; account < 4; ++account) {
      std::unique_ptr<RawWebSocket> ws =
          Player(port_, fmt::format("guesser-{}", account), kAttacker);
      ASSERT_TRUE(ws);
      for (int i = 0; i < 50; ++i) {
        ws->Text(
            Json{{"op", "join"}, {"name", fmt::format("CODE{:04}", i)}, {"nickname", "g"}}.dump());
        std::optional<Json> answer = ws->NextOf("request_failed");
        ASSERT_TRUE(answer);
        if ((*answer)["code"] == "RoomNotFound") ++missed;
        if ((*answer)["code"] == "ServiceFull") ++refused;
      }
    }
  });
  // Ten wrong guesses per account, thirty per address, of 200.
  EXPECT_LE(missed, 36);
  EXPECT_GE(refused, 165);
  EXPECT_GT(Refused(port_, "code_guess", "account"), 0);
  EXPECT_GT(Refused(port_, "code_guess", "address"), 0);
}

TEST_F(Abuse, UndecodableFramesCloseTheConnectionAndForgeNoLogLine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  int closed = 0, errors = 0;
  Attack("undecodable frames", [&] {
    for (int c = 0; c < 10; ++c) {
      RawWebSocket ws(port_, kAttacker);
      // A quote and a newline in the op: no line of the log may start
      // with what follows them.
      const std::string forged = "{\"op\":\"x\\\"\\nlevel=error event=forged\"}";
      for (int i = 0; i < 500; ++i) {
        try {
          ws.Text(i % 2 ? forged : "not json");
        } catch (const std::exception&) {
          break;  // closed by the server
        }
      }
      for (;;) {
        std::optional<Json> frame = ws.Next();
        if (!frame) break;
        if ((*frame)["ev"] == "error") ++errors;
      }
      if (ws.reason().code == boost::beast::websocket::close_code::policy_error) ++closed;
    }
  });
  // Every connection closed within its budget (20), and the address's (50)
  // closes the later ones at once.
  EXPECT_EQ(closed, 10);
  EXPECT_LE(errors, 10 * 21);
  EXPECT_GT(Refused(port_, "bad_frame", "connection"), 0);
  EXPECT_GT(Refused(port_, "bad_frame", "address"), 0);
  const std::string log = server_->Log();
  EXPECT_LT(log.size(), 200u * 1024) << "the log grew without bound";
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.starts_with("time=")) << line;
  }
}

TEST_F(Abuse, AFullEventCacheEndsTheMatchAndStillFitsAJoiner) {
  ASSERT_NO_FATAL_FAILURE(Start(kUnlimitedRooms));
  int cached = 0;
  bool full = false;
  Attack("event cache", [&] {
    std::unique_ptr<RawWebSocket> maker = Player(port_, "cache-filler", kAttacker);
    ASSERT_TRUE(maker);
    maker->Text(CreateRequest("CACHE", 0));
    ASSERT_TRUE(maker->NextOf("joined"));
    const std::string kilobyte(1000, 'x');
    // The old count limit alone (4,096 events of 1 KiB) let a cache outgrow
    // a joiner's 4 MiB queue.
    for (int i = 0; i < 4096 && !full; ++i) {
      maker->Text(
          Json{{"op", "raise_event"}, {"code", 7}, {"payload", {{"s", kilobyte}}}, {"cache", true}}
              .dump());
      if (i % 50 == 49 || i > 200) {
        maker->Text(R"({"op":"ping","t":0})");
        for (;;) {
          std::optional<Json> frame = maker->Next();
          ASSERT_TRUE(frame);
          if ((*frame)["ev"] == "pong") break;
          if ((*frame)["ev"] == "request_failed" && (*frame)["code"] == "EventCacheFull")
            full = true;
        }
      }
      if (!full) cached = i + 1;
    }
    // The match is over: the room closed; a rejoin-like join by its owner's
    // second device is refused as closed, and a player already in it sees
    // the close. The cache stays small enough to replay.
    std::unique_ptr<RawWebSocket> joiner = Player(port_, "cache-filler-2", kAttacker);
    ASSERT_TRUE(joiner);
    joiner->Text(R"({"op":"join","name":"CACHE","nickname":"j"})");
    std::optional<Json> answer = joiner->NextOf("request_failed");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["code"], "RoomClosed");
  });
  EXPECT_TRUE(full);
  EXPECT_LT(cached, 300);  // 256 KiB of about 1 KiB events
}

TEST_F(Abuse, AJoinerReplaysAFullCacheWithoutBeingClosed) {
  ASSERT_NO_FATAL_FAILURE(Start(kUnlimitedRooms));
  Attack("cache replay", [&] {
    std::unique_ptr<RawWebSocket> maker = Player(port_, "replayer", kAttacker);
    ASSERT_TRUE(maker);
    maker->Text(CreateRequest("REPLAY", 60000));
    ASSERT_TRUE(maker->NextOf("joined"));
    const std::string kilobyte(1000, 'y');
    for (int i = 0; i < 240; ++i)
      maker->Text(
          Json{{"op", "raise_event"}, {"code", 7}, {"payload", {{"s", kilobyte}}}, {"cache", true}}
              .dump());
    maker->Text(R"({"op":"ping","t":0})");
    ASSERT_TRUE(maker->NextOf("pong"));
    // The joiner reads nothing for a while: the whole replay waits in its
    // queue, which it fits.
    std::unique_ptr<RawWebSocket> joiner = Player(port_, "replay-joiner", kAttacker);
    ASSERT_TRUE(joiner);
    joiner->Text(R"({"op":"join","name":"REPLAY","nickname":"j"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::optional<Json> joined = joiner->NextOf("joined");
    ASSERT_TRUE(joined);
    const int events = (*joined)["cached_events"];
    EXPECT_EQ(events, 240);
    int replayed = 0;
    while (replayed < events) {
      std::optional<Json> frame = joiner->Next();
      ASSERT_TRUE(frame) << "closed after " << replayed << " events";
      if ((*frame)["ev"] == "event") ++replayed;
    }
  });
}

TEST_F(Abuse, APeerThatDoesNotReadIsCutAndItsMemoryFreed) {
  Json config = kUnlimitedRooms;
  config["write_timeout_ms"] = 1000;
  ASSERT_NO_FATAL_FAILURE(Start(config));
  settle_ms_ = 2500;
  Attack("peer that does not read", [&] {
    std::unique_ptr<RawWebSocket> sender = Player(port_, "flooder", kAttacker);
    ASSERT_TRUE(sender);
    sender->Text(CreateRequest("FLOOD", 0));
    ASSERT_TRUE(sender->NextOf("joined"));
    std::unique_ptr<RawWebSocket> sleeper = Player(port_, "sleeper", kAttacker);
    ASSERT_TRUE(sleeper);
    const int small = 4096;
    ::setsockopt(sleeper->socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sleeper->Text(R"({"op":"join","name":"FLOOD","nickname":"s"})");
    ASSERT_TRUE(sleeper->NextOf("joined"));
    // From here on the sleeper reads nothing while 12 MB are sent to it.
    const std::string kilobyte(1000, 'z');
    for (int i = 0; i < 12000; ++i)
      sender->Text(Json{{"op", "raise_event"}, {"code", 7}, {"payload", {{"s", kilobyte}}}}.dump());
    sender->Text(R"({"op":"ping","t":0})");
    ASSERT_TRUE(sender->NextOf("pong"));
  });
  EXPECT_GE(Metric(port_, "zelmora_slow_consumers_closed_total") +
                Metric(port_, "zelmora_write_timeouts_total"),
            1);
  // Only the healthy client and the sender are left.
  EXPECT_LE(Metric(port_, "zelmora_connections{kind=\"websocket\"}"), 2);
}

// A lobby member as the client keeps it: the names its list shows, from
// the whole lists and the changes it read, and what reading them cost.
struct LobbyView {
  std::set<std::string> names;
  size_t updates = 0;
  size_t bytes = 0;

  void Apply(const Json& frame) {
    bytes += frame.dump().size();
    if (frame["ev"] == "room_list") {
      ++updates;
      names.clear();
      for (const Json& room : frame["rooms"]) names.insert(room["name"].get<std::string>());
    } else if (frame["ev"] == "room_list_changed") {
      ++updates;
      for (const Json& room : frame["updated"]) names.insert(room["name"].get<std::string>());
      for (const Json& name : frame["removed"]) names.erase(name.get<std::string>());
    }
  }
  // Reads until the answer to a ping: everything sent before it.
  bool ReadAll(RawWebSocket& ws) {
    ws.Text(R"({"op":"ping","t":1})");
    for (;;) {
      std::optional<Json> frame = ws.Next();
      if (!frame) return false;
      if ((*frame)["ev"] == "pong") return true;
      Apply(*frame);
    }
  }
};

TEST_F(Abuse, ToggledRoomsReachTheLobbyAsChangesWithinEachMembersRate) {
  ASSERT_NO_FATAL_FAILURE(Start(kUnlimitedRooms));
  settle_ms_ = 1500;  // members behind catch up at the next ticks
  std::unique_ptr<RawWebSocket> toggler = Player(port_, "toggler", kAttacker);
  ASSERT_TRUE(toggler);
  toggler->Text(CreateRequest("TOGGLED", 0));
  ASSERT_TRUE(toggler->NextOf("joined"));
  // Five members: four read as they go, one reads nothing until the end.
  std::vector<std::unique_ptr<RawWebSocket>> members;
  std::vector<LobbyView> views(5);
  for (int i = 0; i < 5; ++i) {
    members.push_back(Player(port_, fmt::format("lobby-{}", i), "127.0.0.3"));
    ASSERT_TRUE(members.back());
    members.back()->Text(R"({"op":"join_lobby","changes":true})");
    ASSERT_TRUE(views[i].ReadAll(*members.back()));
    ASSERT_EQ(views[i].names.count("TOGGLED"), 1u);
  }
  const auto started = Clock::now();
  Attack("lobby toggling", [&] {
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
      readers.emplace_back([&, i] {
        while (!done) ASSERT_TRUE(views[i].ReadAll(*members[i]));
      });
    for (int i = 0; i < 1000; ++i)
      toggler->Text(Json{{"op", "set_flags"}, {"visible", i % 2 == 1}}.dump());
    LobbyView own;  // the toggler's own flags_changed notices
    const bool answered = own.ReadAll(*toggler);
    done = true;
    for (auto& reader : readers) reader.join();
    ASSERT_TRUE(answered);
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  // The last toggle made the room visible: every member's list shows it,
  // the slow one's too, and none was closed.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(views[i].ReadAll(*members[i])) << "member " << i << " was closed";
    EXPECT_EQ(views[i].names.count("TOGGLED"), 1u) << i;
    // The burst (20) and five a second, of 1,000 toggles.
    EXPECT_LE(views[i].updates, 22 + 5 * seconds) << i;
    std::printf("abuse lobby toggling: member %d got %zu updates, %zu bytes in %.1f s\n", i,
                views[i].updates, views[i].bytes, seconds);
  }
}

TEST_F(Abuse, ConnectionsBeyondTheDescriptorLimitAreRefusedAndCounted) {
  ServerProcessOptions options;
  options.max_files = 256;
  ASSERT_NO_FATAL_FAILURE(Start(Json::object(), options));
  EXPECT_NE(server_->Log().find("event=max_connections_lowered"), std::string::npos)
      << server_->Log();
  settle_ms_ = 300;
  Attack("idle connections", [&] {
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> idle;
    for (int i = 0; i < 400; ++i) {
      asio::ip::tcp::socket socket(io);
      boost::system::error_code ec;
      socket.open(asio::ip::tcp::v4(), ec);
      socket.bind({asio::ip::make_address("127.0.0.3"), 0}, ec);
      socket.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
      if (!ec) idle.push_back(std::move(socket));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  EXPECT_GE(Metric(port_, "zelmora_connections_refused_total"), 100);
  const HttpReply health = HttpCall(port_, http::verb::get, "/healthz");
  EXPECT_EQ(health.body, "ok\n");
}

TEST_F(Abuse, ConnectionsFromOneAddressBeyondItsLimitAreRefusedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({{"max_connections_per_address", 50}}));
  settle_ms_ = 300;
  int closed_at_once = 0;
  Attack("connections from one address", [&] {
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> held;
    for (int i = 0; i < 200; ++i) {
      asio::ip::tcp::socket socket(io);
      boost::system::error_code ec;
      socket.open(asio::ip::tcp::v4(), ec);
      socket.bind({asio::ip::make_address("127.0.0.2"), 0}, ec);
      socket.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
      if (!ec) held.push_back(std::move(socket));
    }
    // Past the limit the server closes the connection without a word: the
    // read ends at once instead of waiting for the idle cut.
    for (size_t i = 50; i < held.size(); ++i) {
      net_testing::SetReadTimeout(held[i], 2);
      char byte = 0;
      boost::system::error_code ec;
      held[i].read_some(asio::buffer(&byte, 1), ec);
      if (ec == asio::error::eof || ec == asio::error::connection_reset) ++closed_at_once;
    }
    // Another address is served meanwhile.
    EXPECT_EQ(HttpCall(port_, http::verb::get, "/healthz", "", "", "127.0.0.3").body, "ok\n");
  });
  EXPECT_EQ(closed_at_once, 150);
  EXPECT_EQ(Metric(port_, "zelmora_connections_refused_per_address_total"), 150);
  // The address's slots came back with its connections.
  EXPECT_EQ(HttpCall(port_, http::verb::get, "/healthz", "", "", "127.0.0.2").body, "ok\n");
}

TEST_F(Abuse, LargePicturesDoNotStallOtherPlayersData) {
  ASSERT_NO_FATAL_FAILURE(Start({{"local_social", true}}));
  const auto [ticket, id] = HttpLogin(port_, "reader", kTitle);
  ASSERT_FALSE(ticket.empty());
  std::vector<double> reads;
  // One small picture first: the encoder's first use (its code, its
  // tables) is not what the attack leaves behind.
  HttpCall(port_, http::verb::get, "/v1/social/picture?url=local-social%3A%2F%2Fpicture%2F1");
  Attack("large pictures", [&] {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 3; ++i) {
          const std::string url = fmt::format(
              "local-social%3A%2F%2Fpicture%2F{}%3Fwidth%3D2048%26height%3D2048", t * 10 + i % 2);
          HttpCall(port_, http::verb::get, "/v1/social/picture?url=" + url, "", "", kAttacker);
        }
      });
    std::thread reader([&] {
      while (!done) {
        const auto started = Clock::now();
        const HttpReply r =
            HttpCall(port_, http::verb::post, "/v1/backend/user-data/get",
                     Json{{"player_id", ""}, {"keys", Json::array()}}.dump(), ticket);
        EXPECT_EQ(r.status, 200);
        reads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        // Within the account's request rate (20/s).
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
      }
    });
    for (auto& thread : threads) thread.join();
    done = true;
    reader.join();
  });
  ASSERT_FALSE(reads.empty());
  std::sort(reads.begin(), reads.end());
  const double p99 = reads[std::min(reads.size() - 1, reads.size() * 99 / 100)];
  std::printf("abuse large pictures: data reads p99 %.2f ms over %zu reads\n", p99, reads.size());
  if (!kSanitized) {
    EXPECT_LT(p99, 50.0);
  }
}

}  // namespace
}  // namespace zelmora::abuse
