#pragma once
// Outside addresses and identities of an installation: hosted-service ids,
// store and policy pages, the support mail address and the game server. They
// are not part of the code; each comes from, in rising priority, the default
// below, the configuration file, and the environment.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zelmora {

// Environment variables by name. Passed in rather than read inside so that
// tests (and several simulated devices) can each bring their own.
using Environment = std::map<std::string, std::string, std::less<>>;

// The defaults are placeholders of the right form, never real services.
struct Settings {
  std::string backendTitleId = "A1B2C";                                   // 5 hex characters
  std::string roomServiceAppId = "12345678-90ab-cdef-1234-567890abcdef";  // GUID
  std::string storePageUrl = "https://zelmora.example/store";
  std::string moreGamesUrl = "https://zelmora.example/developer";
  std::string privacyPolicyUrl = "https://zelmora.example/privacy";
  std::string supportMail = "support@zelmora.example";
  std::string server;  // game server address; empty means the embedded server

  bool operator==(const Settings&) const = default;
};

// True for exactly five hexadecimal digits (either case).
bool IsBackendTitleId(std::string_view text);

// True for a 36-character GUID: 8-4-4-4-12 hexadecimal digits with hyphens.
bool IsGuid(std::string_view text);

// The variables of this process that LoadSettings and SettingsPath look at.
Environment ReadProcessEnvironment();

// Where the configuration file is: $ZELMORA_CONFIG when set, else
// $XDG_CONFIG_HOME/zelmora/config.json, else $HOME/.config/zelmora/config.json;
// empty when none of these variables is set.
std::filesystem::path SettingsPath(const Environment& env);

// Defaults, overlaid by the JSON object in `path` (a missing file is fine, an
// empty path skips the file), overlaid by the environment. Never fails: an
// unreadable or malformed file, a value of the wrong type or form, and an
// unknown key are logged as errors (unknown keys as warnings) and the value
// from the layer below is kept.
Settings LoadSettings(const std::filesystem::path& path, const Environment& env);

}  // namespace zelmora
