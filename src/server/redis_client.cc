/*
 * Wraps a blocking hiredis connection. Commands are queued in the context's output buffer, and the
 * first reply read sends them; each reply is then copied into a RedisReply so no hiredis memory
 * leaves this code. A failed read or write marks the context for good, after which calls return
 * nullopt and a new client must be connected. An error sent by the server is an ordinary reply of
 * type Error and does not end the connection.
 */
#include "server/redis_client.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <charconv>

namespace zelmora::server {

namespace {

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
timeval ToTimeval(int ms) {
  return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// Copies by length, so text with zero bytes survives, and recurses into nested arrays. Reply types
// without a case, nil among them, keep the default type of RedisReply.
RedisReply Convert(const redisReply& r) {
  RedisReply out;
  switch (r.type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = r.integer;
      break;
    case REDIS_REPLY_STRING:
      out.type = RedisReply::Type::Text;
      out.text.assign(r.str, r.len);
      break;
    case REDIS_REPLY_STATUS:
      out.type = RedisReply::Type::Status;
      out.text.assign(r.str, r.len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = RedisReply::Type::Error;
      out.text.assign(r.str, r.len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      out.elements.reserve(r.elements);
      for (size_t i = 0; i < r.elements; ++i) out.elements.push_back(Convert(*r.element[i]));
      break;
    default:
      break;
  }
  return out;
}

// Only queues the command. Passing lengths lets arguments hold spaces or zero bytes without
// quoting.
void Append(redisContext* context, const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  std::vector<size_t> lengths;
  args.reserve(argv.size());
  lengths.reserve(argv.size());
  for (const std::string& a : argv) {
    args.push_back(a.data());
    lengths.push_back(a.size());
  }
  redisAppendCommandArgv(context, static_cast<int>(args.size()), args.data(), lengths.data());
}

}  // namespace

// Splits at the last colon, so "::1:6379" gives host "::1" and port 6379. An empty host, an empty
// port or trailing characters such as "6379x" give nullopt.
std::optional<RedisAddress> RedisAddress::Parse(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  int port = 0;
  const std::string_view digits = text.substr(colon + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
    return std::nullopt;
  return RedisAddress{std::string(text.substr(0, colon)), port};
}

std::unique_ptr<RedisClient> RedisClient::Connect(const RedisAddress& address, int timeout_ms,
                                                  std::string* error) {
  redisContext* context =
      redisConnectWithTimeout(address.host.c_str(), address.port, ToTimeval(timeout_ms));
  // A failed connect can still return a context holding the reason, which must be copied out
  // before the context is freed.
  if (!context || context->err) {
    if (error)
      *error = context ? context->errstr : std::string("cannot allocate a Redis connection");
    if (context) redisFree(context);
    return nullptr;
  }
  redisSetTimeout(context, ToTimeval(timeout_ms));
  return std::unique_ptr<RedisClient>(new RedisClient(context));
}

RedisClient::RedisClient(redisContext* context) : context_(context), fd_(context->fd) {}

RedisClient::~RedisClient() {
  redisFree(context_);
}

std::optional<RedisReply> RedisClient::ReadReply() {
  if (context_->err) return std::nullopt;
  void* raw = nullptr;
  if (redisGetReply(context_, &raw) != REDIS_OK || !raw) return std::nullopt;
  RedisReply reply = Convert(*static_cast<redisReply*>(raw));
  // The reply belongs to the caller of redisGetReply, so it is freed once Convert has copied it.
  freeReplyObject(raw);
  return reply;
}

std::optional<RedisReply> RedisClient::Command(const std::vector<std::string>& argv) {
  if (context_->err) return std::nullopt;
  Append(context_, argv);
  return ReadReply();
}

std::optional<std::vector<RedisReply>> RedisClient::Pipeline(
    const std::vector<std::vector<std::string>>& commands) {
  if (context_->err) return std::nullopt;
  for (const auto& argv : commands) Append(context_, argv);
  std::vector<RedisReply> replies;
  replies.reserve(commands.size());
  // Replies arrive in command order, so replies[i] answers commands[i]. If one read fails, the
  // replies already collected are dropped, though the server may have run the commands.
  for (size_t i = 0; i < commands.size(); ++i) {
    std::optional<RedisReply> reply = ReadReply();
    if (!reply) return std::nullopt;
    replies.push_back(std::move(*reply));
  }
  return replies;
}

std::optional<RedisReply> RedisClient::NextPush() {
  return ReadReply();
}

void RedisClient::WaitWithoutTimeout() {
  // A zero timeval turns the socket timeout off, so NextPush can block until a message comes or
  // Interrupt is called.
  redisSetTimeout(context_, timeval{0, 0});
}

void RedisClient::Interrupt() {
  const int fd = fd_.load();
  // Shutting down wakes a thread blocked in a read, while the descriptor stays open for redisFree
  // to close. Closing it here could let its number be reused under that reader.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

std::string RedisClient::error() const {
  return context_->err ? context_->errstr : "";
}

}  // namespace zelmora::server
