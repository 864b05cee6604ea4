/*
 * Holds the values in one map, which the file store mirrors as JSON. The setters change the map
 * and then call Changed(), which in the file store rewrites the whole file. Load assigns the map
 * directly, so reading does not trigger a save. Parsing and formatting are free functions that
 * touch no file, and a parse failure comes back as text instead of an exception.
 */
#include "engine/preferences.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"

namespace zelmora::engine {

namespace {
// Expects an integer. The parser stores non-negative integers as unsigned and negative ones as
// signed, so they are checked apart: read as int64_t, 18446744073709551615 would wrap to -1 and
// seem to fit.
bool FitsInt(const nlohmann::json& number) {
  if (number.is_number_unsigned())
    return number.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
  const int64_t n = number.get<int64_t>();
  return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}
}  // namespace

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // Given a pointer, get_if returns null when the other type is held, where std::get would throw.
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Preferences::SetInt(const std::string& key, int value) {
  values_[key] = value;
  Changed();
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  Changed();
}

void Preferences::DeleteKey(const std::string& key) {
  // Deleting a key that is not there changes nothing, so it does not cost the file store a write.
  if (values_.erase(key)) Changed();
}

void Preferences::DeleteAll() {
  values_.clear();
  Changed();
}

FilePreferences::FilePreferences(std::filesystem::path path) : path_(std::move(path)) {
  Load();
}

std::filesystem::path FilePreferences::DefaultPath() {
  std::filesystem::path base;
  // A variable set to an empty text counts as unset; otherwise the path would become relative to
  // the working directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "zelmora" / "preferences.json";
}

ParsedPreferences ParsePreferences(std::string_view text) {
  ParsedPreferences parsed;
  try {
    const auto doc = nlohmann::json::parse(text);
    // Thrown only to reach the handler below, so that valid JSON of another kind, such as a list,
    // is reported like a syntax error.
    if (!doc.is_object()) throw std::runtime_error("not an object");
    for (const auto& [key, value] : doc.items()) {
      // An integer beyond int is skipped: stored, it would come back wrapped.
      if (value.is_number_integer() && FitsInt(value)) {
        parsed.values[key] = value.get<int>();
      } else if (value.is_string()) {
        parsed.values[key] = value.get<std::string>();
      } else {
        LogWarning("Preferences: ignored key of unknown type or range: " + key);
      }
    }
  } catch (const std::exception& e) {
    parsed.values.clear();
    parsed.error = e.what();
  }
  return parsed;
}

std::string FormatPreferences(const std::map<std::string, Preferences::Value>& values) {
  // Starts as an object because a default json value is null: with no values the text would be
  // "null", which ParsePreferences rejects.
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    // Captured by name: clang 14 (the fuzzing build) cannot capture a structured binding.
    const std::string& name = key;
    std::visit([&](const auto& v) { doc[name] = v; }, value);
  }
  return doc.dump(1);
}

void FilePreferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ParsedPreferences parsed = ParsePreferences(text.str());
  if (parsed.error.empty()) {
    values_ = std::move(parsed.values);
    return;
  }
  auto aside = path_;
  aside += ".corrupt";
  // Moved away because the next change saves to path_ and would overwrite the text that could not
  // be read.
  std::filesystem::rename(path_, aside, ec);
  LogError(std::string("Preferences file is corrupt, kept aside as ") + aside.string() +
           "; starting with defaults (" + parsed.error + ")");
}

void FilePreferences::Save() {
  const std::string text = FormatPreferences(values_);
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  auto tmp = path_;
  tmp += ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // Owner-only before anything is written: the file keeps the login.
    std::filesystem::permissions(
        tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    out << text;
    // Flushing first lets a late failure, such as a full disk, show in the check below. Left to
    // the destructor, it would go unnoticed and a cut-off file would replace the good one.
    out.flush();
    if (!out) {
      LogError("Preferences not saved: cannot write " + tmp.string());
      return;
    }
  }
  std::filesystem::rename(tmp, path_, ec);
  if (ec) LogError("Preferences not saved: " + ec.message());
}

}  // namespace zelmora::engine
