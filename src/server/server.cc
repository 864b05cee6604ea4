#include "server/server.h"

#include <fmt/format.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "server/listener.h"
#include "server/server_log.h"
#include "server/shared_state.h"
#include "services/net/boost_asio.h"

namespace zelmora::server {
namespace {

namespace asio = boost::asio;
using services::LogSeverity;

// Descriptors the process opens beside its connections after the check:
// each event loop's epoll, eventfd and timerfd (the network threads', the
// signals' and the backend pool's), the listener, the store's connections
// or files, the cluster's three Redis connections, and a few spare (a
// connection accepted only to be refused, a journal file, a key read).
size_t DescriptorsBeside(const ServerConfig& config) {
  const size_t loops = 3 * (static_cast<size_t>(std::max(1, config.threads)) + 2);
  const size_t store = config.store == StoreKind::Postgres
                           ? static_cast<size_t>(std::max(1, config.pg_pool_size))
                           : 3;
  const size_t redis = config.cluster ? 3 : 0;
  constexpr size_t kSpare = 8;
  return loops + 1 + store + redis + kSpare;
}

// Descriptors open now (standard streams, a log file, whatever the parent
// left open).
size_t DescriptorsOpen() {
  std::error_code error;
  size_t open = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++open;
  // The iterator's own descriptor is counted too; without /proc, guess.
  return open > 0 ? open - 1 : 16;
}

// What the start line says about the storage: never the connection string,
// which may hold a password (the PostgreSQL store logs where it connected).
std::string StorageName(const ServerConfig& config) {
  if (config.store == StoreKind::Postgres) return "postgres";
  return config.db_path.empty() ? "memory" : config.db_path;
}

}  // namespace

void FitConnectionsToDescriptors(ServerConfig& config, const services::LogSink& log) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const size_t reserved = DescriptorsOpen() + DescriptorsBeside(config);
  const size_t available =
      limit.rlim_cur > reserved ? static_cast<size_t>(limit.rlim_cur) - reserved : 1;
  if (config.limits.max_connections <= available) {
    services::Log(
        log, LogSeverity::Info,
        fmt::format("event=descriptors limit={} hard_limit={} reserved={} "
                    "max_connections={}",
                    limit.rlim_cur, limit.rlim_max, reserved, config.limits.max_connections));
    return;
  }
  services::Log(log, LogSeverity::Warning,
                fmt::format("event=max_connections_lowered configured={} lowered_to={} "
                            "descriptor_limit={} hard_limit={} reserved={} reason={}",
                            config.limits.max_connections, available, limit.rlim_cur,
                            limit.rlim_max, reserved,
                            QuoteLogValue("the process may open too few descriptors; raise "
                                          "the hard limit (ulimit -Hn) to serve more "
                                          "connections")));
  config.limits.max_connections = available;
}

// One io_context per network thread: a connection lives on one of them, so
// its handlers need no strand, and the threads share no queue.
struct Server::Runtime {
  Runtime(const ServerConfig& config, const std::string& key, services::LogSink log)
      : contexts(MakeContexts(config.threads)),
        backend(static_cast<size_t>(std::max(1, config.backend_threads))),
        pictures(static_cast<size_t>(std::max(1, config.picture_threads))),
        state(config, key, std::move(log)),
        listener(Pointers(contexts), state, {backend.get_executor(), pictures.get_executor()}),
        tick(*contexts.front()),
        signals(*contexts.front()) {
    for (auto& context : contexts) work.push_back(asio::make_work_guard(*context));
  }

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (int i = 0; i < std::max(1, threads); ++i)
      out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }
  static std::vector<asio::io_context*> Pointers(
      const std::vector<std::unique_ptr<asio::io_context>>& contexts) {
    std::vector<asio::io_context*> out;
    for (const auto& context : contexts) out.push_back(context.get());
    return out;
  }
  void StopContexts() {
    for (auto& context : contexts) context->stop();
  }

  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // Keeps idle threads running until the server stops.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  // The backend logic and its storage (backend_threads): the stores
  // order their own writes, so a slow call holds up only its own thread.
  asio::thread_pool backend;
  // Rendering pictures, which needs nothing of the backend.
  asio::thread_pool pictures;
  SharedState state;
  Listener listener;
  asio::steady_timer tick;
  asio::signal_set signals;
  std::atomic<bool> stop_requested{false};
  bool waited = false;
};

