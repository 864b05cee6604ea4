// zelmora-server as a process: an acknowledged write survives kill -9 right
// after the acknowledgement (on SQLite and on PostgreSQL), SIGTERM stops it cleanly, and a broken
// database stops it with a clear message without touching the file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/server_config.h"
#include "server/server_process.h"
#include "server/test_postgres.h"
#include "services/net/boost_asio.h"

namespace zelmora::server {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using Json = nlohmann::json;
using server_testing::ServerProcess;
using server_testing::TempDir;

// A minimal HTTP/1.1 POST on a fresh connection: status and body.
std::pair<int, Json> Post(uint16_t port, const std::string& path, const Json& body,
                          const std::string& bearer = "") {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const std::string text = body.dump();
  // Connection: close makes the server end the connection after its answer, so the loop below can
  // read to the end without looking at a content length.
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!bearer.empty()) request += "Authorization: Bearer " + bearer + "\r\n";
  request += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  asio::write(socket, asio::buffer(request));
  std::string answer;
  boost::system::error_code ec;
  char chunk[4096];
  for (;;) {
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    // The end of the stream arrives as an error too, so a finished answer and a broken connection
    // both leave the loop here. Whatever was read until then is still evaluated.
    if (ec) break;
    answer.append(chunk, n);
  }
  // In "HTTP/1.1 200 OK" the status takes the three characters from position 9. An answer too
  // short to hold them gives 0, which no caller takes for success.
  const int status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
  const size_t body_at = answer.find("\r\n\r\n");
  // With exceptions turned off, a body that is not JSON yields a discarded value instead of
  // throwing, so the caller can still check the status.
  Json json = body_at == std::string::npos
                  ? Json()
                  : Json::parse(answer.substr(body_at + 4), nullptr, false);
  return {status, json};
}

// Port 0 lets the system pick a free port, so each test has to ask WaitForPort for the real one
// before it connects.
std::vector<std::string> Args(const std::string& db) {
  return {"--listen", "127.0.0.1:0", "--db", db, "--log-level", "info"};
}

// A server on either store, its storage kept across the processes one test starts.
class StoreProcessTest : public server_testing::StoreParamTest {
 protected:
  void SetUp() override {
    StoreParamTest::SetUp();
    if (!schema_) return;
    // With PostgreSQL there is no database file to keep the key beside, so the config names one in
    // the test's directory. All processes of one test then share the signing key, which keeps
    // tickets valid across restarts. The temporary stream closes at the end of the statement, so
    // the file is complete before a server reads it.
    std::ofstream(dir_.File("server.json"))
        << Json{{"signing_key_file", dir_.File("server.key")}}.dump();
  }
  std::vector<std::string> ServerArgs() const {
    if (GetParam() != StoreKind::Postgres) return Args(dir_.File("server.db"));
    return {"--listen", "127.0.0.1:0",       "--store",  "postgres",
            "--pg",     schema_->conninfo(), "--config", dir_.File("server.json")};
  }

  // Belongs to the fixture rather than to one process, so each server that a test starts finds the
  // same database, config and key.
  TempDir dir_;
};

