#pragma once
// Stored preferences: integers and texts by key. Two stores: in memory (tests,
// headless devices) and a JSON file written atomically (desktop client).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelmora::engine {

class Preferences {
 public:
  virtual ~Preferences() = default;

  // Reading a key that holds the other type, or no value, yields the default.
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  bool HasKey(const std::string& key) const { return values_.count(key) > 0; }

  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Makes the current values durable. The memory store keeps them as they are.
  virtual void Save() {}

  using Value = std::variant<int, std::string>;
  const std::map<std::string, Value>& values() const { return values_; }

 protected:
  // Called after every change; the file store saves at once so nothing is lost
  // when the process dies.
  virtual void Changed() {}
  std::map<std::string, Value> values_;
};

class MemoryPreferences : public Preferences {};

// What the text of a preferences file holds. A text that is not a JSON object
// gives no values and says why in `error`; inside an object, a key whose value
// is neither a text nor an integer that fits in int is skipped with a warning.
struct ParsedPreferences {
  std::map<std::string, Preferences::Value> values;
  std::string error;  // empty when the text is a JSON object
};
ParsedPreferences ParsePreferences(std::string_view text);

// The file text for `values`, which ParsePreferences reads back unchanged.
std::string FormatPreferences(const std::map<std::string, Preferences::Value>& values);

class FilePreferences : public Preferences {
 public:
  // Loads `path` if it exists. A file that does not parse is logged, moved
  // aside to `<path>.corrupt` and the store starts empty.
  explicit FilePreferences(std::filesystem::path path);

  // Writes to a temporary file beside the target and renames it over the
  // target, so a crash leaves either the old or the new file. The file is
  // readable by its owner only (it holds the social login's credential).
  void Save() override;

  // `$XDG_CONFIG_HOME/zelmora/preferences.json`, or `~/.config/...`.
  static std::filesystem::path DefaultPath();

 protected:
  void Changed() override { Save(); }

 private:
  void Load();
  std::filesystem::path path_;
};

}  // namespace zelmora::engine
