#pragma once
// Blocking loopback clients that speak the wire protocols by hand, so tests
// can send what no well-behaved client would: broken frames, oversized
// messages, forged tokens. Every read gives up after a few seconds.

#include "services/net/boost_asio.h"

#include <sys/socket.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <optional>
#include <string>

#include "services/net/json_fields.h"
#include "services/net/room_protocol.h"

namespace zelmora::net_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using services::net::Json;

inline void SetReadTimeout(tcp::socket& socket, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A connection to the server on 127.0.0.1, from `source` when one is given
// (another loopback address stands for another client address).
inline tcp::socket Dial(asio::io_context& io, uint16_t port, const std::string& source = "") {
  tcp::socket socket(io);
  if (!source.empty()) {
    socket.open(tcp::v4());
    socket.bind({asio::ip::make_address(source), 0});
  }
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  SetReadTimeout(socket, 5);
  return socket;
}

class RawWebSocket {
 public:
  explicit RawWebSocket(uint16_t port, const std::string& source = "")
      : ws_(Dial(io_, port, source)) {
    ws_.handshake("127.0.0.1", std::string(services::net::kRoomServicePath));
  }

  void Text(const std::string& frame) {
    ws_.text(true);
    ws_.write(asio::buffer(frame));
  }
  void Binary(const std::string& frame) {
    ws_.binary(true);
    ws_.write(asio::buffer(frame));
  }
  // The next frame as JSON; nothing when the connection closed or timed out.
  // A batched list frame is handed out one notice at a time.
  std::optional<Json> Next() {
    if (!pending_.empty()) {
      Json next = std::move(pending_.front());
      pending_.pop_front();
      return next;
    }
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      error = ec;
      return std::nullopt;
    }
    Json frame = Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    if (!frame.is_array()) return frame;
    for (Json& item : frame) pending_.push_back(std::move(item));
    return Next();
  }
  // Frames until one has "ev" == `ev` (others are skipped).
  std::optional<Json> NextOf(const std::string& ev) {
    for (int i = 0; i < 100; ++i) {
      std::optional<Json> frame = Next();
      if (!frame) return std::nullopt;
      if ((*frame)["ev"] == ev) return frame;
    }
    return std::nullopt;
  }
  // Authenticates with a token; true when the server answered "connected".
  bool Authenticate(const std::string& user, const std::string& token) {
    Text(services::net::EncodeRequest(
        services::room_request::Authenticate{user, {{"username", user}, {"Token", token}}}));
    std::optional<Json> frame = Next();
    return frame && (*frame)["ev"] == "connected";
  }
  websocket::close_reason reason() const { return ws_.reason(); }
  // The TCP socket, for tests that change how it reads.
  tcp::socket& socket() { return ws_.next_layer(); }

  beast::error_code error;

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  std::deque<Json> pending_;
};

struct HttpReply {
  int status = 0;
  std::string body;
  std::string retry_after;
  Json json() const { return services::net::ParseObject(body).value_or(Json::object()); }
};

// One request on its own connection.
inline HttpReply HttpCall(uint16_t port, http::verb method, const std::string& target,
                          const std::string& body = "", const std::string& bearer = "",
                          const std::string& source = "") {
  asio::io_context io;
  tcp::socket socket = Dial(io, port, source);
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (!bearer.empty()) req.set(http::field::authorization, "Bearer " + bearer);
  req.body() = body;
  req.prepare_payload();
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  beast::error_code ec;
  http::read(socket, buffer, res, ec);
  if (ec) return {};
  return {static_cast<int>(res.result_int()), res.body(),
          std::string(res[http::field::retry_after])};
}

// Raw bytes in, the whole answer out (until the server closes).
inline std::string RawHttp(uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket = Dial(io, port);
  asio::write(socket, asio::buffer(bytes));
  std::string answer;
  char chunk[4096];
  beast::error_code ec;
  for (;;) {
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec) break;
    answer.append(chunk, n);
  }
  return answer;
}

// Logs in with a custom id; the session ticket and player id.
inline std::pair<std::string, std::string> HttpLogin(uint16_t port, const std::string& custom_id,
                                                     const std::string& title,
                                                     const std::string& source = "") {
  const HttpReply r = HttpCall(port, http::verb::post, "/v1/backend/login/custom-id",
                               Json{{"title_id", title},
                                    {"custom_id", custom_id},
                                    {"create_account", true},
                                    {"secret", custom_id + "/guest-secret-0123456789"}}
                                   .dump(),
                               "", source);
  const Json j = r.json();
  if (!j.contains("result")) return {};
  return {j["result"]["session_ticket"], j["result"]["player_id"]};
}

}  // namespace zelmora::net_testing
