#pragma once
// One blocking connection to Redis (hiredis), used by one thread at a time.
// Every read and write times out, so a stalled server costs its caller that
// long at most; a connection that failed once stays failed and is replaced.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace zelmora::server {

// Where a Redis server listens: "host:port".
struct RedisAddress {
  std::string host;
  int port = 0;

  // Parses "host:port"; nullopt when either part is missing or the port is
  // not a number from 1 to 65535.
  static std::optional<RedisAddress> Parse(std::string_view text);
  std::string ToString() const { return host + ":" + std::to_string(port); }
};

// A reply as plain values.
struct RedisReply {
  enum class Type { Nil, Integer, Text, Status, Error, Array };
  Type type = Type::Nil;
  long long integer = 0;
  // The text of a Text, Status or Error reply.
  std::string text;
  std::vector<RedisReply> elements;

  bool IsError() const { return type == Type::Error; }
  bool IsNil() const { return type == Type::Nil; }
};

class RedisClient {
 public:
  // Connects within `timeout_ms`; later commands time out after as long.
  // nullptr, with the reason in `error`, when it cannot.
  static std::unique_ptr<RedisClient> Connect(const RedisAddress& address, int timeout_ms,
                                              std::string* error);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // Sends one command and waits for its reply; nullopt when the connection
  // failed (an error reply from Redis is a reply).
  std::optional<RedisReply> Command(const std::vector<std::string>& argv);
  // Sends the commands in one write and reads their replies in order.
  std::optional<std::vector<RedisReply>> Pipeline(
      const std::vector<std::vector<std::string>>& commands);
  // Waits for the next message pushed to a subscribed connection, with no
  // time limit (Interrupt ends the wait); nullopt when the connection ended.
  std::optional<RedisReply> NextPush();
  // Turns off the read timeout: for a connection that waits for pushes.
  void WaitWithoutTimeout();
  // Ends the connection from any thread; a call waiting on it returns.
  void Interrupt();

  // Why the connection failed, once it has.
  std::string error() const;

 private:
  explicit RedisClient(redisContext* context);
  std::optional<RedisReply> ReadReply();

  redisContext* context_;
  std::atomic<int> fd_;
};

}  // namespace zelmora::server
