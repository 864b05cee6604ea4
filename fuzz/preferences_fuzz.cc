// The preferences file lives in the user's configuration folder, where
// anything can end up in it. The input is read as the file's text the way the
// client reads it; the values read must come back unchanged from the text the
// store writes for them. The file itself (moving a bad one aside, saving and
// reloading) is preferences_file_fuzz.cc, replayed by every test run.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/preferences.h"
#include "fuzz_check.h"
#include "fuzz_device.h"

using namespace zelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::AppContext& app = fuzz::QuietDevice();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const engine::ParsedPreferences parsed = engine::ParsePreferences(text);
  if (!parsed.error.empty()) FUZZ_CHECK(parsed.values.empty());
  // A stored integer is the file's number itself, never a wrapped one.
  if (parsed.error.empty()) {
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    for (const auto& [key, value] : parsed.values)
      if (const int* number = std::get_if<int>(&value)) FUZZ_CHECK(doc.at(key) == *number);
  }
  const engine::ParsedPreferences again =
      engine::ParsePreferences(engine::FormatPreferences(parsed.values));
  FUZZ_CHECK(again.error.empty());
  FUZZ_CHECK(again.values == parsed.values);
  app.log().capture().Clear();
  return 0;
}
