#pragma once
// The room service's wire protocol: every RoomRequest and RoomNotice as one
// JSON text frame. Both the network server and the network client use these
// functions, so the two ends cannot drift apart. docs/PROTOCOL.md describes
// the frames.
//
// Values keep their type on the wire: None is null, a 32-bit integer is
// {"i": n}, a text is {"s": "..."}; a text "3" never decodes as the integer 3.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/rooms/room_messages.h"

namespace zelmora::services::net {

// The protocol version a client announces in its authenticate frame.
inline constexpr int kRoomProtocolVersion = 1;
// The WebSocket path of the room service.
inline constexpr std::string_view kRoomServicePath = "/v1/rooms";

// Why a frame could not be used, sent back as an "error" frame.
struct ProtocolError {
  ProtocolError() = default;
  ProtocolError(std::string code, std::string message,
                std::optional<RoomRequestKind> request = std::nullopt)
      : code(std::move(code)), message(std::move(message)), request(request) {}

  // "BadFrame", "UnknownOperation", "UnsupportedVersion", "RateLimited", ...
  std::string code;
  std::string message;
  // The refused request's kind, when it has one; the client fails that
  // request's callback with the message.
  std::optional<RoomRequestKind> request;
};

template <class T>
struct Decoded {
  std::optional<T> value;
  ProtocolError error;  // set when value is empty
};

std::string EncodeRequest(const RoomRequest& request);
// `text` is one complete frame. Unknown operations, missing or mistyped
// fields and a wrong protocol version give an error, never a guess.
Decoded<RoomRequest> DecodeRequest(std::string_view text);

std::string EncodeNotice(const RoomNotice& notice);
// A frame of type "error" decodes to an error with its code and message.
Decoded<RoomNotice> DecodeNotice(std::string_view text);

// A server frame: one notice object, or a list of them that the server
// batched because several were waiting for the connection. Each entry is
// decoded on its own, in order; text that is no JSON at all gives one error.
std::vector<Decoded<RoomNotice>> DecodeNotices(std::string_view text);

// DecodeRequest and EncodeNotice take events, nearly all the traffic, on a
// fast path without a JSON tree; the two halves are exposed so tests can hold
// the fast path to the general one. The fast path gives nothing when the
// frame is not in the plain form (the general path then decides) or the
// event's text needs escaping.
std::optional<room_request::RaiseEvent> DecodePlainRaiseEvent(std::string_view text);
Decoded<RoomRequest> DecodeRequestGeneral(std::string_view text);
std::optional<std::string> EncodePlainEvent(const room_notice::Event& event);
std::string EncodeNoticeGeneral(const RoomNotice& notice);

// The "error" frame the server sends for a frame it could not use.
std::string EncodeProtocolError(const ProtocolError& error);

// The kind a RequestFailed for this request carries; none for Ping and
// Disconnect, which are never answered with a failure.
std::optional<RoomRequestKind> RequestKindOf(const RoomRequest& request);

// Names used on the wire, for log lines.
const char* RequestKindName(RoomRequestKind kind);
std::optional<RoomRequestKind> RequestKindFromName(std::string_view name);

}  // namespace zelmora::services::net