TEST_P(StoreProcessTest, AnAcknowledgedWriteSurvivesKill9RightAfterIt) {
  std::string ticket;
  int written = 0;
  // The counter written runs on across the rounds: three rounds of ten writes give K0 to K29, and
  // a fourth process reads them all back.
  for (int round = 0; round < 3; ++round) {
    ServerProcess server(ServerArgs());
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Log();
    auto [status, login] = Post(port, "/v1/backend/login/custom-id",
                                {{"title_id", "A1B2C"},
                                 {"custom_id", "dev"},
                                 {"create_account", true},
                                 {"secret", "dev/guest-secret-0123456789"}});
    ASSERT_EQ(status, 200) << login.dump();
    // Only the first round may create the account. Later rounds send the same id and secret and
    // must find it, which shows that the account itself outlived the kill.
    EXPECT_EQ(login["result"]["newly_created"], round == 0);
    ticket = login["result"]["session_ticket"];
    // Everything acknowledged before the kill must be there afterwards.
    for (int i = 0; i < 10; ++i, ++written) {
      auto [s, r] =
          Post(port, "/v1/backend/user-data/update",
               {{"data", {{"K" + std::to_string(written), std::to_string(written)}}}}, ticket);
      ASSERT_EQ(s, 200) << r.dump();
    }
    // SIGKILL cannot be caught, so no shutdown code gets a chance to save anything late.
    server.Signal(SIGKILL);
    // The old process must be gone before the next one opens the same storage.
    ASSERT_TRUE(server.Wait(std::chrono::seconds(5)));
  }
  ServerProcess server(ServerArgs());
  const uint16_t port = server.WaitForPort();
  ASSERT_NE(port, 0) << server.Log();
  // The session ticket of the killed run still opens the account: the key file outlived it.
  auto [status, data] = Post(port, "/v1/backend/user-data/get", Json::object(), ticket);
  ASSERT_EQ(status, 200) << data.dump();
  for (int i = 0; i < written; ++i)
    EXPECT_EQ(data["result"]["data"]["K" + std::to_string(i)]["value"], std::to_string(i)) << i;
}

// Writers at once share commits: a kill -9 while many are in flight loses
// none that was acknowledged.
TEST_P(StoreProcessTest, ConcurrentAcknowledgedWritesSurviveKill9) {
  constexpr int kWriters = 12;
  std::vector<std::string> tickets(kWriters);
  std::vector<std::atomic<int>> acknowledged(kWriters);
  {
    ServerProcess server(ServerArgs());
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Log();
    for (int w = 0; w < kWriters; ++w) {
      auto [status, login] = Post(port, "/v1/backend/login/custom-id",
                                  {{"title_id", "A1B2C"},
                                   {"custom_id", "writer-" + std::to_string(w)},
                                   {"create_account", true},
                                   {"secret", "writer-guest-secret-0123456789"}});
      ASSERT_EQ(status, 200) << login.dump();
      tickets[w] = login["result"]["session_ticket"];
    }
    std::atomic<bool> killed = false;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&, w] {
        // Each writer's keys in order; the count says how many were acknowledged.
        for (int i = 0; !killed && i < 30; ++i) {
          const int status =
              Post(port, "/v1/backend/user-data/update",
                   {{"data", {{"K" + std::to_string(i), std::to_string(i)}}}}, tickets[w])
                  .first;
          if (status != 200) break;
          // A writer sends its keys one after another and stops at the first failure, so a count
          // of 7 means that K0 to K6 were all acknowledged, without gaps.
          acknowledged[w] = i + 1;
        }
      });
    const auto total = [&] {
      int sum = 0;
      for (const auto& a : acknowledged) sum += a;
      return sum;
    };
    // The kill waits for 120 of at most 360 writes, so that plenty can still be under way. The
    // deadline keeps the test from hanging if writers give up early; the check of the total after
    // the join then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (total() < kWriters * 10 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.Signal(SIGKILL);
    killed = true;
    for (auto& writer : writers) writer.join();
    ASSERT_TRUE(server.Wait(std::chrono::seconds(5)));
    EXPECT_GE(total(), kWriters * 10);
  }
  ServerProcess server(ServerArgs());
  const uint16_t port = server.WaitForPort();
  ASSERT_NE(port, 0) << server.Log();
  for (int w = 0; w < kWriters; ++w) {
    auto [status, data] = Post(port, "/v1/backend/user-data/get", Json::object(), tickets[w]);
    ASSERT_EQ(status, 200) << data.dump();
    // Checks acknowledged keys only. A write may have been stored while its answer was lost in the
    // kill, so one key more than the count is no error.
    for (int i = 0; i < acknowledged[w]; ++i)
      EXPECT_EQ(data["result"]["data"]["K" + std::to_string(i)]["value"], std::to_string(i))
          << "writer " << w << " key " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreProcessTest, ::testing::Values(StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, StoreProcessTest, ::testing::Values(StoreKind::Postgres));

// The local social network answers only when configured; a backend account
// linked to one of its users is found again after a restart.
TEST(ServerProcess, ALocalSocialAccountIsFoundAfterARestart) {
  TempDir dir;
  std::string player, token, user;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> args = Args(dir.File("server.db"));
    args.push_back("--local-social");
    ServerProcess server(args);
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Log();
    auto [status, social] = Post(port, "/v1/social/login",
                                 {{"account", "alice@device"},
                                  {"display_name", "Alice"},
                                  {"permissions", Json::array({"public_profile"})}});
    ASSERT_EQ(status, 200) << social.dump();
    if (round == 0) {
      token = social["result"]["token"];
      user = social["result"]["user_id"];
    }
    // Trivially true in the first round, which has just set user. In the second it shows that the
    // same account name leads to the same stored user.
    EXPECT_EQ(social["result"]["user_id"], user);
    // After the restart the token from before it still logs in: the local
    // social network's users are stored, not kept in memory.
    auto [login_status, login] =
        Post(port, "/v1/backend/login/social",
             {{"title_id", "A1B2C"}, {"access_token", token}, {"create_account", round == 0}});
    // The second round does not allow creating an account, so this login can only succeed through
    // the link saved before the restart.
    ASSERT_EQ(login_status, 200) << login.dump();
    if (round == 0) player = login["result"]["player_id"];
    EXPECT_EQ(login["result"]["player_id"], player);
  }
  // Same database, but without --local-social: the stored users are still there, yet the route
  // answers 404.
  ServerProcess without(Args(dir.File("server.db")));
  const uint16_t port = without.WaitForPort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(Post(port, "/v1/social/login", {{"account", "alice@device"}}).first, 404);
}

