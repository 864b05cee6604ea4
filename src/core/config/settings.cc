/*
 * Builds the installation's Settings in layers and works out where their file is. LoadSettings
 * starts from the defaults, lets ApplyFile overlay the JSON file and then goes through kFields for
 * the environment; both layers end in Apply, which checks the form before it writes. The kFields
 * table ties each setting to its key, variable, member and check, so the key lookup, the
 * environment snapshot and the messages follow from it.
 */
#include "core/config/settings.h"

#include <fmt/format.h>

#include "engine/log.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace zelmora {
namespace {

bool IsHex(char c) {
  // isxdigit is undefined for negative values other than EOF, which a plain char outside ASCII may
  // have; hence the cast.
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsNonEmpty(std::string_view text) {
  return !text.empty();
}
// Used for the server, where an empty text is a valid choice: the embedded server.
bool IsAnything(std::string_view) {
  return true;
}

// One setting: where it is read from and which form it must have.
struct Field {
  std::string_view jsonKey;
  std::string_view envName;
  // A pointer to member, so that one Apply can read and write whichever setting the row names.
  std::string Settings::*member;
  bool (*valid)(std::string_view);
  std::string_view form;
};

// A new setting needs a row here, or neither the file nor the environment can reach it.
constexpr std::array<Field, 7> kFields{{
    {"backendTitleId", "ZELMORA_BACKEND_TITLE_ID", &Settings::backendTitleId, IsBackendTitleId,
     "5 hexadecimal characters"},
    {"roomServiceAppId", "ZELMORA_ROOM_SERVICE_APP_ID", &Settings::roomServiceAppId, IsGuid,
     "a 36-character GUID"},
    {"storePageUrl", "ZELMORA_STORE_PAGE_URL", &Settings::storePageUrl, IsNonEmpty, "an address"},
    {"moreGamesUrl", "ZELMORA_MORE_GAMES_URL", &Settings::moreGamesUrl, IsNonEmpty, "an address"},
    {"privacyPolicyUrl", "ZELMORA_PRIVACY_POLICY_URL", &Settings::privacyPolicyUrl, IsNonEmpty,
     "an address"},
    {"supportMail", "ZELMORA_SUPPORT_MAIL", &Settings::supportMail, IsNonEmpty, "a mail address"},
    {"server", "ZELMORA_SERVER", &Settings::server, IsAnything, "an address or empty"},
}};

const Field* FieldWithKey(std::string_view key) {
  for (const Field& field : kFields)
    if (field.jsonKey == key) return &field;
  return nullptr;
}

// Sets the field when the value has its form; otherwise logs and keeps the old value.
void Apply(Settings& settings, const Field& field, const std::string& value,
           std::string_view source) {
  if (!field.valid(value)) {
    engine::LogError(fmt::format("Setting {} from {} is not {}: \"{}\"; keeping \"{}\"",
                                 field.jsonKey, source, field.form, value, settings.*field.member));
    return;
  }
  settings.*field.member = value;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

void ApplyFile(Settings& settings, const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overload reports failure without throwing; a failed lookup returns false and is
  // treated like a missing file.
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    engine::LogInfo(
        fmt::format("No configuration file at \"{}\"; using the defaults", path.string()));
    return;
  }
  const std::optional<std::string> text = ReadFile(path);
  if (!text) {
    engine::LogError(
        fmt::format("Configuration file \"{}\" cannot be read; ignoring it", path.string()));
    return;
  }
  const nlohmann::json root = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // A syntax error gives a discarded value, which is no object, so this one test covers both
  // cases.
  if (!root.is_object()) {
    engine::LogError(
        fmt::format("Configuration file \"{}\" is not a JSON object; ignoring it", path.string()));
    return;
  }
  const std::string source = "\"" + path.string() + "\"";
  // Each key stands alone: a bad one is logged and the rest still apply.
  for (const auto& [key, value] : root.items()) {
    const Field* field = FieldWithKey(key);
    if (field == nullptr) {
      engine::LogWarning(
          fmt::format("Configuration file \"{}\" has an unknown key \"{}\"", path.string(), key));
    } else if (!value.is_string()) {
      engine::LogError(fmt::format("Setting {} in {} must be a text; keeping \"{}\"", key, source,
                                   settings.*field->member));
    } else {
      Apply(settings, *field, value.get<std::string>(), source);
    }
  }
}

}  // namespace

bool IsBackendTitleId(std::string_view text) {
  if (text.size() != 5) return false;
  for (char c : text)
    if (!IsHex(c)) return false;
  return true;
}

bool IsGuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at indexes 8, 13, 18 and 23.
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPlace ? text[i] != '-' : !IsHex(text[i])) return false;
  }
  return true;
}

Environment ReadProcessEnvironment() {
  Environment env;
  auto take = [&env](std::string_view name) {
    const std::string key(name);
    // An unset variable is left out of the map, while one set to nothing is kept as an empty text.
    if (const char* value = std::getenv(key.c_str())) env[key] = value;
  };
  for (std::string_view name : {"ZELMORA_CONFIG", "XDG_CONFIG_HOME", "HOME"}) take(name);
  for (const Field& field : kFields) take(field.envName);
  return env;
}

std::filesystem::path SettingsPath(const Environment& env) {
  auto value = [&env](std::string_view name) -> std::string {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  // An empty variable counts as unset here, so the next one is tried.
  if (std::string path = value("ZELMORA_CONFIG"); !path.empty()) return path;
  if (std::string dir = value("XDG_CONFIG_HOME"); !dir.empty())
    return std::filesystem::path(dir) / "zelmora" / "config.json";
  if (std::string home = value("HOME"); !home.empty())
    return std::filesystem::path(home) / ".config" / "zelmora" / "config.json";
  return {};
}

Settings LoadSettings(const std::filesystem::path& path, const Environment& env) {
  Settings settings;
  ApplyFile(settings, path);
  for (const Field& field : kFields) {
    const auto it = env.find(field.envName);
    // A variable that is set but empty still counts: an empty ZELMORA_SERVER replaces the file's
    // server, while an empty title id fails its check and the file's value stays.
    if (it != env.end()) Apply(settings, field, it->second, field.envName);
  }
  return settings;
}

}  // namespace zelmora
