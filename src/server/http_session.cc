/*
 * Serves one client connection with a coroutine that reads a request, routes it, writes the answer
 * and repeats while the connection is kept alive. Route answers health, metrics and files itself
 * and sends pictures and backend calls to other executors, resuming on the connection's own. An
 * upgrade at the room service path ends the loop by handing stream, request and slot to a
 * WebSocket session. Stop reaches the loop through two flags, idle_ and stopping_, which it
 * touches on the stream's executor.
 */
#include "server/http_session.h"

#include <fmt/format.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>

#include "server/server_log.h"
#include "server/websocket_session.h"
#include "services/net/backend_protocol.h"
#include "services/net/room_protocol.h"

namespace zelmora::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using services::LogSeverity;

// Without a '?' find gives npos and substr keeps the whole target.
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::string_view View(boost::beast::string_view text) {
  return {text.data(), text.size()};
}

// A missing header gives an empty view; otherwise the view points into `req` and must not outlive
// it.
std::string_view HeaderOf(const http::request<http::string_body>& req, http::field field) {
  auto it = req.find(field);
  return it == req.end() ? std::string_view() : View(it->value());
}

// "Bearer abc" gives "abc"; another scheme gives an empty token, just like no header at all.
std::string_view BearerOf(const http::request<http::string_body>& req) {
  auto it = req.find(http::field::authorization);
  if (it == req.end()) return {};
  std::string_view value(it->value().data(), it->value().size());
  constexpr std::string_view kScheme = "Bearer ";
  if (!value.starts_with(kScheme)) return {};
  return value.substr(kScheme.size());
}

