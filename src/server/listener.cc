/*
 * Turns incoming TCP connections into HTTP sessions or closes them at once. Bind must come before
 * Start, because the accept loop ends as soon as it finds the acceptor closed. The loop and the
 * close posted by Stop both run on the first context's executor, so the acceptor needs no lock. An
 * accepted socket is tied to the next context in turn, then has to pass the connection limits
 * before a session gets it.
 */
#include "server/listener.h"

#include <fmt/format.h>

#include "server/http_session.h"
#include "server/server_log.h"

namespace zelmora::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using services::LogSeverity;

}  // namespace

// `contexts` must hold at least one entry. The acceptor reads the member `contexts_`, because the
// parameter has been moved from by then.
Listener::Listener(std::vector<asio::io_context*> contexts, SharedState& state,
                   BackendExecutors backend)
    : contexts_(std::move(contexts)),
      state_(state),
      backend_(std::move(backend)),
      acceptor_(contexts_.front()->get_executor()) {}

void Listener::Bind(const std::string& host, uint16_t port) {
  const tcp::endpoint endpoint(asio::ip::make_address(host), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  // Read back from the socket, so with port 0 port() reports the one the system picked.
  port_ = acceptor_.local_endpoint().port();
}

void Listener::Start() {
  asio::co_spawn(acceptor_.get_executor(), AcceptLoop(), asio::detached);
}

void Listener::Stop() {
  // Closing completes a pending accept with operation_aborted, which ends AcceptLoop. The posted
  // handler uses `this`, so the listener must live until it has run.
  asio::post(acceptor_.get_executor(), [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  });
}

asio::awaitable<void> Listener::AcceptLoop() {
  asio::steady_timer pause(acceptor_.get_executor());
  while (acceptor_.is_open()) {
    boost::system::error_code ec;
    // With three contexts the accepts go to 0, 1, 2, 0 and so on; a failed or refused accept uses
    // up its turn too.
    asio::io_context& context = *contexts_[next_context_++ % contexts_.size()];
    tcp::socket socket =
        co_await acceptor_.async_accept(context, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) break;
    if (ec) {
      // Out of descriptors and the like: wait a little instead of spinning.
      state_.metrics().connections_refused.fetch_add(1);
      services::Log(state_.log(), LogSeverity::Error,
                    fmt::format("event=accept_failed error={}", QuoteLogValue(ec.message())));
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    // A peer that has already gone leaves `ec` set and the address empty.
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    std::string address = ec ? std::string() : peer.address().to_string();
    // While stopping, no slot is requested, so the refusal path has none to give back.
    const SharedState::SlotRefusal refusal = state_.stopping()
                                                 ? SharedState::SlotRefusal::ServerFull
                                                 : state_.TryAcquireConnection(address);
    if (refusal != SharedState::SlotRefusal::None) {
      const bool by_address = refusal == SharedState::SlotRefusal::AddressFull;
      // fetch_add returns the count before this refusal, hence the + 1 for the log line.
      const uint64_t refused = state_.metrics().connections_refused.fetch_add(1) + 1;
      if (by_address) state_.metrics().connections_refused_per_address.fetch_add(1);
      // A flood of connections must not become a flood of log lines.
      if (refusal_log_.Allow(state_.NowMs()))
        services::Log(state_.log(), LogSeverity::Warning,
                      fmt::format("event=connection_refused reason={} limit={} refused_total={}",
                                  state_.stopping() ? "stopping"
                                  : by_address      ? "address_connection_limit"
                                                    : "connection_limit",
                                  by_address ? state_.config().limits.max_connections_per_address
                                             : state_.config().limits.max_connections,
                                  refused));
      socket.close(ec);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    StartHttpSession(std::move(socket), state_, backend_,
                     ConnectionSlot(&state_, std::move(address)));
  }
}

}  // namespace zelmora::server
