#pragma once
// Strict readers of JSON objects for the wire protocols: a field either has
// the expected type or the read fails with a message naming the field. The
// first failure is kept; later reads return defaults, so a decoder reads all
// its fields and checks once at the end.

#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/room_types.h"

namespace zelmora::services::net {

using Json = nlohmann::json;

// Parses `text` into an object; nullopt for anything else (invalid JSON,
// invalid UTF-8, an array).
std::optional<Json> ParseObject(std::string_view text);

// Serialises without throwing: invalid UTF-8 in a text is replaced.
std::string Dump(const Json& json);

class FieldReader {
 public:
  explicit FieldReader(const Json& object) : object_(object) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  bool Has(const char* key) const { return object_.contains(key); }

  std::string Text(const char* key, bool required = true);
  bool Bool(const char* key, bool fallback);
  std::optional<bool> OptionalBool(const char* key);
  // An integer within [min, max].
  int64_t Int(const char* key, int64_t min, int64_t max, bool required, int64_t fallback = 0);
  std::vector<std::string> TextList(const char* key);
  std::map<std::string, std::string> TextMap(const char* key);
  // A map of typed values; None values only with `allow_none`.
  platform::RoomProperties Properties(const char* key, bool allow_none);
  platform::RoomValue Value(const char* key);
  // The objects of a list (none when absent).
  std::vector<Json> Objects(const char* key);
  // The nested object (an empty one when absent and not required).
  const Json& Object(const char* key, bool required);

 private:
  const Json* Find(const char* key, bool required);

  const Json& object_;
  std::string error_;
};

Json ValueToJson(const platform::RoomValue& value);
// Nothing when `json` is not one of null, {"i": int32} or {"s": text}.
std::optional<platform::RoomValue> ValueFromJson(const Json& json);
Json PropertiesToJson(const platform::RoomProperties& properties);

}  // namespace zelmora::services::net
