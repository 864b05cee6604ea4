// The Beast half of NetworkThread: HTTP requests on the network thread.

#include <fmt/format.h>

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <deque>

#include "services/net/network_thread.h"

namespace zelmora::services::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

// One keep-alive HTTP connection on the network thread, serving requests one
// after the other in the order they were made.
class BeastHttpChannel : public HttpChannel, public std::enable_shared_from_this<BeastHttpChannel> {
 public:
  BeastHttpChannel(asio::io_context& io, Options options)
      : strand_(asio::make_strand(io)),
        wake_(strand_),
        address_(options.address),
        options_(std::move(options)) {}

  // Thread-safe; `done` runs on the network thread.
  void Request(Call call, Done done) override {
    asio::post(strand_, [self = shared_from_this(),
                         job = Job{call.get ? http::verb::get : http::verb::post,
                                   std::move(call.target), std::move(call.bearer),
                                   std::move(call.body), std::move(done)}]() mutable {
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
  void Shutdown() override {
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

  asio::awaitable<void> Work(std::shared_ptr<BeastHttpChannel> self) {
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
  Options options_;
  std::optional<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  std::chrono::steady_clock::time_point last_used_{};
  std::deque<Job> jobs_;
  bool running_ = false;
  bool closed_ = false;
  // The last exchange failed because the connection was already closed.
  bool stale_ = false;
};

}  // namespace

std::shared_ptr<HttpChannel> NetworkThread::OpenChannel(HttpChannel::Options options) {
  return std::make_shared<BeastHttpChannel>(io(), std::move(options));
}

}  // namespace zelmora::services::net
