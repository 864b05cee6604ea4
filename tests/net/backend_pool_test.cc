// The backend on its pool of threads, in process so the thread sanitizer
// sees both sides: a write stalled on the database holds up no other
// caller, and many callers at once (logins that share an identity, writes,
// reads, the local social network) leave the accounts consistent.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "running_server.h"
#include "server/temp_dir.h"

namespace zelmora::net_testing {
namespace {

server::ServerConfig PoolConfig(const std::string& db, int backend_threads) {
  server::ServerConfig config = LoopbackConfig();
  config.db_path = db;
  config.backend_threads = backend_threads;
  return config;
}

HttpReply Update(uint16_t port, const std::string& ticket, const std::string& key,
                 const std::string& value) {
  return HttpCall(port, http::verb::post, "/v1/backend/user-data/update",
                  Json{{"data", {{key, value}}}}.dump(), ticket);
}

HttpReply Get(uint16_t port, const std::string& ticket) {
  return HttpCall(port, http::verb::post, "/v1/backend/user-data/get", "{}", ticket);
}

TEST(BackendPool, AWriteStalledOnTheDatabaseHoldsUpNoRead) {
  server_testing::TempDir dir;
  const std::string db = dir.File("server.db");
  Running running(PoolConfig(db, 4));
  const uint16_t port = running.port();
  const auto [writer, writer_id] = HttpLogin(port, "writer", kWorldTitle);
  const auto [reader, reader_id] = HttpLogin(port, "reader", kWorldTitle);
  ASSERT_FALSE(writer.empty());
  ASSERT_FALSE(reader.empty());
  ASSERT_EQ(Update(port, reader, "Stars", "7").status, 200);

  // Another process's transaction holds the database's write lock: the
  // server's next write waits for it (its busy timeout is far longer).
  SQLite::Database other(db, SQLite::OPEN_READWRITE);
  other.exec("BEGIN IMMEDIATE");
  std::atomic<bool> write_done = false;
  std::atomic<int> write_status = 0;
  std::thread stalled([&, ticket = writer] {
    write_status = Update(port, ticket, "Stars", "9").status;
    write_done = true;
  });
  EXPECT_TRUE(MetricsShow(port, "zelmora_backend_queue 1"));

  const HttpReply read = Get(port, reader);
  EXPECT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.json()["result"]["data"]["Stars"]["value"], "7");
  EXPECT_FALSE(write_done) << "the read waited for the stalled write";

  other.exec("COMMIT");
  stalled.join();
  EXPECT_EQ(write_status, 200);
  EXPECT_EQ(Get(port, writer).json()["result"]["data"]["Stars"]["value"], "9");
}

TEST(BackendPool, ManyCallersAtOnceLeaveTheAccountsConsistent) {
  server_testing::TempDir dir;
  Running running(PoolConfig(dir.File("server.db"), 4));
  const uint16_t port = running.port();
  constexpr int kCallers = 8;
  constexpr int kWrites = 12;
  std::vector<std::string> shared_ids(kCallers);
  std::atomic<int> failures = 0;
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      // Every caller logs the same social user in and creates its account
      // if none exists: one account must come out of it.
      const HttpReply social =
          HttpCall(port, http::verb::post, "/v1/social/login",
                   Json{{"account", "shared@device"}, {"permissions", {"public_profile"}}}.dump());
      const HttpReply login = HttpCall(port, http::verb::post, "/v1/backend/login/social",
                                       Json{{"title_id", kWorldTitle},
                                            {"access_token", social.json()["result"]["token"]},
                                            {"create_account", true}}
                                           .dump());
      const Json result = login.json()["result"];
      if (login.status != 200 || !result.is_object()) {
        ++failures;
        return;
      }
      shared_ids[c] = result.value("player_id", "");
      const auto [ticket, id] = HttpLogin(port, "device-" + std::to_string(c), kWorldTitle);
      for (int i = 0; i < kWrites; ++i)
        if (Update(port, ticket, "K" + std::to_string(i), std::to_string(c * 100 + i)).status !=
            200)
          ++failures;
      const Json data = Get(port, ticket).json()["result"]["data"];
      for (int i = 0; i < kWrites; ++i)
        if (data["K" + std::to_string(i)]["value"] != std::to_string(c * 100 + i)) ++failures;
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(std::set<std::string>(shared_ids.begin(), shared_ids.end()).size(), 1u);
  EXPECT_FALSE(shared_ids.front().empty());
}

}  // namespace
}  // namespace zelmora::net_testing
