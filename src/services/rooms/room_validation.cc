/*
 * Checks nicknames, room names, properties, room options and event payloads against the RoomLimits
 * the caller passes in. Each check gives nullopt for an acceptable value, or a RoomError at the
 * first rule broken, so later faults in the same input go unreported. CheckRoomOptions runs
 * CheckProperties on the initial properties, and both test key spelling through CheckKey. Nothing
 * here keeps state or changes its input.
 */
#include "services/rooms/room_validation.h"

#include <fmt/format.h>

#include "services/text_rules.h"

namespace zelmora::services {
namespace {

RoomError Refuse(RoomErrorCode code, std::string message) {
  return {code, std::move(message)};
}

std::optional<RoomError> CheckKey(std::string_view key, const RoomLimits& limits) {
  if (!IsIdentifier(key, limits.max_property_key_length))
    return Refuse(RoomErrorCode::InvalidProperty,
                  fmt::format("property key must be 1 to {} letters, digits or \"_.-\"",
                              limits.max_property_key_length));
  return std::nullopt;
}

}  // namespace

std::optional<RoomError> CheckNickname(std::string_view nickname, const RoomLimits& limits) {
  // The limit counts bytes, not characters: ten two-byte letters use 20 of it. The text scan comes
  // last, so an overlong name is refused without being scanned.
  if (nickname.empty() || nickname.size() > limits.max_name_length || !IsPrintableText(nickname))
    return Refuse(
        RoomErrorCode::InvalidName,
        fmt::format("nickname must be 1 to {} bytes of printable UTF-8", limits.max_name_length));
  return std::nullopt;
}

std::optional<RoomError> CheckRoomName(std::string_view name, const RoomLimits& limits) {
  if (!IsCompactName(name, limits.max_name_length))
    return Refuse(RoomErrorCode::InvalidName,
                  fmt::format("room name must be 1 to {} printable ASCII characters without spaces",
                              limits.max_name_length));
  return std::nullopt;
}

// A None value passes only with `allow_removal`. The count covers just the map given, not what a
// room may already hold.
std::optional<RoomError> CheckProperties(const RoomProperties& properties, bool allow_removal,
                                         const RoomLimits& limits) {
  if (properties.size() > limits.max_properties_per_room)
    return Refuse(RoomErrorCode::InvalidProperty,
                  fmt::format("at most {} properties per room", limits.max_properties_per_room));
  for (const auto& [key, value] : properties) {
    // The key goes first because the messages below quote it: only a key of bounded length and
    // plain characters gets into them.
    if (auto error = CheckKey(key, limits)) return error;
    if (value.IsNone() && !allow_removal)
      return Refuse(RoomErrorCode::InvalidProperty,
                    fmt::format("property \"{}\" has no value", key));
    // Only text has a size to bound; other kinds of value pass on their key alone.
    if (value.IsText() &&
        (value.AsText().size() > limits.max_property_value_bytes || !IsValidUtf8(value.AsText())))
      return Refuse(RoomErrorCode::InvalidProperty,
                    fmt::format("property \"{}\" must be valid UTF-8 of at most {} bytes", key,
                                limits.max_property_value_bytes));
  }
  return std::nullopt;
}

std::optional<RoomError> CheckRoomOptions(const RoomOptions& options, const RoomLimits& limits) {
  if (options.max_players < 1 || options.max_players > limits.max_players_per_room)
    return Refuse(RoomErrorCode::InvalidRequest,
                  fmt::format("maximum players must be 1 to {}", limits.max_players_per_room));
  // Above the limit it is cut, not refused (RoomServiceLogic).
  if (options.player_ttl_ms < 0)
    return Refuse(RoomErrorCode::InvalidRequest, "player time to live must not be negative");
  // A None value is refused here, since a room being created has no property to remove.
  if (auto error = CheckProperties(options.custom_properties, false, limits)) return error;
  if (options.lobby_property_keys.size() > limits.max_properties_per_room)
    return Refuse(RoomErrorCode::InvalidProperty,
                  fmt::format("at most {} lobby keys", limits.max_properties_per_room));
  // Only count and spelling matter: a lobby key need not be among the custom properties.
  for (const std::string& key : options.lobby_property_keys)
    if (auto error = CheckKey(key, limits)) return error;
  return std::nullopt;
}

std::optional<RoomError> CheckPayload(const EventPayload& payload, const RoomLimits& limits) {
  // A payload that is not text is accepted without further checks.
  if (!payload.IsText()) return std::nullopt;
  // A payload of exactly the limit passes. Testing size first also bounds the UTF-8 scan below.
  if (payload.AsText().size() > limits.max_payload_bytes)
    return Refuse(RoomErrorCode::PayloadTooLarge,
                  fmt::format("event payload of {} bytes exceeds {} bytes", payload.AsText().size(),
                              limits.max_payload_bytes));
  if (!IsValidUtf8(payload.AsText()))
    return Refuse(RoomErrorCode::InvalidRequest, "event payload is not valid UTF-8");
  return std::nullopt;
}

}  // namespace zelmora::services
