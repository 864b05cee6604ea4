#include "services/net/net_room_client.h"

#include <fmt/format.h>

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cmath>
#include <deque>

#include "services/net/room_protocol.h"
#include "services/rooms/room_client_state.h"

namespace zelmora::services::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The connection on the network thread: connect, handshake, one write queue,
// keep-alive pings and the read loop. Tells its owner through `Handlers`,
// always from the network thread.
class Link : public std::enable_shared_from_this<Link> {
 public:
  struct Handlers {
    std::function<void(RoomNotice)> notice;
    std::function<void(ProtocolError)> error;
    // The connection ended without Close() being asked for.
    std::function<void(std::string reason)> lost;
  };

  Link(asio::io_context& io, ServerAddress address, const NetRoomClientOptions& options,
       Handlers handlers)
      : strand_(asio::make_strand(io)),
        ws_(strand_),
        wake_(strand_),
        ping_timer_(strand_),
        address_(std::move(address)),
        options_(options),
        handlers_(std::move(handlers)) {}

  void Start(std::vector<std::string> first) {
    asio::post(strand_, [self = shared_from_this(), first = std::move(first)]() mutable {
      for (std::string& frame : first) self->queue_.push_back(std::move(frame));
      asio::co_spawn(self->strand_, self->Run(self), asio::detached);
    });
  }

