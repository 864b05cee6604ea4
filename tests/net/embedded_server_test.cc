// The embedded default: a server started inside the process on a free
// loopback port, with its files in a data folder, reached through the network
// clients; a drop is reported as ConnectionLost and the client connects again
// once a server is back.

#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "raw_client.h"
#include "server/embedded_server.h"

namespace zelmora::net_testing {
namespace {

namespace fs = std::filesystem;

// Joins the network clients to a test's own thread: they hand their callbacks to a queue, and
// nothing in it runs until RunUntil drains it. A test starts a server, points a device at its
// address, issues calls and waits on a flag that a callback sets, so the flags need no locking.
// Connect chains login, room token and room connection, each begun by the callback of the one
// before. The callbacks hold pointers into the device, which therefore must stay in place while
// calls are pending.
struct Device {
  explicit Device(const std::string& address)
      : network(std::make_shared<services::net::NetworkThread>()),
        rooms(network, {.server = address, .ping_interval_ms = 100}, Post()),
        backend(network, {.server = address}, Post()) {
    rooms.AddListener(&heard);
  }
  services::net::MainThreadPost Post() {
    return [this](std::function<void()> task) { queue.Post(std::move(task)); };
  }
  bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      // Draining comes before the check, because the condition usually depends on a callback that
      // is still queued. False means that the time ran out.
      queue.Drain();
      if (done()) return true;
      queue.WaitBriefly();
    }
    return false;
  }
  void Connect(const std::string& custom_id) {
    backend.LoginWithCustomId(
        {"A1B2C", custom_id, true, custom_id + "/guest-secret-0123456789"},
        [this](const platform::LoginResult& login) {
          backend.GetRoomServiceToken(
              "12345678-90ab-cdef-1234-567890abcdef",
              [this, id = login.player_id](const std::string& token) {
                // The token and id must be set before Connect, which takes no arguments of its
                // own. The id is copied into the callback because `login` is only a reference.
                rooms.SetAuthValues({id, {{"username", id}, {"Token", token}}});
                rooms.SetNickname(id);
                rooms.Connect();
              },
              nullptr);
        },
        nullptr);
  }

  // Declaration order matters: the queue and the network thread must exist before the clients
  // built on them, and they are destroyed after those clients.
  TaskQueue queue;
  std::shared_ptr<services::net::NetworkThread> network;
  services::net::NetRoomClient rooms;
  services::net::NetBackendClient backend;
  RecordingListener heard;
};

