#include "server/websocket_session.h"

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket.hpp>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "server/server_log.h"
#include "services/net/room_protocol.h"

namespace zelmora::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = services::net;
using services::LogSeverity;

// At most this much goes into one batched frame.
constexpr size_t kMaxBatchFrames = 64;
constexpr size_t kMaxBatchBytes = 32 * 1024;
// Rounds a connection's receivers may wait for its next, already received,
// frames (see ScheduleWakes).
constexpr int kMaxWakeRounds = 8;
// Rounds a write from an idle queue waits for more frames (see Write).
constexpr int kLingerRounds = 2;

class WebSocketSession : public NoticeTarget,
                         public Stoppable,
                         public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(beast::tcp_stream stream, SharedState& state, ConnectionSlot slot)
      : ws_(std::move(stream)),
        state_(state),
        slot_(std::move(slot)),
        rate_(state.config().rate_limits.room_per_connection),
        bad_frames_(state.config().budgets.bad_frames_per_connection),
        auth_deadline_(ws_.get_executor()),
        write_deadline_(ws_.get_executor()) {
    state_.metrics().websocket_connections.fetch_add(1);
    boost::system::error_code ec;
    const auto peer = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    if (!ec) {
      address_ = peer.address().to_string();
      peer_ = fmt::format("{}:{}", address_, peer.port());
    }
  }

  ~WebSocketSession() override { state_.metrics().websocket_connections.fetch_sub(1); }

  void Begin(http::request<http::string_body> upgrade) {
    asio::co_spawn(ws_.get_executor(), Run(shared_from_this(), std::move(upgrade)), asio::detached);
  }

  bool Queue(std::shared_ptr<const std::string> frame, bool last) override {
    std::lock_guard lock(inbox_mutex_);
    inbox_.push_back({std::move(frame), last});
    return !std::exchange(wake_requested_, true);
  }

  void Wake() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->TakeInbox(); });
  }

  void Stop() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->BeginClose(websocket::close_code::going_away, "the server is shutting down");
    });
  }

 private:
  void Log(LogSeverity severity, const std::string& text) const {
    services::Log(state_.log(), severity,
                  fmt::format("{} connection={} peer={}", text, connection_, peer_));
  }

  asio::awaitable<void> Run(std::shared_ptr<WebSocketSession> self,
                            http::request<http::string_body> upgrade) {
    const ServerLimits& limits = state_.config().limits;
    // The WebSocket layer keeps its own timeouts; the TCP stream's are off.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::milliseconds(limits.handshake_timeout_ms);
    // Silence is the room service's keep-alive rule, checked at every tick.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.read_message_max(limits.max_message_bytes);
    ws_.text(true);

    boost::system::error_code ec;
    co_await ws_.async_accept(upgrade, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      Log(LogSeverity::Warning,
          fmt::format("event=websocket_handshake_failed error={}", QuoteLogValue(ec.message())));
      co_return;
    }
    connection_ = state_.rooms().Open(std::weak_ptr<NoticeTarget>(self), address_);
    registration_ = state_.Register(std::weak_ptr<Stoppable>(self));
    Log(LogSeverity::Info, "event=websocket_open");
    if (state_.stopping()) BeginClose(websocket::close_code::going_away, "the server is stopping");

    asio::co_spawn(ws_.get_executor(), AuthDeadline(self), asio::detached);
    co_await ReadLoop();

    read_done_ = true;
    WakeReceivers();
    auth_deadline_.cancel();
    write_deadline_.cancel();
    // Whatever is still queued is dropped with the connection now, not when
    // the last handler lets go of the session (what a write under way
    // reads stays until it ends).
    DropQueued();
    state_.rooms().Close(connection_, services::DisconnectCause::ConnectionLost);
    state_.Unregister(registration_);
    Log(LogSeverity::Info, "event=websocket_closed");
  }

  asio::awaitable<void> ReadLoop() {
    // One buffer for the connection's life: a read allocates nothing once
    // it has grown to the largest frame.
    beast::flat_buffer buffer;
    for (;;) {
      buffer.consume(buffer.size());
      boost::system::error_code ec;
      co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      ++reads_;
      if (ec) {
        if (ec == websocket::error::message_too_big) {
          state_.metrics().protocol_errors.fetch_add(1);
          Log(LogSeverity::Warning, fmt::format("event=protocol_error code=MessageTooBig limit={}",
                                                state_.config().limits.max_message_bytes));
        } else if (ec != websocket::error::closed && ec != asio::error::eof &&
                   ec != asio::error::operation_aborted) {
          Log(LogSeverity::Info,
              fmt::format("event=websocket_read_ended error={}", QuoteLogValue(ec.message())));
        }
        co_return;
      }
      if (close_after_drain_) continue;  // closing: nothing more is handled
      if (!ws_.got_text()) {
        Refuse({"BadFrame", "binary frames are not part of the protocol; send JSON text frames",
                std::nullopt});
        continue;
      }
      const std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
      net::Decoded<services::RoomRequest> decoded = net::DecodeRequest(text);
      if (!decoded.value) {
        Refuse(decoded.error);
        continue;
      }
      // Over the connection's or the account's budget a request waits for
      // it instead of being refused: a burst the network bunched up (a
      // stalled link letting go) loses no match request, and a client that
      // keeps sending too fast is slowed to the budget, its frames left
      // unread in its own socket.
      bool token = false;
      bool held = false;
      bool handled = false;
      for (;;) {
        const int64_t now = state_.NowMs();
        token = token || rate_.Allow(now);
        handled = token && state_.rooms().Handle(connection_, *decoded.value, &wakes_) ==
                               RoomHub::Outcome::Handled;
        if (handled) break;
        if (!held) {
          held = true;
          state_.metrics().rate_limited_room.fetch_add(1);
          if (!limited_) Log(LogSeverity::Warning, "event=rate_limited kind=room");
          limited_ = true;
        }
        WakeReceivers();  // what was handled before the wait goes out now
        co_await HoldFor(token ? AccountRetryMs() : rate_.MsUntilToken(now));
        if (read_done_ || close_after_drain_ || state_.stopping()) break;
      }
      if (!handled) continue;
      ScheduleWakes();
      if (!held) limited_ = false;
      if (std::holds_alternative<services::room_request::Disconnect>(*decoded.value)) {
        // What the logic answered leaves before the close.
        TakeInbox();
        BeginClose(websocket::close_code::normal, "disconnected");
      }
    }
  }

  asio::awaitable<void> HoldFor(int64_t ms) {
    asio::steady_timer timer(ws_.get_executor(),
                             std::chrono::milliseconds(std::max<int64_t>(1, ms)));
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }

  // How long a request the account's budget refused waits before it asks
  // again: the time one token takes to come back.
  int64_t AccountRetryMs() const {
    const double per_second = state_.config().rate_limits.room_per_account.per_second;
    return per_second > 0 ? static_cast<int64_t>(std::ceil(1000.0 / per_second)) : 1000;
  }

  // Answers a frame that could not be used; the connection stays open
  // while it and its address keep within the budget of undecodable frames,
  // and only frames within it are logged.
  void Refuse(const net::ProtocolError& error) {
    state_.metrics().protocol_errors.fetch_add(1);
    const int64_t now = state_.NowMs();
    BudgetScope spent = BudgetScope::Connection;
    const bool within = bad_frames_.Allow(now) &&
                        state_.budgets().Take(Budget::BadFrame, address_, {}, now, &spent);
    if (!within) {
      if (spent == BudgetScope::Connection)
        state_.budgets().CountRefusal(Budget::BadFrame, BudgetScope::Connection);
      Log(LogSeverity::Warning,
          fmt::format("event=bad_frame_budget_spent scope={} closing=true", ToString(spent)));
      Enqueue(
          std::make_shared<const std::string>(net::EncodeProtocolError(
              {"RateLimited", "too many frames that could not be used; closing", std::nullopt})),
          false);
      BeginClose(websocket::close_code::policy_error, "too many undecodable frames");
      return;
    }
    Log(LogSeverity::Warning, fmt::format("event=protocol_error code={} message={}",
                                          QuoteLogValue(error.code), QuoteLogValue(error.message)));
    Enqueue(std::make_shared<const std::string>(net::EncodeProtocolError(error)), false);
  }

  // Cuts the connection when the write under way (or the close) is not done
  // within write_timeout_ms: a peer that does not read gives back its
  // descriptor and its queue.
  void ArmWriteDeadline() {
    write_deadline_.expires_after(
        std::chrono::milliseconds(state_.config().limits.write_timeout_ms));
    write_deadline_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec || (!self->writing_ && !self->closing_)) return;
      self->state_.metrics().write_timeouts.fetch_add(1);
      self->Log(LogSeverity::Warning,
                fmt::format("event=write_timeout queued_bytes={}", self->queued_bytes_));
      boost::system::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

  // The receivers of what this connection sent are woken once the frames it
  // had already sent are handled too: the read that follows a handled frame
  // completes through the strand's queue when its frame was already
  // received, so the wake waits behind it for as long as reads keep
  // completing that way (a few rounds at most, so a steady sender cannot
  // hold its receivers back).
  void ScheduleWakes() {
    if (wakes_.empty() || wake_round_ > 0) return;
    wake_round_ = 1;
    wake_reads_ = reads_;
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->OnWakeRound(); });
  }

  void OnWakeRound() {
    // The first round always waits once more: the next read was started
    // after this round was posted.
    const bool reading = wake_round_ == 1 || reads_ != wake_reads_;
    if (reading && wake_round_ < kMaxWakeRounds && !read_done_) {
      ++wake_round_;
      wake_reads_ = reads_;
      asio::post(ws_.get_executor(), [self = shared_from_this()] { self->OnWakeRound(); });
      return;
    }
    WakeReceivers();
  }

  void WakeReceivers() {
    wake_round_ = 0;
    for (std::shared_ptr<NoticeTarget>& target : wakes_) target->Wake();
    wakes_.clear();
  }

  // Moves what the hub queued from any thread into the write queue.
  void TakeInbox() {
    {
      std::lock_guard lock(inbox_mutex_);
      taking_.swap(inbox_);
      wake_requested_ = false;
    }
    for (Incoming& in : taking_) Enqueue(std::move(in.frame), in.last);
    taking_.clear();
  }

  void Enqueue(std::shared_ptr<const std::string> frame, bool last) {
    if (read_done_ || close_after_drain_) return;
    if (queued_bytes_ + frame->size() > state_.config().limits.max_queued_bytes) {
      state_.metrics().slow_consumers_closed.fetch_add(1);
      Log(LogSeverity::Warning, fmt::format("event=slow_consumer queued_bytes={} frames={}",
                                            queued_bytes_, queue_.size()));
      // Keep only what is being written; the rest is dropped with the connection.
      DropQueued();
      BeginClose(websocket::close_code::policy_error, "reading too slowly");
      return;
    }
    queued_bytes_ += frame->size();
    queue_.push_back(std::move(frame));
    if (last) BeginClose(websocket::close_code::normal, "");
    Write();
  }

  void DropQueued() {
    while (queue_.size() > (writing_ ? in_flight_ : 0u)) {
      queued_bytes_ -= queue_.back()->size();
      queue_.pop_back();
    }
  }

  void BeginClose(websocket::close_code code, const char* reason) {
    if (close_after_drain_ || read_done_) return;
    close_after_drain_ = true;
    close_reason_ = websocket::close_reason(code, reason);
    Write();
  }

  // Starts the next write unless one is under way: what is queued, then the
  // close once the queue is empty.
  void Write() {
    if (writing_ || lingering_ || read_done_ || write_ended_) return;
    if (queue_.empty()) {
      lingered_ = false;
      if (!close_after_drain_) return;
      write_ended_ = true;
      closing_ = true;
      ArmWriteDeadline();
      ws_.async_close(close_reason_, [self = shared_from_this()](boost::system::error_code) {
        self->closing_ = false;
        self->write_deadline_.cancel();
      });
      return;
    }
    if (!lingered_) {
      lingering_ = true;
      linger_round_ = 0;
      linger_size_ = queue_.size();
      asio::post(ws_.get_executor(), [self = shared_from_this()] { self->OnLinger(); });
      return;
    }
    lingered_ = false;
    // Notices that piled up while the last write was under way leave
    // together as one list frame: one write instead of many.
    size_t count = 1;
    size_t bytes = queue_.front()->size();
    while (count < queue_.size() && count < kMaxBatchFrames &&
           bytes + queue_[count]->size() < kMaxBatchBytes)
      bytes += queue_[count++]->size();
    asio::const_buffer out = asio::buffer(*queue_.front());
    if (count > 1) {
      batch_.clear();
      for (size_t i = 0; i < count; ++i) {
        batch_.push_back(i == 0 ? '[' : ',');
        batch_ += *queue_[i];
      }
      batch_.push_back(']');
      out = asio::buffer(batch_);
    }
    writing_ = true;
    in_flight_ = count;
    ArmWriteDeadline();
    state_.metrics().room_writes.fetch_add(1, std::memory_order_relaxed);
    ws_.async_write(out, [self = shared_from_this()](boost::system::error_code ec, size_t) {
      self->OnWritten(ec);
    });
  }

  void OnLinger() {
    if (queue_.size() != linger_size_ && ++linger_round_ < kLingerRounds) {
      linger_size_ = queue_.size();
      asio::post(ws_.get_executor(), [self = shared_from_this()] { self->OnLinger(); });
      return;
    }
    lingering_ = false;
    lingered_ = true;
    Write();
  }

  void OnWritten(boost::system::error_code ec) {
    writing_ = false;
    write_deadline_.cancel();
    for (size_t i = 0; i < in_flight_ && !queue_.empty(); ++i) {
      queued_bytes_ -= queue_.front()->size();
      queue_.pop_front();
    }
    lingered_ = true;
    // The read loop sees a broken connection too.
    if (ec) write_ended_ = true;
    Write();
  }

  asio::awaitable<void> AuthDeadline(std::shared_ptr<WebSocketSession> self) {
    auth_deadline_.expires_after(std::chrono::milliseconds(state_.config().limits.auth_timeout_ms));
    boost::system::error_code ec;
    co_await auth_deadline_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec || read_done_ || close_after_drain_) co_return;
    if (state_.rooms().IsAuthenticated(connection_)) co_return;
    Refuse({"AuthenticationTimeout",
            fmt::format("authenticate within {} ms of connecting",
                        state_.config().limits.auth_timeout_ms),
            std::nullopt});
    BeginClose(websocket::close_code::policy_error, "authentication timeout");
    (void)self;
  }

  struct Incoming {
    std::shared_ptr<const std::string> frame;
    bool last;
  };

  websocket::stream<beast::tcp_stream> ws_;
  SharedState& state_;
  ConnectionSlot slot_;
  TokenBucket rate_;
  TokenBucket bad_frames_;
  asio::steady_timer auth_deadline_;
  asio::steady_timer write_deadline_;
  std::string address_;
  std::string peer_;
  services::ConnectionId connection_ = 0;
  uint64_t registration_ = 0;
  // Frames the hub queued, from any thread, until TakeInbox runs.
  std::mutex inbox_mutex_;
  std::vector<Incoming> inbox_;
  bool wake_requested_ = false;
  std::vector<Incoming> taking_;
  // Receivers of this connection's requests not woken yet (ScheduleWakes).
  PendingWakes wakes_;
  uint64_t reads_ = 0;
  uint64_t wake_reads_ = 0;
  int wake_round_ = 0;
  std::deque<std::shared_ptr<const std::string>> queue_;
  size_t queued_bytes_ = 0;
  std::string batch_;
  bool lingering_ = false;
  bool lingered_ = false;
  size_t linger_size_ = 0;
  int linger_round_ = 0;
  bool writing_ = false;
  // Frames of the write under way.
  size_t in_flight_ = 0;
  // No write follows: the close is sent or the connection broke.
  bool write_ended_ = false;
  bool close_after_drain_ = false;
  // The close handshake is under way.
  bool closing_ = false;
  bool read_done_ = false;
  bool limited_ = false;
  websocket::close_reason close_reason_;
};

}  // namespace

void StartWebSocketSession(beast::tcp_stream stream, http::request<http::string_body> upgrade,
                           SharedState& state, ConnectionSlot slot) {
  std::make_shared<WebSocketSession>(std::move(stream), state, std::move(slot))
      ->Begin(std::move(upgrade));
}

}  // namespace zelmora::server
