#include "services/net/net_backend_client.h"

#include <fmt/format.h>

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <deque>

#include "services/net/backend_protocol.h"

namespace zelmora::services::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using platform::BackendError;
using platform::BackendErrorCode;

// One keep-alive HTTP connection on the network thread, serving requests one
// after the other in the order they were made.
class HttpChannel : public std::enable_shared_from_this<HttpChannel> {
 public:
  struct Reply {
    int status = 0;
    std::string body;
    // Set when no answer came (the server cannot be reached, timed out).
    std::string failure;
  };
  using Done = std::function<void(Reply)>;

  HttpChannel(asio::io_context& io, std::optional<ServerAddress> address, NetBackendOptions options)
      : strand_(asio::make_strand(io)),
        wake_(strand_),
        address_(std::move(address)),
        options_(std::move(options)) {}

  // Thread-safe; `done` runs on the network thread.
  void Request(http::verb method, std::string target, std::string bearer, std::string body,
               Done done) {
    asio::post(strand_,
               [self = shared_from_this(), job = Job{method, std::move(target), std::move(bearer),
                                                     std::move(body), std::move(done)}]() mutable {
                 if (self->closed_) return;
                 self->jobs_.push_back(std::move(job));
                 if (!self->running_) {
                   self->running_ = true;
                   asio::co_spawn(self->strand_, self->Work(self), asio::detached);
                 }
                 self->wake_.cancel();
               });
  }

  // Drops what is queued and closes; nothing calls back afterwards.
  void Shutdown() {
    asio::post(strand_, [self = shared_from_this()] {
      self->closed_ = true;
      self->jobs_.clear();
      self->wake_.cancel();
      if (self->stream_) self->stream_->cancel();
    });
  }

 private:
  struct Job {
    http::verb method;
    std::string target;
    std::string bearer;
    std::string body;
    Done done;
  };

  // A connection idle this long may be closed by the server any moment, so
  // a fresh one is opened instead (a request is never sent twice).
  static constexpr auto kMaxIdle = std::chrono::seconds(20);

  asio::awaitable<void> Work(std::shared_ptr<HttpChannel> self) {
    while (!closed_) {
      if (jobs_.empty()) {
        wake_.expires_after(kMaxIdle);
        boost::system::error_code ec;
        co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (!ec && jobs_.empty()) stream_.reset();  // idle: let it go
        continue;
      }
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      const bool reused = stream_.has_value();
      Reply reply = co_await Exchange(job);
      if (reused && stale_) {
        // The server had closed the kept-alive connection before reading
        // the request (a restart, an idle timeout): it never saw it, so it
        // goes out once more on a new connection.
        stream_.reset();
        reply = co_await Exchange(job);
      }
      if (!reply.failure.empty()) stream_.reset();
      if (!closed_) job.done(std::move(reply));
    }
    running_ = false;
    (void)self;
  }

  asio::awaitable<Reply> Exchange(const Job& job) {
    Reply reply;
    if (!address_) {
      reply.failure = fmt::format("\"{}\" is not a server address", options_.server);
      co_return reply;
    }
    boost::system::error_code ec;
    if (!stream_ || std::chrono::steady_clock::now() - last_used_ > kMaxIdle) {
      stream_.emplace(strand_);
      tcp::resolver resolver(strand_);
      auto endpoints = co_await resolver.async_resolve(
          address_->host, address_->port, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        reply.failure = fmt::format("cannot resolve {}: {}", address_->host, ec.message());
        co_return reply;
      }
      stream_->expires_after(std::chrono::milliseconds(options_.connect_timeout_ms));
      co_await stream_->async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        reply.failure = fmt::format("cannot connect to {}:{}: {}", address_->host, address_->port,
                                    ec.message());
        co_return reply;
      }
      stream_->socket().set_option(tcp::no_delay(true), ec);
    }
    stale_ = false;
    http::request<http::string_body> req{job.method, job.target, 11};
    req.set(http::field::host, fmt::format("{}:{}", address_->host, address_->port));
    req.set(http::field::user_agent, "zelmora");
    if (!job.bearer.empty()) req.set(http::field::authorization, "Bearer " + job.bearer);
    if (job.method == http::verb::post) {
      req.set(http::field::content_type, "application/json");
      req.body() = job.body;
    }
    req.keep_alive(true);
    req.prepare_payload();
    stream_->expires_after(std::chrono::milliseconds(options_.request_timeout_ms));
    co_await http::async_write(*stream_, req, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::broken_pipe || ec == asio::error::connection_reset) stale_ = true;
    if (!ec) {
      http::response_parser<http::string_body> parser;
      parser.body_limit(16 * 1024 * 1024);
      co_await http::async_read(*stream_, buffer_, parser,
                                asio::redirect_error(asio::use_awaitable, ec));
      // Closed before a single byte of an answer: the request was not read.
      stale_ = !parser.got_some() && (ec == http::error::end_of_stream || ec == asio::error::eof ||
                                      ec == asio::error::connection_reset);
      if (!ec) {
        http::response<http::string_body> res = parser.release();
        reply.status = static_cast<int>(res.result_int());
        reply.body = std::move(res.body());
        last_used_ = std::chrono::steady_clock::now();
        if (!res.keep_alive()) stream_.reset();
        co_return reply;
      }
    }
    reply.failure =
        ec == beast::error::timeout
            ? fmt::format("the server did not answer within {} ms", options_.request_timeout_ms)
            : fmt::format("the connection to the server broke: {}", ec.message());
    co_return reply;
  }

  asio::strand<asio::io_context::executor_type> strand_;
  asio::steady_timer wake_;
  std::optional<ServerAddress> address_;
  NetBackendOptions options_;
  std::optional<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  std::chrono::steady_clock::time_point last_used_{};
  std::deque<Job> jobs_;
  bool running_ = false;
  bool closed_ = false;
  // The last exchange failed because the connection was already closed.
  bool stale_ = false;
};