TEST(EmbeddedServer, ServesTheGameKeepsItsDataAndSurvivesADrop) {
  // A writable array, because mkdtemp replaces the six X characters in place with the name it
  // picked.
  char pattern[] = "/tmp/zelmora-embedded-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  server::EmbeddedServerOptions options;
  options.data_dir = dir.string();
  auto embedded = std::make_unique<server::EmbeddedServer>(options, services::LogSink{});
  const uint16_t port = embedded->port();
  EXPECT_NE(port, 0);
  EXPECT_EQ(embedded->Address(), "ws://127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(fs::exists(dir / "server.db"));
  // Compares the whole permission set, so one bit for group or others fails the test as surely as
  // a missing owner bit.
  EXPECT_EQ(fs::status(dir / "server.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  Device d(embedded->Address());
  d.Connect("device-1");
  ASSERT_TRUE(d.RunUntil([&] { return d.rooms.IsConnectedAndReady(); }));
  bool stored = false;
  d.backend.UpdateUserData(
      {"", {{"Coins", "4200"}}}, [&](const auto&) { stored = true; }, nullptr);
  ASSERT_TRUE(d.RunUntil([&] { return stored; }));

  // The server goes away: the client says so once and is ready to connect again.
  embedded.reset();
  ASSERT_TRUE(d.RunUntil([&] { return d.heard.Heard("disconnected:ConnectionLost"); }));
  EXPECT_FALSE(d.rooms.IsConnected());
  // True means only that an attempt has begun, since no server is listening at this point.
  EXPECT_TRUE(d.rooms.Connect());
  ASSERT_TRUE(d.RunUntil([&] { return !d.rooms.IsConnected(); }));  // nobody there yet

  // Back on the same port and files: the stored token still opens the room
  // service (the key file outlived the process), and the data is there.
  options.port = port;
  embedded = std::make_unique<server::EmbeddedServer>(options, services::LogSink{});
  d.heard.lines.clear();
  // The test does not log in again: both clients carry on with what they got from the first
  // server.
  ASSERT_TRUE(d.rooms.Connect());
  ASSERT_TRUE(d.RunUntil([&] { return d.rooms.IsConnectedAndReady(); }));
  std::string coins;
  d.backend.GetUserData(
      {}, [&](const platform::UserData& data) { coins = data.at("Coins").value; }, nullptr);
  // Empty stands for "no answer yet", which works because the stored value is not empty.
  ASSERT_TRUE(d.RunUntil([&] { return !coins.empty(); }));
  EXPECT_EQ(coins, "4200");
  fs::remove_all(dir);
}

TEST(EmbeddedServer, AnUnusablePortOrFolderIsReportedAtStart) {
  server::EmbeddedServerOptions memory;
  memory.in_memory = true;
  server::EmbeddedServer first(memory, services::LogSink{});
  // The first server stays alive and holds this port, so a second one cannot bind it. Keeping both
  // in memory leaves the port as the cause of the failure.
  memory.port = first.port();
  EXPECT_THROW(server::EmbeddedServer(memory, services::LogSink{}), std::runtime_error);
  server::EmbeddedServerOptions folder;
  // Directories cannot be created under /proc, not even by root, so this fails whoever runs the
  // test.
  folder.data_dir = "/proc/zelmora-cannot-be-here";
  EXPECT_THROW(server::EmbeddedServer(folder, services::LogSink{}), std::runtime_error);
}

TEST(EmbeddedServer, TheLocalSocialLoginWorksOverTheNetwork) {
  server::EmbeddedServerOptions options;
  options.in_memory = true;
  server::EmbeddedServer embedded(options, services::LogSink{});
  Device d(embedded.Address());
  services::net::NetSocialLogin social(d.network, {.server = embedded.Address()}, d.Post(),
                                       "anna@device", "Anna");
  bool initialized = false;
  std::vector<bool> covers;
  social.Init([&] { initialized = true; }, [&](bool covering) { covers.push_back(covering); });
  ASSERT_TRUE(d.RunUntil([&] { return initialized; }));
  // Stays empty until the callback runs, which keeps "not answered" apart from "answered with a
  // failure".
  std::optional<platform::SocialLoginResult> login;
  social.LogInWithReadPermissions({"public_profile", "email"},
                                  [&](const platform::SocialLoginResult& r) { login = r; });
  ASSERT_TRUE(d.RunUntil([&] { return login.has_value(); }));
  ASSERT_TRUE(login->logged_in) << login->error;
  // The game is told once that the login covers it and once that it no longer does, in that order.
  EXPECT_EQ(covers, (std::vector<bool>{true, false}));
  ASSERT_TRUE(social.CurrentAccessToken());

  std::optional<platform::GraphResult> me;
  social.GraphGet("me?fields=id,name", [&](const platform::GraphResult& r) { me = r; });
  ASSERT_TRUE(d.RunUntil([&] { return me.has_value(); }));
  EXPECT_TRUE(me->error.empty()) << me->error;
  EXPECT_EQ(me->result["name"], "Anna");
  EXPECT_EQ(me->result["id"], social.CurrentAccessToken()->user_id);

  // The backend accepts the token; the same identity logs into the same account.
  std::vector<std::string> players;
  // Both logins go out before either is answered, so the second cannot count on the first having
  // finished creating the account.
  for (int i = 0; i < 2; ++i)
    d.backend.LoginWithSocial(
        {"A1B2C", social.CurrentAccessToken()->token, true},
        [&](const platform::LoginResult& r) { players.push_back(r.player_id); }, nullptr);
  ASSERT_TRUE(d.RunUntil([&] { return players.size() == 2; }));
  EXPECT_EQ(players[0], players[1]);

  // The profile picture comes as PNG.
  const std::string url = "local-social%3A%2F%2Fpicture%2F" + social.CurrentAccessToken()->user_id;
  // The colon and slashes of the picture's address are percent-encoded so that it travels as one
  // query value.
  const HttpReply picture =
      HttpCall(embedded.port(), http::verb::get, "/v1/social/picture?url=" + url);
  EXPECT_EQ(picture.status, 200);
  // A PNG file opens with a byte outside ASCII followed by these three letters, hence the offset
  // of 1.
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace zelmora::net_testing