TEST(ServerProcess, SigtermStopsCleanlyAndLogsNoSecret) {
  TempDir dir;
  ServerProcess server(Args(dir.File("server.db")));
  const uint16_t port = server.WaitForPort();
  ASSERT_NE(port, 0);
  auto [status, login] = Post(port, "/v1/backend/login/custom-id",
                              {{"title_id", "A1B2C"},
                               {"custom_id", "dev"},
                               {"create_account", true},
                               {"secret", "dev/guest-secret-0123456789"}});
  ASSERT_EQ(status, 200);
  server.Signal(SIGTERM);
  const std::optional<int> exit = server.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(exit);
  // Death by the signal itself would fail WIFEXITED, so the server has to handle SIGTERM and
  // return 0.
  EXPECT_TRUE(WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
  const std::string log = server.Log();
  EXPECT_NE(log.find("event=server_stopped"), std::string::npos) << log;
  std::ifstream key_file(dir.File("server.db.key"));
  std::string key;
  key_file >> key;
  // Guards the search below: find returns 0 for an empty key, so a key file that could not be read
  // would look like a leaked key.
  ASSERT_GE(key.size(), 32u);
  EXPECT_EQ(log.find(key), std::string::npos);
  EXPECT_EQ(log.find(login["result"]["session_ticket"].get<std::string>()), std::string::npos);
}

TEST(ServerProcess, ABrokenDatabaseStopsTheStartWithAReasonAndStaysUntouched) {
  TempDir dir;
  const std::string db = dir.File("broken.db");
  // These bytes lack the header by which SQLite knows its own files.
  std::ofstream(db) << std::string(4096, 'x');
  ServerProcess server(Args(db));
  // Port 0 means that the server never came to listen.
  EXPECT_EQ(server.WaitForPort(), 0);
  const std::optional<int> exit = server.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(exit);
  EXPECT_TRUE(WIFEXITED(*exit) && WEXITSTATUS(*exit) == 1);
  EXPECT_NE(server.Log().find("cannot open the database"), std::string::npos) << server.Log();
  std::ifstream in(db, std::ios::binary);
  // Compares the whole content, so a truncated, extended or newly initialised file fails as well.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

}  // namespace
}  // namespace zelmora::server