namespace {

// Turns a reply into the call's result or error, on the main thread.
template <class T>
void Complete(const HttpChannel::Reply& reply, const platform::BackendCallback<T>& on_success,
              const platform::BackendErrorCallback& on_error) {
  if (!reply.failure.empty()) {
    if (on_error) on_error({BackendErrorCode::ServiceUnavailable, reply.failure, ""});
    return;
  }
  if (reply.status != 200) {
    if (on_error) on_error(DecodeError(reply.body));
    return;
  }
  Decoded<T> decoded = DecodeResult<T>(reply.body);
  if (!decoded.value) {
    if (on_error)
      on_error({BackendErrorCode::ServiceUnavailable,
                "the server's answer could not be read: " + decoded.error.message, ""});
    return;
  }
  if (on_success) on_success(*decoded.value);
}

std::shared_ptr<HttpChannel> MakeChannel(NetworkThread& network, NetBackendOptions options) {
  std::optional<ServerAddress> address = ParseServerAddress(options.server);
  return std::make_shared<HttpChannel>(network.io(), std::move(address), std::move(options));
}

}  // namespace

NetBackendClient::NetBackendClient(std::shared_ptr<NetworkThread> network,
                                   NetBackendOptions options, MainThreadPost post, LogSink)
    : channel_(MakeChannel(*network, std::move(options))),
      post_(std::move(post)),
      session_(std::make_shared<Session>()) {}

NetBackendClient::~NetBackendClient() {
  channel_->Shutdown();
}

template <class T, class Request>
void NetBackendClient::Call(const char* path, const Request& request, bool needs_session,
                            platform::BackendCallback<T> on_success,
                            platform::BackendErrorCallback on_error) {
  std::weak_ptr<Session> alive = session_;
  if (needs_session && session_->ticket.empty()) {
    post_([alive, on_error = std::move(on_error)] {
      if (!alive.expired() && on_error)
        on_error({BackendErrorCode::NotLoggedIn, "log in before calling the backend", ""});
    });
    return;
  }
  channel_->Request(http::verb::post, path, needs_session ? session_->ticket : std::string(),
                    EncodeBody(request),
                    [post = post_, alive, on_success = std::move(on_success),
                     on_error = std::move(on_error)](HttpChannel::Reply reply) {
                      post([alive, reply = std::move(reply), on_success, on_error] {
                        if (alive.expired()) return;
                        Complete<T>(reply, on_success, on_error);
                      });
                    });
}

template <class Request>
void NetBackendClient::Login(const char* path, const Request& request,
                             platform::BackendCallback<platform::LoginResult> on_success,
                             platform::BackendErrorCallback on_error) {
  std::weak_ptr<Session> alive = session_;
  Call<platform::LoginResult>(
      path, request, false,
      [alive, on_success = std::move(on_success)](const platform::LoginResult& result) {
        // The ticket is kept before the caller hears of the login.
        if (auto session = alive.lock()) *session = {result.player_id, result.session_ticket};
        if (on_success) on_success(result);
      },
      std::move(on_error));
}

void NetBackendClient::LoginWithCustomId(
    const platform::CustomIdLoginRequest& request,
    platform::BackendCallback<platform::LoginResult> on_success,
    platform::BackendErrorCallback on_error) {
  Login(BackendPath(BackendOp::LoginWithCustomId), request, std::move(on_success),
        std::move(on_error));
}

void NetBackendClient::LoginWithSocial(const platform::SocialLoginRequest& request,
                                       platform::BackendCallback<platform::LoginResult> on_success,
                                       platform::BackendErrorCallback on_error) {
  Login(BackendPath(BackendOp::LoginWithSocial), request, std::move(on_success),
        std::move(on_error));
}

