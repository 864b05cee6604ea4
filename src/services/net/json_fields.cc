/*
 * Reads typed fields out of a JSON object and converts room values to and from their wire form.
 * The reading methods look a field up through Find, check its type, and on a mismatch record an
 * error with Fail and return a default, so a caller can read everything and test ok() once. Lists
 * and maps are all or nothing: one bad item gives an empty result. The reader holds a reference to
 * the parsed object, which must outlive it.
 */
#include "services/net/json_fields.h"

#include <fmt/format.h>

namespace zelmora::services::net {
namespace {

// Object returns a reference, so its default needs a lifetime beyond the call; the static gives it
// one.
const Json& EmptyObject() {
  static const Json kEmpty = Json::object();
  return kEmpty;
}

}  // namespace

std::optional<Json> ParseObject(std::string_view text) {
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

std::string Dump(const Json& json) {
  // The -1 gives compact output on one line, and false keeps non-ASCII characters as UTF-8 instead
  // of escaping them.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A field whose value is null counts as present. So {"a": null} read with Text("a", false) fails
// as not a text, while {} gives an empty string and no error.
const Json* FieldReader::Find(const char* key, bool required) {
  auto it = object_.find(key);
  if (it == object_.end()) {
    if (required) Fail(fmt::format("field \"{}\" is missing", key));
    return nullptr;
  }
  return &*it;
}

std::string FieldReader::Text(const char* key, bool required) {
  const Json* field = Find(key, required);
  if (!field) return {};
  if (!field->is_string()) {
    Fail(fmt::format("field \"{}\" must be a text", key));
    return {};
  }
  return field->get<std::string>();
}

// The fallback also stands in for a value of the wrong type, but then an error has been recorded
// as well.
bool FieldReader::Bool(const char* key, bool fallback) {
  return OptionalBool(key).value_or(fallback);
}

std::optional<bool> FieldReader::OptionalBool(const char* key) {
  const Json* field = Find(key, false);
  if (!field) return std::nullopt;
  if (!field->is_boolean()) {
    Fail(fmt::format("field \"{}\" must be true or false", key));
    return std::nullopt;
  }
  return field->get<bool>();
}

// The fallback is returned as given, without a check against min and max. A number written with a
// fraction, such as 5.0, is refused, since the parser stores it as floating point.
int64_t FieldReader::Int(const char* key, int64_t min, int64_t max, bool required,
                         int64_t fallback) {
  const Json* field = Find(key, required);
  if (!field) return fallback;
  if (!field->is_number_integer()) {
    Fail(fmt::format("field \"{}\" must be an integer", key));
    return fallback;
  }
  // Unsigned values above the signed range compare as out of range too.
  if (field->is_number_unsigned() &&
      field->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    // Converted to int64_t, 18446744073709551615 would become -1 and could pass a range that
    // allows -1, hence the test before the conversion.
    Fail(fmt::format("field \"{}\" must be {} to {}", key, min, max));
    return fallback;
  }
  const int64_t value = field->get<int64_t>();
  if (value < min || value > max) {
    Fail(fmt::format("field \"{}\" must be {} to {}", key, min, max));
    return fallback;
  }
  return value;
}

std::vector<std::string> FieldReader::TextList(const char* key) {
  std::vector<std::string> list;
  const Json* field = Find(key, false);
  if (!field) return list;
  if (!field->is_array()) {
    Fail(fmt::format("field \"{}\" must be a list of texts", key));
    return list;
  }
  for (const Json& item : *field) {
    if (!item.is_string()) {
      Fail(fmt::format("field \"{}\" must be a list of texts", key));
      return {};
    }
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::map<std::string, std::string> FieldReader::TextMap(const char* key) {
  std::map<std::string, std::string> map;
  const Json* field = Find(key, false);
  if (!field) return map;
  if (!field->is_object()) {
    Fail(fmt::format("field \"{}\" must be an object of texts", key));
    return map;
  }
  for (const auto& [name, item] : field->items()) {
    if (!item.is_string()) {
      Fail(fmt::format("field \"{}\" must be an object of texts", key));
      return {};
    }
    map[name] = item.get<std::string>();
  }
  return map;
}

platform::RoomProperties FieldReader::Properties(const char* key, bool allow_none) {
  platform::RoomProperties properties;
  const Json* field = Find(key, false);
  if (!field) return properties;
  if (!field->is_object()) {
    Fail(fmt::format("field \"{}\" must be an object of values", key));
    return properties;
  }
  // With allow_none false, {"a": {"i": 3}, "b": null} records an error naming b and returns no
  // properties, not even a.
  for (const auto& [name, item] : field->items()) {
    std::optional<platform::RoomValue> value = ValueFromJson(item);
    if (!value || (value->IsNone() && !allow_none)) {
      Fail(fmt::format("property \"{}\" of \"{}\" must be {}", name, key,
                       allow_none ? "null, {\"i\": integer} or {\"s\": text}"
                                  : "{\"i\": integer} or {\"s\": text}"));
      return {};
    }
    properties[name] = std::move(*value);
  }
  return properties;
}

// An absent field and an explicit null both give a None value without an error; Has tells them
// apart.
platform::RoomValue FieldReader::Value(const char* key) {
  const Json* field = Find(key, false);
  if (!field) return {};
  std::optional<platform::RoomValue> value = ValueFromJson(*field);
  if (!value) {
    Fail(fmt::format("field \"{}\" must be null, {{\"i\": integer}} or {{\"s\": text}}", key));
    return {};
  }
  return *value;
}

std::vector<Json> FieldReader::Objects(const char* key) {
  const Json* field = Find(key, false);
  if (!field) return {};
  if (!field->is_array()) {
    Fail(fmt::format("field \"{}\" must be a list of objects", key));
    return {};
  }
  std::vector<Json> list;
  for (const Json& item : *field) {
    if (!item.is_object()) {
      Fail(fmt::format("field \"{}\" must be a list of objects", key));
      return {};
    }
    list.push_back(item);
  }
  return list;
}

// The result can go straight into another FieldReader, even after a failure. That reader keeps an
// error of its own, which the caller has to check too.
const Json& FieldReader::Object(const char* key, bool required) {
  const Json* field = Find(key, required);
  if (!field) return EmptyObject();
  if (!field->is_object()) {
    Fail(fmt::format("field \"{}\" must be an object", key));
    return EmptyObject();
  }
  return *field;
}

Json ValueToJson(const platform::RoomValue& value) {
  switch (value.kind()) {
    case platform::RoomValue::Kind::None:
      return nullptr;
    case platform::RoomValue::Kind::Int:
      return Json{{"i", value.AsInt()}};
    case platform::RoomValue::Kind::Text:
      return Json{{"s", value.AsText()}};
  }
  return nullptr;
}

std::optional<platform::RoomValue> ValueFromJson(const Json& json) {
  if (json.is_null()) return platform::RoomValue();
  // Exactly one member is allowed, so {"i": 1, "s": "x"} is refused instead of one of the two
  // being picked.
  if (!json.is_object() || json.size() != 1) return std::nullopt;
  if (auto it = json.find("i"); it != json.end()) {
    if (!it->is_number_integer()) return std::nullopt;
    // The parser stores integers without a minus sign as unsigned. 2147483647 passes here,
    // 2147483648 is refused, and -5 takes the signed path below.
    if (it->is_number_unsigned()) {
      if (it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
      return platform::RoomValue(static_cast<int32_t>(it->get<uint64_t>()));
    }
    const int64_t v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return std::nullopt;
    return platform::RoomValue(static_cast<int32_t>(v));
  }
  if (auto it = json.find("s"); it != json.end()) {
    if (!it->is_string()) return std::nullopt;
    return platform::RoomValue(it->get<std::string>());
  }
  return std::nullopt;
}

Json PropertiesToJson(const platform::RoomProperties& properties) {
  Json json = Json::object();
  // None values are written as null, not left out, so reading them back with Properties needs
  // allow_none.
  for (const auto& [key, value] : properties) json[key] = ValueToJson(value);
  return json;
}

}  // namespace zelmora::services::net