  void Send(std::string frame) {
    asio::post(strand_, [self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->closing_ || self->ended_) return;
      self->queue_.push_back(std::move(frame));
      self->wake_.cancel();
    });
  }

  void Close() {
    asio::post(strand_, [self = shared_from_this()] {
      self->closing_ = true;
      self->wake_.cancel();
      self->ping_timer_.cancel();
      // Still connecting: give up at once.
      if (!self->open_) beast::get_lowest_layer(self->ws_).cancel();
    });
  }

  void SetPinging(bool pinging) {
    asio::post(strand_, [self = shared_from_this(), pinging] {
      self->pinging_ = pinging;
      self->ping_timer_.cancel();
    });
  }

 private:
  asio::awaitable<void> Run(std::shared_ptr<Link> self) {
    std::string failure = co_await Open();
    if (failure.empty()) {
      open_ = true;
      asio::co_spawn(strand_, WriteLoop(self), asio::detached);
      asio::co_spawn(strand_, PingLoop(self), asio::detached);
      failure = co_await ReadLoop();
    }
    ended_ = true;
    wake_.cancel();
    ping_timer_.cancel();
    if (!closing_) handlers_.lost(failure);
  }

  asio::awaitable<std::string> Open() {
    boost::system::error_code ec;
    tcp::resolver resolver(strand_);
    auto endpoints = co_await resolver.async_resolve(address_.host, address_.port,
                                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fmt::format("cannot resolve {}: {}", address_.host, ec.message());
    if (closing_) co_return "closed";
    auto& tcp_layer = beast::get_lowest_layer(ws_);
    tcp_layer.expires_after(std::chrono::milliseconds(options_.connect_timeout_ms));
    co_await tcp_layer.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
      co_return fmt::format("cannot connect to {}:{}: {}", address_.host, address_.port,
                            ec.message());
    tcp_layer.socket().set_option(tcp::no_delay(true), ec);
    co_await ws_.async_handshake(fmt::format("{}:{}", address_.host, address_.port),
                                 std::string(kRoomServicePath),
                                 asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fmt::format("WebSocket handshake failed: {}", ec.message());
    tcp_layer.expires_never();
    websocket::stream_base::timeout timeouts{};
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
      const std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
      for (Decoded<RoomNotice>& decoded : DecodeNotices(text)) {
        if (decoded.value)
          handlers_.notice(std::move(*decoded.value));
        else
          handlers_.error(std::move(decoded.error));
      }
    }
  }

  asio::awaitable<void> WriteLoop(std::shared_ptr<Link> self) {
    for (;;) {
      while (!queue_.empty() && !ended_) {
        boost::system::error_code ec;
        co_await ws_.async_write(asio::buffer(queue_.front()),
                                 asio::redirect_error(asio::use_awaitable, ec));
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
      wake_.expires_at(asio::steady_timer::time_point::max());
      boost::system::error_code ec;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    (void)self;
  }

  asio::awaitable<void> PingLoop(std::shared_ptr<Link> self) {
    while (!ended_ && !closing_) {
      ping_timer_.expires_after(std::chrono::milliseconds(options_.ping_interval_ms));
      boost::system::error_code ec;
      co_await ping_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (ended_ || closing_) break;
      if (!pinging_ || ec) continue;
      queue_.push_back(EncodeRequest(room_request::Ping{SteadyMs()}));
      wake_.cancel();
    }
    (void)self;
  }

  asio::strand<asio::io_context::executor_type> strand_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer wake_;
  asio::steady_timer ping_timer_;
  ServerAddress address_;
  NetRoomClientOptions options_;
  Handlers handlers_;
  std::deque<std::string> queue_;
  bool open_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool pinging_ = true;
};

}  // namespace

// The main-thread side: the view of the connection and the current link.
class NetRoomClient::Core : public std::enable_shared_from_this<Core> {
 public:
  Core(std::shared_ptr<NetworkThread> network, NetRoomClientOptions options, MainThreadPost post,
       LogSink log)
      : network(std::move(network)),
        options(std::move(options)),
        post(std::move(post)),
        log(log),
        state(log, this->options.name, SteadyMs) {}

  void Open() {
    const uint64_t generation = ++current;
    const std::optional<ServerAddress> address = ParseServerAddress(options.server);
    std::weak_ptr<Core> weak = weak_from_this();
    if (!address) {
      post([weak, generation, server = options.server] {
        if (auto core = weak.lock())
          core->Lost(generation, fmt::format("\"{}\" is not a server address", server));
      });
      return;
    }
    Link::Handlers handlers;
    handlers.notice = [weak, generation, post = post](RoomNotice notice) {
      post([weak, generation, notice = std::move(notice)] {
        if (auto core = weak.lock()) core->Deliver(generation, notice);
      });
    };
    handlers.error = [weak, generation, post = post](ProtocolError error) {
      post([weak, generation, error = std::move(error)] {
        if (auto core = weak.lock()) core->Refused(generation, error);
      });
    };
    handlers.lost = [weak, generation, post = post](std::string reason) {
      post([weak, generation, reason = std::move(reason)] {
        if (auto core = weak.lock()) core->Lost(generation, reason);
      });
    };
    link = std::make_shared<Link>(network->io(), *address, options, std::move(handlers));
    std::vector<std::string> first = {
        EncodeRequest(room_request::Authenticate{auth.user_id, auth.parameters})};
    if (keep_alive_ms) first.push_back(EncodeRequest(room_request::SetKeepAlive{*keep_alive_ms}));
    link->Start(std::move(first));
    if (background) link->SetPinging(false);
  }

  void Close() {
    ++current;  // nothing the old link still says is applied
    if (link) link->Close();
    link.reset();
  }

  void Deliver(uint64_t generation, const RoomNotice& notice) {
    if (generation != current || state.detached) return;
    state.Apply(notice);
  }

  void Refused(uint64_t generation, const ProtocolError& error) {
    if (generation != current || state.detached) return;
    // Right after joining, an unreadable frame is most likely a cached event.
    if (!error.request) state.SkipUnreadable();
    Log(log, LogSeverity::Warning,
        fmt::format("room client {}: the server refused a frame: {} ({})", options.name,
                    error.message, error.code));
    if (!error.request) return;
    // A refused request still owes its caller a failure callback.
    const platform::RoomErrorCode code = error.code == "RateLimited"
                                             ? platform::RoomErrorCode::ServiceFull
                                             : platform::RoomErrorCode::InvalidRequest;
    state.Apply(room_notice::RequestFailed{*error.request, {code, error.message}});
  }

  void Lost(uint64_t generation, const std::string& reason) {
    if (generation != current || state.detached) return;
    link.reset();
    if (state.phase == RoomClientState::Phase::Disconnected) return;
    state.Apply(room_notice::Disconnected{platform::DisconnectCause::ConnectionLost, reason});
  }

  std::shared_ptr<NetworkThread> network;
  NetRoomClientOptions options;
  MainThreadPost post;
  LogSink log;
  RoomClientState state;
  std::shared_ptr<Link> link;
  uint64_t current = 0;
  platform::RoomAuthValues auth;
  std::string nickname;
  std::optional<int64_t> keep_alive_ms;
  bool background = false;
};

NetRoomClient::NetRoomClient(std::shared_ptr<NetworkThread> network, NetRoomClientOptions options,
                             MainThreadPost post, LogSink log)
    : core_(std::make_shared<Core>(std::move(network), std::move(options), std::move(post),
                                   std::move(log))) {}

NetRoomClient::~NetRoomClient() {
  core_->state.detached = true;
  if (core_->state.phase != RoomClientState::Phase::Disconnected) Send(room_request::Disconnect{});
  core_->Close();
}

void NetRoomClient::AddListener(platform::RoomServiceListener* listener) {
  core_->state.AddListener(listener);
}

void NetRoomClient::RemoveListener(platform::RoomServiceListener* listener) {
  core_->state.RemoveListener(listener);
}

void NetRoomClient::SetAuthValues(platform::RoomAuthValues auth) {
  core_->auth = std::move(auth);
}

bool NetRoomClient::Connect() {
  if (core_->state.phase != RoomClientState::Phase::Disconnected) return false;
  core_->state.phase = RoomClientState::Phase::Connecting;
  core_->Open();
  return true;
}

void NetRoomClient::Disconnect() {
  if (core_->state.phase == RoomClientState::Phase::Disconnected) return;
  Send(room_request::Disconnect{});
  core_->Close();
  core_->state.Reset();
  core_->post([weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock(); core && !core->state.detached)
      core->state.Notify([](platform::RoomServiceListener& l) {
        l.OnDisconnected(platform::DisconnectCause::ClientRequest);
      });
  });
}