void NetBackendClient::LinkSocial(const platform::LinkSocialRequest& request,
                                  platform::BackendCallback<platform::EmptyResult> on_success,
                                  platform::BackendErrorCallback on_error) {
  Call<platform::EmptyResult>(BackendPath(BackendOp::LinkSocial), request, true,
                              std::move(on_success), std::move(on_error));
}

void NetBackendClient::GetUserData(const platform::GetUserDataRequest& request,
                                   platform::BackendCallback<platform::UserData> on_success,
                                   platform::BackendErrorCallback on_error) {
  Call<platform::UserData>(BackendPath(BackendOp::GetUserData), request, true,
                           std::move(on_success), std::move(on_error));
}

void NetBackendClient::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                      platform::BackendCallback<platform::EmptyResult> on_success,
                                      platform::BackendErrorCallback on_error) {
  Call<platform::EmptyResult>(BackendPath(BackendOp::UpdateUserData), request, true,
                              std::move(on_success), std::move(on_error));
}

void NetBackendClient::UpdateDisplayName(const std::string& display_name,
                                         platform::BackendCallback<std::string> on_success,
                                         platform::BackendErrorCallback on_error) {
  Call<std::string>(BackendPath(BackendOp::UpdateDisplayName), DisplayNameRequest{display_name},
                    true, std::move(on_success), std::move(on_error));
}

void NetBackendClient::GetRoomServiceToken(const std::string& app_id,
                                           platform::BackendCallback<std::string> on_success,
                                           platform::BackendErrorCallback on_error) {
  Call<std::string>(BackendPath(BackendOp::GetRoomServiceToken), RoomTokenRequest{app_id}, true,
                    std::move(on_success), std::move(on_error));
}

// --- social login -------------------------------------------------------------

NetSocialLogin::NetSocialLogin(std::shared_ptr<NetworkThread> network, NetBackendOptions options,
                               MainThreadPost post, std::string account, std::string display_name,
                               LogSink)
    : channel_(MakeChannel(*network, std::move(options))),
      post_(std::move(post)),
      account_(std::move(account)),
      display_name_(std::move(display_name)),
      state_(std::make_shared<State>()) {}

NetSocialLogin::~NetSocialLogin() {
  channel_->Shutdown();
}

void NetSocialLogin::Init(std::function<void()> on_initialized,
                          std::function<void(bool covering)> on_cover_changed) {
  state_->on_cover_changed = std::move(on_cover_changed);
  std::weak_ptr<State> alive = state_;
  post_([alive, on_initialized = std::move(on_initialized)] {
    auto state = alive.lock();
    if (!state) return;
    state->initialized = true;
    if (on_initialized) on_initialized();
  });
}

void NetSocialLogin::LogInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const platform::SocialLoginResult&)> done) {
  std::weak_ptr<State> alive = state_;
  if (state_->on_cover_changed) state_->on_cover_changed(true);
  channel_->Request(http::verb::post, std::string(kSocialLoginPath), "",
                    EncodeBody(SocialProviderLoginRequest{account_, display_name_, permissions}),
                    [post = post_, alive, done = std::move(done)](HttpChannel::Reply reply) {
                      post([alive, reply = std::move(reply), done] {
                        auto state = alive.lock();
                        if (!state) return;
                        if (state->on_cover_changed) state->on_cover_changed(false);
                        platform::SocialLoginResult result;
                        if (!reply.failure.empty()) {
                          result.error = reply.failure;
                        } else if (reply.status != 200) {
                          result.error = DecodeError(reply.body).message;
                        } else if (Decoded<platform::SocialAccessToken> token =
                                       DecodeResult<platform::SocialAccessToken>(reply.body);
                                   token.value) {
                          state->token = std::move(*token.value);
                          result.logged_in = true;
                        } else {
                          result.error = "the answer could not be read: " + token.error.message;
                        }
                        if (done) done(result);
                      });
                    });
}

void NetSocialLogin::GraphGet(const std::string& query,
                              std::function<void(const platform::GraphResult&)> done) {
  std::weak_ptr<State> alive = state_;
  channel_->Request(http::verb::post, std::string(kSocialGraphPath),
                    state_->token ? state_->token->token : "",
                    EncodeBody(SocialGraphRequest{query}),
                    [post = post_, alive, done = std::move(done)](HttpChannel::Reply reply) {
                      post([alive, reply = std::move(reply), done] {
                        if (alive.expired()) return;
                        platform::GraphResult result;
                        if (!reply.failure.empty()) {
                          result.error = reply.failure;
                        } else if (reply.status != 200) {
                          result.error = DecodeError(reply.body).message;
                        } else if (Decoded<platform::GraphResult> graph =
                                       DecodeResult<platform::GraphResult>(reply.body);
                                   graph.value) {
                          result = std::move(*graph.value);
                        } else {
                          result.error = "the answer could not be read: " + graph.error.message;
                        }
                        if (done) done(result);
                      });
                    });
}

}  // namespace zelmora::services::net