// Owned by its coroutine: Run holds a shared pointer to the session until it ends, while the
// registration is only weak and keeps nothing alive.
class HttpSession : public Stoppable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(asio::ip::tcp::socket socket, SharedState& state, BackendExecutors backend,
              ConnectionSlot slot)
      : stream_(std::move(socket)),
        state_(state),
        backend_(std::move(backend)),
        slot_(std::move(slot)),
        rate_(state.config().rate_limits.http_per_connection) {
    state_.metrics().http_connections.fetch_add(1);
    boost::system::error_code ec;
    // The peer may already be gone; the address then stays empty instead of the constructor
    // throwing.
    const auto peer = stream_.socket().remote_endpoint(ec);
    if (!ec) address_ = peer.address().to_string();
  }
  ~HttpSession() override { state_.metrics().http_connections.fetch_sub(1); }

  // Apart from the constructor, because shared_from_this works only once a shared pointer owns the
  // session.
  void Begin() {
    registration_ = state_.Register(std::weak_ptr<Stoppable>(shared_from_this()));
    asio::co_spawn(stream_.get_executor(), Run(shared_from_this()), asio::detached);
  }

  // Posted to the stream's executor, where the coroutine runs too, instead of touching the flags
  // and the stream from the caller's thread. The captured pointer keeps the session alive until
  // the handler has run.
  void Stop() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      self->stopping_ = true;
      // Waiting for a next request: stop waiting. Busy: the answer is still
      // written, then the connection closes.
      if (self->idle_) self->stream_.cancel();
    });
  }

 private:
  asio::awaitable<void> Run(std::shared_ptr<HttpSession> self) {
    const ServerLimits& limits = state_.config().limits;
    // Lives across the loop, since a read may take in the start of the next pipelined request,
    // which the next round must find here.
    beast::flat_buffer buffer;
    bool handed_over = false;
    while (!stopping_) {
      // A parser takes a single message, so each request gets a new one with its limits set before
      // the read.
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<uint32_t>(limits.max_header_bytes));
      parser.body_limit(limits.max_body_bytes);
      // One deadline for both waiting for a request and reading it to its end, so a client that
      // sends slowly is cut as well.
      stream_.expires_after(std::chrono::milliseconds(limits.http_idle_timeout_ms));
      boost::system::error_code ec;
      idle_ = true;
      co_await http::async_read(stream_, buffer, parser,
                                asio::redirect_error(asio::use_awaitable, ec));
      idle_ = false;
      // The ordinary ends of a connection: closed by the peer, timed out, or cancelled by Stop.
      // Nobody is waiting for an answer, so none is written.
      if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
          ec == asio::error::operation_aborted || ec == asio::error::connection_reset)
        break;
      if (ec) {
        co_await RefuseMalformed(ec);
        break;
      }
      http::request<http::string_body> req = parser.release();
      if (beast::websocket::is_upgrade(req)) {
        if (PathOf(View(req.target())) == services::net::kRoomServicePath && !stopping_) {
          // Unregistered before the stream is moved away, so that a later Stop no longer finds
          // this session. The slot moves along, which keeps the connection counted until the
          // WebSocket session ends.
          state_.Unregister(registration_);
          StartWebSocketSession(std::move(stream_), std::move(req), state_, std::move(slot_));
          // Tells the end of Run to leave the moved stream alone and not to unregister twice.
          handed_over = true;
          break;
        }
        co_await Write(req, ErrorResponse(404, "NotFound", "no WebSocket service at this path"),
                       false);
        break;
      }
      // The time covers routing and the wait for a backend thread, not the writing of the answer.
      const auto started = std::chrono::steady_clock::now();
      ApiResponse answer = co_await Route(req);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      state_.metrics().http_latency.Observe(seconds);
      state_.metrics().http_requests.fetch_add(1);
      // Refusals from 400 up count as errors in the metrics, but only those from 500 up are logged
      // as errors.
      if (answer.status >= 400) state_.metrics().http_errors.fetch_add(1);
      services::Log(
          state_.log(), answer.status >= 500 ? LogSeverity::Error : LogSeverity::Info,
          fmt::format("event=http_request method={} path={} status={} duration_ms={:.3f}",
                      LogValue(View(req.method_string())), LogValue(PathOf(View(req.target()))),
                      answer.status, seconds * 1000));
      // Looked at after Route, so a Stop that came while the answer was being made closes the
      // connection once it is written.
      const bool keep_alive = req.keep_alive() && !stopping_;
      if (!co_await Write(req, std::move(answer), keep_alive) || !keep_alive) break;
    }
    if (!handed_over) {
      state_.Unregister(registration_);
      // The peer may have closed already, so a failure here means nothing.
      boost::system::error_code ignored;
      stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
    (void)self;
  }

  // The order matters: health, metrics and dice statistics come before the rate limit, so
  // monitoring never spends the connection's budget, and unknown paths get their 404 without
  // spending it either. The views taken here point into `req`, which Run keeps until the answer is
  // written.
  asio::awaitable<ApiResponse> Route(const http::request<http::string_body>& req) {
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = PathOf(target);
    const std::string_view method(req.method_string().data(), req.method_string().size());
    if (path == "/healthz" || path == "/readyz") {
      if (method != "GET")
        co_return ErrorResponse(405, "MethodNotAllowed", fmt::format("{} takes GET", path));
      const char* health = state_.stopping()   ? "stopping\n"
                           : state_.Degraded() ? "degraded\n"
                                               : "ok\n";
      // /healthz: the process lives (a balancer keeps it); /readyz: send it
      // players now.
      const bool ready = !state_.stopping() && !state_.Degraded();
      // A degraded server answers /healthz with 200 and "degraded" but /readyz with 503 and the
      // same text; a healthy one says "ok" and "ready", both with 200.
      co_return ApiResponse{path == "/readyz" && !ready ? 503 : 200, "text/plain; charset=utf-8",
                            path == "/readyz" ? (ready ? "ready\n" : health) : health};
    }
    if (path == "/metrics") {
      if (method != "GET") co_return ErrorResponse(405, "MethodNotAllowed", "/metrics takes GET");
      co_return ApiResponse{200, "text/plain; version=0.0.4", state_.RenderMetrics()};
    }
    if (path == "/stats/dice") {
      if (method != "GET")
        co_return ErrorResponse(405, "MethodNotAllowed", "/stats/dice takes GET");
      co_return ApiResponse{200, "application/json", state_.dice_stats().Report()};
    }
    // The web client's files (--web-root) share the connection's request budget.
    std::optional<StaticAnswer> file;
    // A file found here wins over an api endpoint of the same path. Other methods skip the site,
    // so a POST goes straight on to the api check.
    if (const StaticSite* site = state_.site(); site && (method == "GET" || method == "HEAD"))
      file = site->Find(path, HeaderOf(req, http::field::accept_encoding),
                        HeaderOf(req, http::field::if_none_match));
    if (!file && !BackendApi::Serves(path))
      co_return ErrorResponse(404, "NotFound", fmt::format("no endpoint {}", path));
    if (!file && path.starts_with("/v1/social/") && !LocalSocialEnabled(state_.config()))
      co_return ErrorResponse(404, "NotFound",
                              "the local social network is off on this server (local_social)");
    if (!rate_.Allow(state_.NowMs())) {
      state_.metrics().rate_limited_http.fetch_add(1);
      services::Log(state_.log(), LogSeverity::Warning,
                    fmt::format("event=rate_limited kind=http path={}", LogValue(path)));
      co_return ErrorResponse(429, "RateLimited",
                              "too many requests on this connection; slow down and retry later");
    }
    if (file)
      co_return ApiResponse{file->status, std::move(file->content_type), std::move(file->body), 1,
                            std::move(file->headers)};
    // Pictures have an executor of their own in the bundle, apart from the one for the backend's
    // logic.
    if (path == services::net::kSocialPicturePath) {
      PictureCache& pictures = state_.pictures();
      co_return co_await asio::co_spawn(
          backend_.pictures,
          [&pictures, method, target]() -> asio::awaitable<ApiResponse> {
            // Passes on only what follows the '?', so a target ending in "?url=a" gives "url=a"
            // and one without a query gives an empty view.
            const size_t question = target.find('?');
            co_return BackendApi::Picture(pictures, method,
                                          question == std::string_view::npos
                                              ? std::string_view()
                                              : target.substr(question + 1));
          },
          asio::use_awaitable);
    }
    // Views, not copies, go to the backend thread: request and session both outlive the call,
    // because this coroutine stays suspended until the answer is back.
    const std::string_view bearer = BearerOf(req);
    const std::string_view body = req.body();
    SharedState& state = state_;
    const std::string_view address = address_;
    // The backend threads run the logic and the storage; this coroutine
    // resumes on its own connection once the answer is ready.
    state.metrics().backend_queue.fetch_add(1);
    // The gauge was raised before the spawn, so it counts requests waiting for a thread as well as
    // those running.
    ApiResponse answer = co_await asio::co_spawn(
        backend_.logic,
        [&state, method, target, bearer, body, address]() -> asio::awaitable<ApiResponse> {
          co_return state.api().Handle(method, target, bearer, body, address);
        },
        asio::use_awaitable);
    state.metrics().backend_queue.fetch_sub(1);
    co_return answer;
  }

  // Returns false when the write failed or timed out, which ends the loop in Run.
  asio::awaitable<bool> Write(const http::request<http::string_body>& req, ApiResponse answer,
                              bool keep_alive) {
    http::response<http::string_body> res{static_cast<http::status>(answer.status), req.version()};
    res.set(http::field::server, "zelmora-server");
    res.set(http::field::content_type, answer.content_type);
    if (answer.status == 429)
      res.set(http::field::retry_after, std::to_string(answer.retry_after_s));
    // Set replaces a field of the same name, so an answer's own headers win over those set above.
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    res.keep_alive(keep_alive);
    res.body() = std::move(answer.body);
    // Derives Content-Length from the body, so it has to follow the assignment of the body.
    res.prepare_payload();
    // A peer that does not read its answer is cut after the write timeout.
    stream_.expires_after(std::chrono::milliseconds(state_.config().limits.write_timeout_ms));
    boost::system::error_code ec;
    if (req.method() == http::verb::head) {
      // The headers a GET would get, its Content-Length included, and no body.
      http::response<http::empty_body> head{std::move(res.base())};
      co_await http::async_write(stream_, head, asio::redirect_error(asio::use_awaitable, ec));
    } else {
      co_await http::async_write(stream_, res, asio::redirect_error(asio::use_awaitable, ec));
    }
    co_return !ec;
  }

  // A request that could not be parsed gets a clear answer, then the
  // connection closes (the stream's framing can no longer be trusted).
  asio::awaitable<void> RefuseMalformed(const boost::system::error_code& ec) {
    int status = 400;
    std::string message = fmt::format("malformed request: {}", ec.message());
    // The two limits set on the parser get their own status and name the configured size; any
    // other parse error stays a 400.
    if (ec == http::error::body_limit) {
      status = 413;
      message = fmt::format("the body exceeds {} bytes", state_.config().limits.max_body_bytes);
    } else if (ec == http::error::header_limit) {
      status = 431;
      message = fmt::format("the headers exceed {} bytes", state_.config().limits.max_header_bytes);
    }
    state_.metrics().protocol_errors.fetch_add(1);
    services::Log(
        state_.log(), LogSeverity::Warning,
        fmt::format("event=http_refused status={} reason={}", status, QuoteLogValue(message)));
    // Write takes the version and method from a request, and none was parsed. This one stands for
    // HTTP/1.1 (11), and being a GET it lets the error's body be sent.
    http::request<http::string_body> dummy{http::verb::get, "/", 11};
    co_await Write(dummy, ErrorResponse(status, status == 400 ? "BadRequest" : "TooLarge", message),
                   false);
  }

  beast::tcp_stream stream_;
  SharedState& state_;
  BackendExecutors backend_;
  // Never read here; it holds the connection's place until the session is destroyed or hands it
  // on.
  ConnectionSlot slot_;
  TokenBucket rate_;
  // Empty when the peer could not be looked up; the backend's budgets get it as the client's
  // address.
  std::string address_;
  uint64_t registration_ = 0;
  // True while Run waits for or reads a request, the only time Stop may cancel the stream without
  // cutting off an answer.
  bool idle_ = false;
  bool stopping_ = false;
};

}  // namespace

void StartHttpSession(asio::ip::tcp::socket socket, SharedState& state, BackendExecutors backend,
                      ConnectionSlot slot) {
  // The temporary pointer may go at the end of the statement, because Begin has given the
  // coroutine its own.
  std::make_shared<HttpSession>(std::move(socket), state, std::move(backend), std::move(slot))
      ->Begin();
}

}  // namespace zelmora::server
