// zelmora-backend-load: durable player-data updates and logins per second
// against a zelmora-server's backend over HTTP on loopback.
//
// Each connection is a thread with one keep-alive HTTP connection that sends
// its next request as soon as the previous one is answered; a request counts
// once answered 200, which for an update means durable. Modes:
//   updates           each connection logs its own account in, then updates
//                     one key of its player data again and again;
//   new-logins        every request logs a new custom id in, creating its
//                     account;
//   returning-logins  each connection's account is created first, then
//                     logged in again and again.
// The server's budgets must allow the rate (docs/PERFORMANCE.md has the
// configuration).

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1";
  uint16_t port = 7350;
  std::string mode = "updates";
  int connections = 64;
  double duration_s = 10;
  double warmup_s = 2;
  std::string title_id = "A1B2C";
  int server_pid = 0;
};

// One keep-alive connection; reconnects when the server closed it.
class Connection {
 public:
  explicit Connection(const Options& o) : o_(o), stream_(io_) {}

  // POSTs `body` to `target`; the status (0 when the connection failed).
  int Post(const std::string& target, const std::string& body, const std::string& bearer,
           Json* answer = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (!open_) {
          stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address(o_.host), o_.port));
          open_ = true;
        }
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, o_.host);
        if (!bearer.empty()) req.set(http::field::authorization, "Bearer " + bearer);
        req.body() = body;
        req.prepare_payload();
        http::write(stream_, req);
        http::response<http::string_body> res;
        http::read(stream_, buffer_, res);
        if (!res.keep_alive()) Close();
        if (answer) *answer = Json::parse(res.body(), nullptr, false);
        return res.result_int();
      } catch (const std::exception&) {
        Close();
      }
    }
    return 0;
  }

 private:
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
    buffer_.clear();
    open_ = false;
  }

  const Options& o_;
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  bool open_ = false;
};

std::string LoginBody(const Options& o, const std::string& custom_id, bool create) {
  // A guest shows a secret of his own (16 bytes at least), as the game does.
  return Json{{"title_id", o.title_id},
              {"custom_id", custom_id},
              {"create_account", create},
              {"secret", custom_id + "/load-secret-0123456789"}}
      .dump();
}

// Microseconds of every request answered 200 inside the measured window,
// and the count of those that were not.
struct Tally {
  std::vector<int64_t> micros;
  int64_t failed = 0;
};

double Percentile(std::vector<int64_t>& v, double p) {
  if (v.empty()) return 0;
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return static_cast<double>(v[i]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Backend load: durable updates and logins per second over HTTP"};
  app.add_option("--host", o.host, "server address (loopback only)");
  app.add_option("--port", o.port, "server port");
  app.add_option("--mode", o.mode, "updates, new-logins or returning-logins")
      ->check(CLI::IsMember({"updates", "new-logins", "returning-logins"}));
  app.add_option("--connections", o.connections, "connections, each one request at a time")
      ->check(CLI::Range(1, 4096));
  app.add_option("--duration", o.duration_s, "measured seconds");
  app.add_option("--warmup", o.warmup_s, "seconds before measuring");
  app.add_option("--title-id", o.title_id, "the backend's title id");
  app.add_option("--server-pid", o.server_pid, "read the server's CPU time from /proc");
  CLI11_PARSE(app, argc, argv);
  if (!asio::ip::make_address(o.host).is_loopback()) {
    std::fprintf(stderr, "zelmora-backend-load: only loopback addresses\n");
    return 2;
  }

  // Ids of this run only, so new logins really create accounts.
  const std::string run = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
  std::atomic<int> ready = 0;
  std::atomic<int> setup_failed = 0;
  std::atomic<bool> go = false;
  Clock::time_point measure_from, measure_to;
  std::vector<Tally> tallies(static_cast<size_t>(o.connections));
  std::vector<std::thread> threads;
  for (int c = 0; c < o.connections; ++c)
    threads.emplace_back([&, c] {
      Connection conn(o);
      Tally& tally = tallies[static_cast<size_t>(c)];
      const std::string own = "bench-" + run + "-" + std::to_string(c);
      std::string ticket;
      if (o.mode != "new-logins") {
        Json answer;
        if (conn.Post("/v1/backend/login/custom-id", LoginBody(o, own, true), "", &answer) != 200)
          ++setup_failed;
        else
          ticket = answer["result"]["session_ticket"];
      }
      ++ready;
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (int64_t i = 0;; ++i) {
        const Clock::time_point sent = Clock::now();
        if (sent >= measure_to) break;
        int status = 0;
        if (o.mode == "updates")
          status = conn.Post("/v1/backend/user-data/update",
                             Json{{"data", {{"Level", std::to_string(i)}}}}.dump(), ticket);
        else if (o.mode == "new-logins")
          status = conn.Post("/v1/backend/login/custom-id",
                             LoginBody(o, own + "-" + std::to_string(i), true), "");
        else
          status = conn.Post("/v1/backend/login/custom-id", LoginBody(o, own, false), "");
        const Clock::time_point answered = Clock::now();
        if (sent < measure_from || answered > measure_to) continue;
        if (status == 200)
          tally.micros.push_back(
              std::chrono::duration_cast<std::chrono::microseconds>(answered - sent).count());
        else
          ++tally.failed;
      }
    });
  while (ready < o.connections) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto now = Clock::now();
  measure_from = now + std::chrono::milliseconds(static_cast<int64_t>(o.warmup_s * 1000));
  measure_to = measure_from + std::chrono::milliseconds(static_cast<int64_t>(o.duration_s * 1000));
  go = true;
  std::this_thread::sleep_until(measure_from);
  const double cpu_from = zelmora::bench::ProcessCpuSeconds(o.server_pid);
  std::this_thread::sleep_until(measure_to);
  const double cpu_to = zelmora::bench::ProcessCpuSeconds(o.server_pid);
  for (auto& t : threads) t.join();

  Tally all;
  for (Tally& t : tallies) {
    all.micros.insert(all.micros.end(), t.micros.begin(), t.micros.end());
    all.failed += t.failed;
  }
  const double per_second = static_cast<double>(all.micros.size()) / o.duration_s;
  const double p50 = Percentile(all.micros, 0.50);
  const double p99 = Percentile(all.micros, 0.99);
  std::printf(
      "mode=%s connections=%d answered_per_s=%.0f failed=%lld setup_failed=%d p50_ms=%.2f "
      "p99_ms=%.2f server_cpu=%.0f%%\n",
      o.mode.c_str(), o.connections, per_second, static_cast<long long>(all.failed),
      setup_failed.load(), p50, p99,
      o.server_pid > 0 ? 100.0 * (cpu_to - cpu_from) / o.duration_s : 0.0);
  return setup_failed > 0 ? 1 : 0;
}
