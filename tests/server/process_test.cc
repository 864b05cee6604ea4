// zelmora-server as a process: an acknowledged write survives kill -9 right
// after the acknowledgement, SIGTERM stops it cleanly, and a broken database
// stops it with a clear message without touching the file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/net/boost_asio.h"

namespace zelmora::server {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using Json = nlohmann::json;

// One zelmora-server child process; its stderr is read for the port.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipe_fds[1], STDERR_FILENO);
      ::close(pipe_fds[0]);
      std::vector<char*> argv;
      std::string binary = ZELMORA_SERVER_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    err_ = ::fdopen(pipe_fds[0], "r");
  }
  ~ServerProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_) ::fclose(err_);
  }

  // Reads the log until the server says where it listens; 0 when it exits first.
  uint16_t WaitForPort() {
    char line[4096];
    const std::string marker = "event=server_listening address=127.0.0.1:";
    while (err_ && std::fgets(line, sizeof line, err_)) {
      log_ += line;
      const std::string text = line;
      const size_t at = text.find(marker);
      if (at != std::string::npos)
        return static_cast<uint16_t>(std::stoi(text.substr(at + marker.size())));
    }
    return 0;
  }
  // The rest of the log, once the process has ended.
  std::string Log() {
    char line[4096];
    while (err_ && std::fgets(line, sizeof line, err_)) log_ += line;
    return log_;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status, or nothing when the process is still running after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  bool reaped_ = false;
  std::string log_;
};

// A minimal HTTP/1.1 POST on a fresh connection: status and body.
std::pair<int, Json> Post(uint16_t port, const std::string& path, const Json& body,
                          const std::string& bearer = "") {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const std::string text = body.dump();
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!bearer.empty()) request += "Authorization: Bearer " + bearer + "\r\n";
  request += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  asio::write(socket, asio::buffer(request));
  std::string answer;
  boost::system::error_code ec;
  char chunk[4096];
  for (;;) {
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec) break;
    answer.append(chunk, n);
  }
  const int status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
  const size_t body_at = answer.find("\r\n\r\n");
  Json json = body_at == std::string::npos
                  ? Json()
                  : Json::parse(answer.substr(body_at + 4), nullptr, false);
  return {status, json};
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/zelmora-process-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::vector<std::string> Args(const std::string& db) {
  return {"--listen", "127.0.0.1:0", "--db", db, "--log-level", "info"};
}

TEST(ServerProcess, AnAcknowledgedWriteSurvivesKill9RightAfterIt) {
  TempDir dir;
  const std::string db = dir.File("server.db");
  std::string ticket;
  int written = 0;
  for (int round = 0; round < 3; ++round) {
    ServerProcess server(Args(db));
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Log();
    auto [status, login] =
        Post(port, "/v1/backend/login/custom-id",
             {{"title_id", "A1B2C"}, {"custom_id", "dev"}, {"create_account", true}});
    ASSERT_EQ(status, 200) << login.dump();
    EXPECT_EQ(login["result"]["newly_created"], round == 0);
    ticket = login["result"]["session_ticket"];
    // Everything acknowledged before the kill must be there afterwards.
    for (int i = 0; i < 10; ++i, ++written) {
      auto [s, r] =
          Post(port, "/v1/backend/user-data/update",
               {{"data", {{"K" + std::to_string(written), std::to_string(written)}}}}, ticket);
      ASSERT_EQ(s, 200) << r.dump();
    }
    server.Signal(SIGKILL);
    ASSERT_TRUE(server.Wait(std::chrono::seconds(5)));
  }
  ServerProcess server(Args(db));
  const uint16_t port = server.WaitForPort();
  ASSERT_NE(port, 0) << server.Log();
  // The session ticket of the killed run still opens the account: the key file outlived it.
  auto [status, data] = Post(port, "/v1/backend/user-data/get", Json::object(), ticket);
  ASSERT_EQ(status, 200) << data.dump();
  for (int i = 0; i < written; ++i)
    EXPECT_EQ(data["result"]["data"]["K" + std::to_string(i)]["value"], std::to_string(i)) << i;
}

TEST(ServerProcess, SigtermStopsCleanlyAndLogsNoSecret) {
  TempDir dir;
  ServerProcess server(Args(dir.File("server.db")));
  const uint16_t port = server.WaitForPort();
  ASSERT_NE(port, 0);
  auto [status, login] =
      Post(port, "/v1/backend/login/custom-id",
           {{"title_id", "A1B2C"}, {"custom_id", "dev"}, {"create_account", true}});
  ASSERT_EQ(status, 200);
  server.Signal(SIGTERM);
  const std::optional<int> exit = server.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(exit);
  EXPECT_TRUE(WIFEXITED(*exit) && WEXITSTATUS(*exit) == 0);
  const std::string log = server.Log();
  EXPECT_NE(log.find("event=server_stopped"), std::string::npos) << log;
  std::ifstream key_file(dir.File("server.db.key"));
  std::string key;
  key_file >> key;
  ASSERT_GE(key.size(), 32u);
  EXPECT_EQ(log.find(key), std::string::npos);
  EXPECT_EQ(log.find(login["result"]["session_ticket"].get<std::string>()), std::string::npos);
}

TEST(ServerProcess, ABrokenDatabaseStopsTheStartWithAReasonAndStaysUntouched) {
  TempDir dir;
  const std::string db = dir.File("broken.db");
  std::ofstream(db) << std::string(4096, 'x');
  ServerProcess server(Args(db));
  EXPECT_EQ(server.WaitForPort(), 0);
  const std::optional<int> exit = server.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(exit);
  EXPECT_TRUE(WIFEXITED(*exit) && WEXITSTATUS(*exit) == 1);
  EXPECT_NE(server.Log().find("cannot open the database"), std::string::npos) << server.Log();
  std::ifstream in(db, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

}  // namespace
}  // namespace zelmora::server
