// The Beast half of NetworkThread: a WebSocket on the network thread.

#include <fmt/format.h>

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

#include "services/net/network_thread.h"

namespace zelmora::services::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

// The connection on the network thread: connect, handshake, one write queue,
// keep-alive pings and the read loop. Tells its owner through `Handlers`,
// always from the network thread.
class BeastLink : public MessageLink, public std::enable_shared_from_this<BeastLink> {
 public:
  BeastLink(asio::io_context& io, Options options, Handlers handlers)
      : strand_(asio::make_strand(io)),
        ws_(strand_),
        wake_(strand_),
        ping_timer_(strand_),
        address_(options.address),
        options_(std::move(options)),
        handlers_(std::move(handlers)) {}

  // Queues the first frames before the connection starts, so they go out ahead of frames sent
  // later. Call it once, because each call spawns its own Run.
  void Start(std::vector<std::string> first) override {
    asio::post(strand_, [self = shared_from_this(), first = std::move(first)]() mutable {
      for (std::string& frame : first) self->queue_.push_back(std::move(frame));
      asio::co_spawn(self->strand_, self->Run(self), asio::detached);
    });
  }

  // Can be called from any thread, as the work is posted to the strand. Frames sent before the
  // connection is open wait in the queue; after closing or loss they are dropped silently.
  void Send(std::string frame) override {
    asio::post(strand_, [self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->closing_ || self->ended_) return;
      self->queue_.push_back(std::move(frame));
      self->wake_.cancel();
    });
  }

  // On an open link the write loop first sends what is queued and then the close frame. `lost` is
  // not called for a link closed this way.
  void Close() override {
    asio::post(strand_, [self = shared_from_this()] {
      self->closing_ = true;
      self->wake_.cancel();
      self->ping_timer_.cancel();
      // Still connecting: give up at once.
      if (!self->open_) beast::get_lowest_layer(self->ws_).cancel();
    });
  }

  // Cancelling the timer restarts the wait, so after switching on, the first ping comes one full
  // interval later.
  void SetPinging(bool pinging) override {
    asio::post(strand_, [self = shared_from_this(), pinging] {
      self->pinging_ = pinging;
      self->ping_timer_.cancel();
    });
  }

 private:
  // Owns the connection from start to end. The `self` arguments keep the object alive while its
  // coroutines are suspended.
  asio::awaitable<void> Run(std::shared_ptr<BeastLink> self) {
    std::string failure = co_await Open();
    if (failure.empty()) {
      open_ = true;
      asio::co_spawn(strand_, WriteLoop(self), asio::detached);
      asio::co_spawn(strand_, PingLoop(self), asio::detached);
      failure = co_await ReadLoop();
    }
    // Set before the timers are cancelled, so that both loops see it when they wake, leave and
    // release their `self`.
    ended_ = true;
    wake_.cancel();
    ping_timer_.cancel();
    if (!closing_) handlers_.lost(failure);
  }

  // Returns an empty string on success and otherwise the reason for the failure.
  asio::awaitable<std::string> Open() {
    boost::system::error_code ec;
    tcp::resolver resolver(strand_);
    auto endpoints = co_await resolver.async_resolve(address_.host, address_.port,
                                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fmt::format("cannot resolve {}: {}", address_.host, ec.message());
    // Close cancels the stream but not the resolver, so a close during the lookup is noticed here.
    if (closing_) co_return "closed";
    auto& tcp_layer = beast::get_lowest_layer(ws_);
    // This one deadline covers both the connect and the WebSocket handshake.
    tcp_layer.expires_after(std::chrono::milliseconds(options_.connect_timeout_ms));
    co_await tcp_layer.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
      co_return fmt::format("cannot connect to {}:{}: {}", address_.host, address_.port,
                            ec.message());
    tcp_layer.socket().set_option(tcp::no_delay(true), ec);
    co_await ws_.async_handshake(fmt::format("{}:{}", address_.host, address_.port), options_.path,
                                 asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fmt::format("WebSocket handshake failed: {}", ec.message());
    // Without this, the connect deadline would later break an open but quiet connection.
    tcp_layer.expires_never();
    websocket::stream_base::timeout timeouts{};
    // The opening handshake is already done, so this limits the closing one.
    timeouts.handshake_timeout = std::chrono::milliseconds(options_.connect_timeout_ms);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.text(true);
    co_return std::string();
  }

  asio::awaitable<std::string> ReadLoop() {
    for (;;) {
      beast::flat_buffer buffer;
      boost::system::error_code ec;
      co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        if (ec == websocket::error::closed) {
          const websocket::close_reason& reason = ws_.reason();
          co_return fmt::format("the server closed the connection ({} {})",
                                static_cast<int>(reason.code),
                                std::string(reason.reason.data(), reason.reason.size()));
        }
        co_return fmt::format("the connection broke: {}", ec.message());
      }
      // The view points into this round's buffer, so the handler must copy whatever it wants to
      // keep.
      handlers_.message(
          std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()));
    }
  }

  // The only place that writes frames, because Beast allows one outstanding write at a time; pings
  // therefore go through the queue as well.
  asio::awaitable<void> WriteLoop(std::shared_ptr<BeastLink> self) {
    for (;;) {
      while (!queue_.empty() && !ended_) {
        boost::system::error_code ec;
        co_await ws_.async_write(asio::buffer(queue_.front()),
                                 asio::redirect_error(asio::use_awaitable, ec));
        // The write refers to the front string's bytes, so it is removed only after the write has
        // finished.
        queue_.pop_front();
        if (ec) co_return;
      }
      if (ended_) co_return;
      if (closing_) {
        boost::system::error_code ec;
        co_await ws_.async_close(websocket::close_code::normal,
                                 asio::redirect_error(asio::use_awaitable, ec));
        co_return;
      }
      // Sleeps until someone cancels the timer. No wake-up gets lost, since the strand runs
      // nothing else between the queue check and the wait.
      wake_.expires_at(asio::steady_timer::time_point::max());
      boost::system::error_code ec;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    (void)self;
  }

  asio::awaitable<void> PingLoop(std::shared_ptr<BeastLink> self) {
    while (!ended_ && !closing_) {
      ping_timer_.expires_after(std::chrono::milliseconds(options_.ping_interval_ms));
      boost::system::error_code ec;
      co_await ping_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (ended_ || closing_) break;
      // A cancelled wait means SetPinging was called, so a new interval begins. While pinging is
      // off, the loop keeps ticking without sending.
      if (!pinging_ || ec) continue;
      queue_.push_back(options_.ping_frame());
      wake_.cancel();
    }
    (void)self;
  }

  asio::strand<asio::io_context::executor_type> strand_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer wake_;
  asio::steady_timer ping_timer_;
  // Must stay declared before options_: members are initialized in this order, and the address is
  // copied before the options are moved from.
  ServerAddress address_;
  Options options_;
  Handlers handlers_;
  std::deque<std::string> queue_;
  bool open_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool pinging_ = true;
};

}  // namespace

// The object must be owned by a shared_ptr, as its methods call shared_from_this. Nothing connects
// until Start.
std::shared_ptr<MessageLink> NetworkThread::OpenLink(MessageLink::Options options,
                                                     MessageLink::Handlers handlers) {
  return std::make_shared<BeastLink>(io(), std::move(options), std::move(handlers));
}

}  // namespace zelmora::services::net