Server::Server(ServerConfig config, services::LogSink log)
    : config_(std::move(config)), log_(std::move(log)) {
  FitConnectionsToDescriptors(config_, log_);
  CheckStoreSettings(config_);
  CheckClusterSettings(config_);
  std::string source;
  const std::string key = LoadSigningKey(config_, &source);
  runtime_ = std::make_unique<Runtime>(config_, key, log_);
  services::Log(log_, LogSeverity::Info,
                fmt::format("event=server_configured signing_key_source={} storage={} threads={} "
                            "backend_threads={}",
                            QuoteLogValue(source), QuoteLogValue(StorageName(config_)),
                            config_.threads, config_.backend_threads));
}

Server::~Server() {
  Stop();
  Wait();
}

SharedState& Server::state() {
  return runtime_->state;
}

uint16_t Server::port() const {
  return runtime_->listener.port();
}

void Server::Start() {
  Runtime& rt = *runtime_;
  try {
    rt.listener.Bind(config_.listen_host, config_.listen_port);
  } catch (const std::exception& e) {
    throw std::runtime_error(fmt::format("cannot listen on {}:{}: {}", config_.listen_host,
                                         config_.listen_port, e.what()));
  }
  rt.listener.Start();
  asio::co_spawn(
      rt.tick.get_executor(),
      [this, &rt, interval = config_.tick_interval_ms]() -> asio::awaitable<void> {
        int64_t ticks = 0;
        while (!rt.stop_requested.load()) {
          rt.tick.expires_after(std::chrono::milliseconds(interval));
          boost::system::error_code ec;
          co_await rt.tick.async_wait(asio::redirect_error(asio::use_awaitable, ec));
          if (rt.stop_requested.load()) break;
          rt.state.rooms().Tick();
          if (rt.state.rooms().Drained()) {
            services::Log(log_, LogSeverity::Info, "event=server_drained");
            Stop();
            break;
          }
          // Memory a closed connection or a dropped queue freed goes back
          // to the system instead of staying with the allocator.
          if (++ticks % std::max<int64_t>(1, 1000 / interval) == 0) ::malloc_trim(0);
        }
      },
      asio::detached);
  for (auto& context : rt.contexts) threads_.emplace_back([&context = *context] { context.run(); });
  services::Log(log_, LogSeverity::Info,
                fmt::format("event=server_listening address={}:{}", config_.listen_host, port()));
}

void Server::StopOnSignals() {
  Runtime& rt = *runtime_;
  rt.signals.add(SIGINT);
  rt.signals.add(SIGTERM);
  rt.signals.add(SIGUSR1);
  WaitForSignal();
}

void Server::WaitForSignal() {
  runtime_->signals.async_wait([this](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    services::Log(log_, LogSeverity::Info, fmt::format("event=signal_received signal={}", signal));
    if (signal != SIGUSR1) return Stop();
    // Drain: the matches here play to their end, then the server stops.
    services::Log(log_, LogSeverity::Info, "event=server_draining");
    runtime_->state.rooms().Drain();
    WaitForSignal();
  });
}

void Server::Stop() {
  Runtime& rt = *runtime_;
  if (rt.stop_requested.exchange(true)) return;
  services::Log(log_, LogSeverity::Info, "event=server_stopping");
  rt.listener.Stop();
  rt.state.StopAll();
  asio::post(rt.tick.get_executor(), [&rt] {
    rt.tick.cancel();
    boost::system::error_code ignored;
    rt.signals.cancel(ignored);
  });
  // Watches the sessions drain; cuts whatever is left at the deadline.
  // Each thread ends once its connections are gone.
  for (auto& guard : rt.work) guard.reset();
  asio::co_spawn(
      *rt.contexts.front(),
      [&rt, drain = config_.limits.drain_timeout_ms]() -> asio::awaitable<void> {
        asio::steady_timer poll(co_await asio::this_coro::executor);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(drain);
        Metrics& m = rt.state.metrics();
        while (m.http_connections.load() + m.websocket_connections.load() > 0) {
          if (std::chrono::steady_clock::now() >= deadline) {
            rt.StopContexts();
            co_return;
          }
          poll.expires_after(std::chrono::milliseconds(20));
          boost::system::error_code ec;
          co_await poll.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
      },
      asio::detached);
}

void Server::Wait() {
  Runtime& rt = *runtime_;
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  if (!rt.waited) {
    rt.waited = true;
    rt.backend.join();
    rt.pictures.join();
    services::Log(log_, LogSeverity::Info, "event=server_stopped");
  }
}

}  // namespace zelmora::server