bool NetRoomClient::IsConnected() const {
  return core_->state.phase != RoomClientState::Phase::Disconnected;
}
bool NetRoomClient::IsConnectedAndReady() const {
  return Ready();
}
bool NetRoomClient::InLobby() const {
  return core_->state.in_lobby;
}
bool NetRoomClient::InRoom() const {
  return core_->state.room.has_value();
}
bool NetRoomClient::Ready() const {
  return core_->state.phase == RoomClientState::Phase::Ready;
}

void NetRoomClient::SetNickname(std::string nickname) {
  core_->nickname = std::move(nickname);
}
const std::string& NetRoomClient::Nickname() const {
  return core_->nickname;
}

void NetRoomClient::SetKeepAliveInBackground(double seconds) {
  core_->keep_alive_ms = static_cast<int64_t>(std::llround(seconds * 1000.0));
  if (IsConnected()) Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
}

int NetRoomClient::RoundTripMs() const {
  return core_->state.round_trip_ms;
}

void NetRoomClient::SetBackground(bool background) {
  core_->background = background;
  if (core_->link) core_->link->SetPinging(!background);
}

bool NetRoomClient::Send(const RoomRequest& request) {
  if (!core_->link) return false;
  core_->link->Send(EncodeRequest(request));
  return true;
}

bool NetRoomClient::JoinLobby() {
  return Ready() && !InRoom() && Send(room_request::JoinLobby{true});
}

bool NetRoomClient::LeaveLobby() {
  return Ready() && core_->state.in_lobby && Send(room_request::LeaveLobby{});
}

bool NetRoomClient::JoinRandomRoom(const platform::RoomProperties& expected,
                                   int expected_max_players) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::JoinRandom{expected, expected_max_players, core_->nickname});
}

bool NetRoomClient::CreateRoom(const std::string& name, const platform::RoomOptions& options) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::Create{name, options, core_->nickname});
}

bool NetRoomClient::JoinRoom(const std::string& name) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return Send(room_request::Join{name, core_->nickname});
}

bool NetRoomClient::LeaveRoom(bool become_inactive) {
  return Ready() && InRoom() && Send(room_request::Leave{become_inactive});
}

const platform::RoomSnapshot* NetRoomClient::CurrentRoom() const {
  return core_->state.room ? &*core_->state.room : nullptr;
}

int NetRoomClient::LocalActorNumber() const {
  return core_->state.local_actor;
}

bool NetRoomClient::IsMasterClient() const {
  return core_->state.room && core_->state.room->master_actor == core_->state.local_actor;
}

bool NetRoomClient::SetRoomProperties(const platform::RoomProperties& changes) {
  return Ready() && InRoom() && Send(room_request::SetProperties{changes});
}

bool NetRoomClient::SetRoomOpen(bool open) {
  return Ready() && InRoom() && Send(room_request::SetFlags{open, std::nullopt});
}

bool NetRoomClient::SetRoomVisible(bool visible) {
  return Ready() && InRoom() && Send(room_request::SetFlags{std::nullopt, visible});
}

bool NetRoomClient::SetMasterClient(int actor_number) {
  return Ready() && InRoom() && Send(room_request::SetMaster{actor_number});
}

bool NetRoomClient::RaiseEvent(uint8_t code, const platform::EventPayload& payload,
                               const platform::RaiseEventOptions& options) {
  return Ready() && InRoom() &&
         Send(room_request::RaiseEvent{code, payload, options.add_to_room_cache});
}

}  // namespace zelmora::services::net
